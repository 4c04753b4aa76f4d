#include "platform/engine/prefs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/engine/browser_storage.h"
#include "platform/engine/log.h"

namespace stopline::engine {
namespace fs = std::filesystem;

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "the store keeps 32-bit ints and floats");

namespace {

// Marks the file as ours in the SQLite header ("STPL"), next to the layout version.
constexpr std::int32_t kApplicationId = 0x5354504C;
// 1: key, kind, value. 2: each row also carries a checksum of the three.
constexpr int kStoreVersion = 2;
// A version above this is not a newer game's but a damaged header.
constexpr int kPlausibleVersion = 1000;

// Compared word for word with the table SQLite keeps in its schema: any other table layout is
// not a store this game wrote. Floats are kept as their 32-bit pattern in `value`.
constexpr std::string_view kCreateTableV1 =
    "CREATE TABLE prefs (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),\n"
    "  value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647)\n"
    ") WITHOUT ROWID";
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),\n"
    "  value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647),\n"
    "  checksum INTEGER NOT NULL\n"
    ") WITHOUT ROWID";

constexpr std::string_view kUpsert =
    "INSERT INTO prefs (key, kind, value, checksum) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value, checksum = excluded.checksum";

// How soon after a change the good copy is brought up to date.
constexpr double kBackupInterval = 3.0;

// FNV-1a over the key, the kind and the value's four bytes: a row whose bytes changed on disk
// (a flipped bit, a torn write) no longer matches its checksum.
std::int64_t checksumOf(std::string_view key, bool isFloat, std::int32_t bits) {
  std::uint32_t h = 2166136261u;
  auto mix = [&](unsigned char c) { h = (h ^ c) * 16777619u; };
  for (char c : key) mix(static_cast<unsigned char>(c));
  mix(0);
  mix(isFloat ? 'f' : 'i');
  auto u = static_cast<std::uint32_t>(bits);
  for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(u >> (8 * i)));
  return static_cast<std::int64_t>(h);
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How long a save waits for a lock held by another connection (the sqlite3 shell, another
// copy of the game) before it gives up with a PrefsError. Short, since it stalls a frame.
constexpr int kBusyTimeoutMs = 500;

PrefsError errorAt(const fs::path& file, std::string_view what, PrefsError::Kind kind = PrefsError::Kind::Other) {
  return PrefsError(fmt::format("{}: {}", file.string(), what), kind);
}
PrefsError damagedAt(const fs::path& file, std::string_view what) { return errorAt(file, what, PrefsError::Kind::Damaged); }

// Text from the file for a message: printable ASCII and whole UTF-8 sequences as they are,
// every other byte as \xNN, so a damaged key never puts raw bytes into the log.
std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool whole = n > 0 && i + n <= text.size();
    for (std::size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
    if (n == 1 && (c < 0x20 || c == 0x7f)) whole = false;
    if (whole) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += fmt::format("\\x{:02X}", c);
      ++i;
    }
  }
  return out;
}

// Finalizes a statement on every way out of a scope.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

// Why SQLite could not read the file, in the player's terms.
PrefsError readFailure(const fs::path& file, sqlite3* db, int rc) {
  const char* detail = sqlite3_errmsg(db);
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return damagedAt(file, fmt::format("not a preference store of this game ({})", detail));
    case SQLITE_CORRUPT:
      return damagedAt(file, fmt::format("the store is damaged ({})", detail));
    default:
      return errorAt(file, fmt::format("cannot read the store ({})", detail));
  }
}

// Runs a statement that yields at most one row and hands back its first column as text
// (empty when there is no row).
std::string queryText(sqlite3* db, const fs::path& file, std::string_view sql) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) throw readFailure(file, db, rc);
  rc = sqlite3_step(s.stmt);
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) throw readFailure(file, db, rc);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)))
              : std::string();
}

std::int64_t queryInt(sqlite3* db, const fs::path& file, std::string_view sql) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) throw readFailure(file, db, rc);
  rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_ROW) throw readFailure(file, db, rc);
  return sqlite3_column_int64(s.stmt, 0);
}

void exec(sqlite3* db, const fs::path& file, const std::string& sql, std::string_view doing) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string detail = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw errorAt(file, fmt::format("cannot {} ({})", doing, detail));
  }
}

// Creates the missing folders above the store, outermost first, each 0700 whatever the umask.
// Folders that exist already are not touched (the player's home, /tmp...).
void createFolders(const fs::path& file) {
  std::vector<fs::path> missing;
  for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    std::error_code ec;
    if (fs::exists(dir, ec)) break;
    missing.push_back(dir);
    if (dir == dir.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST && fs::is_directory(*it)) continue;  // made meanwhile
      throw errorAt(file, fmt::format("cannot create the folder {} ({})", it->string(), std::strerror(errno)),
                    errno == EACCES || errno == EROFS || errno == EPERM ? PrefsError::Kind::Unwritable
                                                                         : PrefsError::Kind::Other);
    }
    if (::chmod(it->c_str(), 0700) != 0) {
      throw errorAt(file, fmt::format("cannot set the permissions of the folder {} ({})",
                                      it->string(), std::strerror(errno)));
    }
  }
}

// A file whose size is not a whole number of its pages was cut short (or grown by junk).
void checkWholePages(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[100] = {};
  in.read(header, sizeof header);
  const std::streamsize got = in.gcount();
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size == 0) return;
  if (got < 100 || std::memcmp(header, "SQLite format 3", 16) != 0)
    throw damagedAt(file, "not a preference store of this game (no store header)");
  unsigned pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
    throw damagedAt(file, fmt::format("the store is damaged (its header gives a page size of {})", pageSize));
  if (size % pageSize != 0)
    throw damagedAt(file, fmt::format("the store is damaged ({} bytes is not a whole number of {}-byte pages)", size, pageSize));
}

// Creates an empty store file, 0600 whatever the umask. SQLite gives its -wal, -shm and
// -journal companions the mode of this file, so they are owner-only too.
void createFileIfMissing(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw errorAt(file, "not a preference store (not a regular file)");
    return;
  }
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return;  // made meanwhile; checked when read
    throw errorAt(file, fmt::format("cannot create the store ({})", std::strerror(errno)),
                  errno == EACCES || errno == EROFS || errno == EPERM ? PrefsError::Kind::Unwritable
                                                                       : PrefsError::Kind::Other);
  }
  int rc = ::fchmod(fd, 0600);
  int err = errno;
  ::close(fd);
  if (rc != 0) {
    throw errorAt(file, fmt::format("cannot set the permissions of the store ({})",
                                    std::strerror(err)));
  }
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path file) : file_(std::move(file)) {}

PreferenceStore::~PreferenceStore() {
  if (db_ && !readOnly_) {
    saveUnsaved();
    if (backupPending_) writeGoodCopy();
  }
  sqlite3_finalize(upsert_);
  sqlite3_close_v2(db_);
}

std::unique_ptr<PreferenceStore> PreferenceStore::inMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(fs::path()));
}

fs::path PreferenceStore::goodCopyOf(const fs::path& file) { return fs::path(file.string() + ".good"); }

std::unique_ptr<PreferenceStore> PreferenceStore::open(const fs::path& file, PrefsAccess access) {
  if (file.empty()) throw PrefsError("preference store: no file given");
  std::unique_ptr<PreferenceStore> store(new PreferenceStore(file));
  store->readOnly_ = access == PrefsAccess::ReadOnly;
  if (!store->readOnly_) {
    createFolders(file);
    createFileIfMissing(file);
  }
  checkWholePages(file);
  store->connect();
  return store;
}

// Checks that the file is a sound store of this game and loads it; only then is anything
// written to it (a new store's table, the WAL switch, a migration). A file that fails a check
// is left exactly as it was found. Read-only, the file is opened as immutable: SQLite then
// makes no -wal or -shm file beside it and writes nothing.
void PreferenceStore::connect() {
  int rc = readOnly_ ? sqlite3_open_v2(("file:" + file_.string() + "?immutable=1").c_str(), &db_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                     : sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    throw errorAt(file_, fmt::format("cannot open the store ({})", db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  // The first read of the header: a file that is not SQLite at all fails here.
  if (queryInt(db_, file_, "PRAGMA page_count") == 0) {
    if (readOnly_) return;  // an empty file that cannot be written: nothing stored yet
    // An empty file: a new store, or one whose creation was cut short before its table was
    // committed. It holds nothing to lose. One transaction, so the table and the marks in
    // the header are there together or not at all.
    exec(db_, file_,
         fmt::format("BEGIN IMMEDIATE; PRAGMA application_id = {}; PRAGMA user_version = {}; "
                     "{}; COMMIT",
                     kApplicationId, kStoreVersion, kCreateTable),
         "create the store");
  }

  if (queryInt(db_, file_, "PRAGMA application_id") != kApplicationId) {
    throw damagedAt(file_, "not a preference store of this game (another SQLite database, or its header is damaged)");
  }
  // The full integrity check rather than quick_check: a store is a few pages, so it costs
  // nothing at start-up, and it also catches keys out of order (a flipped bit in a key),
  // which would make lookups and later saves of those keys go wrong.
  if (auto check = queryText(db_, file_, "PRAGMA integrity_check(1)"); check != "ok") {
    std::replace(check.begin(), check.end(), '\n', ' ');  // one line in the log
    throw damagedAt(file_, fmt::format("the store is damaged ({})", printable(check)));
  }
  // A newer game's store is sound otherwise: only then is a higher version that, not damage.
  const auto version = queryInt(db_, file_, "PRAGMA user_version");
  if (version > kStoreVersion && version <= kPlausibleVersion) {
    throw errorAt(file_,
                  fmt::format("written by a newer version of the game (store version {}, this one reads {})", version,
                              kStoreVersion),
                  PrefsError::Kind::Newer);
  }
  if (version != kStoreVersion && version != 1) {
    throw damagedAt(file_, fmt::format("the store is damaged (its header gives store version {})", version));
  }
  const std::string table = queryText(db_, file_, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
  const bool withChecksums = version == kStoreVersion;
  if (table != (withChecksums ? kCreateTable : kCreateTableV1)) {
    throw damagedAt(file_, "the store is damaged (its table is missing or altered)");
  }

  {
    Statement s;
    std::string_view sql = withChecksums ? "SELECT key, kind, value, typeof(value), checksum, typeof(checksum) FROM prefs"
                                         : "SELECT key, kind, value, typeof(value) FROM prefs";
    rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
    if (rc != SQLITE_OK) throw readFailure(file_, db_, rc);
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
      std::string key(keyText ? keyText : "",
                      keyText ? static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)) : 0);
      const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
      std::string_view kind = kindText ? kindText : "";
      std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3));
      std::int64_t value = sqlite3_column_int64(s.stmt, 2);
      if ((kind != "int" && kind != "float") || type != "integer" || value < INT32_MIN || value > INT32_MAX) {
        throw damagedAt(file_, fmt::format("the store is damaged (key \"{}\" holds no valid value)", printable(key)));
      }
      Stored stored{kind == "float", static_cast<std::int32_t>(value)};
      if (withChecksums) {
        std::string_view checkType = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 5));
        if (checkType != "integer" || sqlite3_column_int64(s.stmt, 4) != checksumOf(key, stored.isFloat, stored.bits))
          throw damagedAt(file_, fmt::format("the store is damaged (key \"{}\" fails its checksum)", printable(key)));
      }
      values_.insert_or_assign(std::move(key), stored);
    }
    if (rc != SQLITE_DONE) throw readFailure(file_, db_, rc);
  }
  if (readOnly_) return;

  // The file is ours and sound: from here on it may be written.
  if (auto mode = queryText(db_, file_, "PRAGMA journal_mode = WAL"); mode != "wal") {
    throw errorAt(file_, fmt::format("cannot switch the store to WAL journaling (mode stays {})", mode));
  }
  // synchronous = NORMAL. In WAL mode a commit has reached the operating system (write() into
  // the WAL) before it returns, so a crash or a kill of the game at any moment, even in the
  // middle of a checkpoint, loses no value saved before; the next open replays the WAL. What
  // NORMAL gives up against FULL is only an fsync per commit: after a power cut or a kernel
  // crash the newest values may fall back to older ones, and the file stays consistent
  // either way. FULL would stall the frame loop on a disk flush for every changed value (the
  // volume slider saves on every frame while it is dragged), so NORMAL it is.
  exec(db_, file_, "PRAGMA synchronous = NORMAL", "set up the store");
  if (!withChecksums) migrate();

  rc = sqlite3_prepare_v3(db_, kUpsert.data(), static_cast<int>(kUpsert.size()), SQLITE_PREPARE_PERSISTENT, &upsert_,
                          nullptr);
  if (rc != SQLITE_OK) {
    throw errorAt(file_, fmt::format("cannot prepare saving ({})", sqlite3_errmsg(db_)));
  }
  writeGoodCopy();  // it opened clean: this is the copy to come back to
}

// A store of version 1 gets the checksum column: the table is written anew, with every value
// it held, in one transaction (a kill half-way leaves the old table as it was).
void PreferenceStore::migrate() {
  std::string sql = fmt::format("BEGIN IMMEDIATE; DROP TABLE prefs; {}; ", kCreateTable);
  for (const auto& [key, v] : values_) {
    char* quoted = sqlite3_mprintf("%Q", key.c_str());
    sql += fmt::format("INSERT INTO prefs VALUES ({}, '{}', {}, {}); ", quoted, v.isFloat ? "float" : "int", v.bits,
                       checksumOf(key, v.isFloat, v.bits));
    sqlite3_free(quoted);
  }
  sql += fmt::format("PRAGMA user_version = {}; COMMIT", kStoreVersion);
  exec(db_, file_, sql, "bring the store up to date");
}

bool PreferenceStore::writeGoodCopy() {
  if (!db_ || readOnly_) return false;
  const fs::path good = goodCopyOf(file_);
  const fs::path fresh(good.string() + ".new");
  std::error_code ec;
  fs::remove(fresh, ec);
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  sqlite3* copy = nullptr;
  bool ok = sqlite3_open_v2(fresh.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_backup* b = sqlite3_backup_init(copy, "main", db_, "main");
    ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
    ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    // The copy is a plain file of its own: no journal to carry along.
    ok = ok && sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  sqlite3_close_v2(copy);
  if (ok) fs::rename(fresh, good, ec);
  if (!ok || ec) {
    fs::remove(fresh, ec);
    return false;
  }
  backupPending_ = false;
  lastBackup_ = steadySeconds();
  browser::storeWritten();
  return true;
}

void PreferenceStore::backupIfDue(bool now) {
  backupPending_ = true;
  if (now || steadySeconds() - lastBackup_ >= kBackupInterval) writeGoodCopy();
}

const PreferenceStore::Stored* PreferenceStore::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int PreferenceStore::getInt(std::string_view key) const { return getInt(key, 0); }

int PreferenceStore::getInt(std::string_view key, int fallback) const {
  const Stored* v = find(key);
  return v && !v->isFloat ? v->bits : fallback;
}

float PreferenceStore::getFloat(std::string_view key) const { return getFloat(key, 0.0f); }

float PreferenceStore::getFloat(std::string_view key, float fallback) const {
  const Stored* v = find(key);
  return v && v->isFloat ? std::bit_cast<float>(v->bits) : fallback;
}

bool PreferenceStore::hasKey(std::string_view key) const { return find(key) != nullptr; }

void PreferenceStore::setInt(std::string_view key, int value) {
  set(key, Stored{false, value});
}

void PreferenceStore::setFloat(std::string_view key, float value) {
  set(key, Stored{true, std::bit_cast<std::int32_t>(value)});
}

void PreferenceStore::set(std::string_view key, Stored value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  if (it != values_.end()) {
    it->second = value;
  } else {
    it = values_.emplace(std::string(key), value).first;
  }
  if (!db_ || readOnly_) return;  // kept for the session only
  saveUnsaved();
  std::string why;
  if (!save(key, value, why)) {
    // The game goes on with the value; it is saved again with the next change, or at close.
    if (unsaved_.find(key) == unsaved_.end())
      log::errorf("{}: cannot save \"{}\" now ({}); it is kept and saved again later", file_.string(), printable(key), why);
    unsaved_.insert_or_assign(it->first, value);
    return;
  }
  unsaved_.erase(it->first);
  backupIfDue(false);
}

void PreferenceStore::saveUnsaved() {
  std::string why;
  for (auto it = unsaved_.begin(); it != unsaved_.end();) {
    if (!save(it->first, it->second, why)) return;  // still refused: try again later
    it = unsaved_.erase(it);
  }
}

// One autocommitted upsert: the value is durable when this returns true.
bool PreferenceStore::save(std::string_view key, Stored value, std::string& why) {
  // A null pointer would bind SQL NULL; an empty key is still a key.
  const char* keyData = key.data() ? key.data() : "";
  sqlite3_bind_text64(upsert_, 1, keyData, key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_text(upsert_, 2, value.isFloat ? "float" : "int", -1, SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 3, value.bits);
  sqlite3_bind_int64(upsert_, 4, checksumOf(key, value.isFloat, value.bits));
  int rc = sqlite3_step(upsert_);
  if (rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
  if (rc == SQLITE_DONE) browser::storeWritten();
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc == SQLITE_DONE;
}

std::map<std::string, PrefValue, std::less<>> PreferenceStore::entries() const {
  std::map<std::string, PrefValue, std::less<>> out;
  for (const auto& [key, v] : values_) {
    out.emplace(key, v.isFloat ? PrefValue(std::bit_cast<float>(v.bits)) : PrefValue(v.bits));
  }
  return out;
}

namespace {

std::string localTime(std::filesystem::file_time_type when, const char* format) {
  const auto sys = std::chrono::time_point_cast<std::chrono::seconds>(
      when - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  std::time_t t = std::chrono::system_clock::to_time_t(sys);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

// Moves a damaged store (and its -wal and -shm) aside under a name with the time; never deletes.
fs::path setAside(const fs::path& file) {
  const std::string stamp = localTime(fs::file_time_type::clock::now(), "%Y%m%d-%H%M%S");
  fs::path aside;
  for (int n = 0;; ++n) {
    aside = fs::path(file.string() + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : ""));
    std::error_code ec;
    if (!fs::exists(aside, ec)) break;
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) throw errorAt(file, fmt::format("cannot move the damaged store aside ({})", ec.message()));
  for (const char* companion : {"-wal", "-shm"}) {
    fs::path from(file.string() + companion);
    if (fs::exists(from, ec)) fs::rename(from, fs::path(aside.string() + companion), ec);
  }
  return aside;
}

bool writable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// Why nothing can be saved here: the folder, or the file itself.
std::string unwritableReason(const fs::path& file) {
  fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  if (fs::exists(folder, ec) && !writable(folder))
    return fmt::format("the folder {} cannot be written ({})", folder.string(), std::strerror(EACCES));
  return fmt::format("{} is read-only", file.string());
}

}  // namespace

OpenedStore openPlayerStore(const fs::path& file) {
  std::error_code ec;
  const bool exists = fs::exists(file, ec);
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // A store that is there but cannot be written (or whose folder cannot be): read it, keep it in memory.
  if (exists && fs::is_regular_file(file, ec) && (!writable(file) || !writable(folder))) {
    try {
      auto store = PreferenceStore::open(file, PrefsAccess::ReadOnly);
      return {std::move(store), fmt::format("Progress will not be saved this time: {}", unwritableReason(file))};
    } catch (const PrefsError& e) {
      if (e.kind() != PrefsError::Kind::Damaged) throw;
      return {PreferenceStore::inMemory(),
              fmt::format("Progress will not be saved this time: {}, and the store in it is damaged ({}); the game "
                          "starts with fresh progress",
                          unwritableReason(file), e.what())};
    }
  }
  try {
    return {PreferenceStore::open(file), {}};
  } catch (const PrefsError& e) {
    if (e.kind() == PrefsError::Kind::Unwritable)
      return {PreferenceStore::inMemory(), fmt::format("Progress will not be saved this time: {}", e.what())};
    if (e.kind() != PrefsError::Kind::Damaged) throw;
    const std::string why = e.what();
    const fs::path aside = setAside(file);
    const fs::path good = PreferenceStore::goodCopyOf(file);
    if (fs::exists(good, ec)) {
      const std::string from = localTime(fs::last_write_time(good, ec), "%Y-%m-%d %H:%M:%S");
      fs::copy_file(good, file, fs::copy_options::overwrite_existing, ec);
      if (!ec) {
        ::chmod(file.c_str(), 0600);
        try {
          auto store = PreferenceStore::open(file);
          return {std::move(store), fmt::format("The saved progress was damaged ({}); it was moved to {} and the last "
                                                "good copy, from {}, was restored",
                                                why, aside.string(), from)};
        } catch (const PrefsError&) {
          fs::remove(file, ec);  // the copy was no good either; the copy itself stays
        }
      }
    }
    auto store = PreferenceStore::open(file);
    return {std::move(store), fmt::format("The saved progress was damaged ({}); it was moved to {}, and with no good "
                                          "copy to restore the game starts with fresh progress",
                                          why, aside.string())};
  }
}

fs::path resolvePrefsPath(const std::optional<fs::path>& cliPath) {
  if (cliPath && !cliPath->empty()) return *cliPath;
  const char* fromEnv = std::getenv("STOPLINE_PREFS");
  if (fromEnv && *fromEnv) return fs::path(fromEnv);

  const fs::path inData = fs::path("stopline") / "prefs.db";
  // XDG: a relative XDG_DATA_HOME is invalid and is ignored.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome && fs::path(dataHome).is_absolute()) return fs::path(dataHome) / inData;

  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) {
    throw PrefsError("preference store: no home folder to keep it in; pass --prefs FILE");
  }
  return fs::path(home) / ".local" / "share" / inData;
}

}  // namespace stopline::engine
