#include "platform/engine/prefs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace stopline::engine {
namespace fs = std::filesystem;

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "the store keeps 32-bit ints and floats");

namespace {

// Marks the file as ours in the SQLite header ("STPL"), next to the layout version.
constexpr std::int32_t kApplicationId = 0x5354504C;
constexpr int kStoreVersion = 1;

// Compared word for word with the table SQLite keeps in its schema: any other table layout is
// not a store this game wrote. Floats are kept as their 32-bit pattern in `value`.
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),\n"
    "  value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647)\n"
    ") WITHOUT ROWID";

constexpr std::string_view kUpsert =
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

// How long a save waits for a lock held by another connection (the sqlite3 shell, another
// copy of the game) before it gives up with a PrefsError. Short, since it stalls a frame.
constexpr int kBusyTimeoutMs = 500;

PrefsError errorAt(const fs::path& file, std::string_view what) {
  return PrefsError(fmt::format("{}: {}", file.string(), what));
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
std::string readFailure(sqlite3* db, int rc) {
  const char* detail = sqlite3_errmsg(db);
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return fmt::format("not a preference store of this game ({})", detail);
    case SQLITE_CORRUPT:
      return fmt::format("the store is damaged ({})", detail);
    default:
      return fmt::format("cannot read the store ({})", detail);
  }
}

// Runs a statement that yields at most one row and hands back its first column as text
// (empty when there is no row).
std::string queryText(sqlite3* db, const fs::path& file, std::string_view sql) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) throw errorAt(file, readFailure(db, rc));
  rc = sqlite3_step(s.stmt);
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) throw errorAt(file, readFailure(db, rc));
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)))
              : std::string();
}

std::int64_t queryInt(sqlite3* db, const fs::path& file, std::string_view sql) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) throw errorAt(file, readFailure(db, rc));
  rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_ROW) throw errorAt(file, readFailure(db, rc));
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
      throw errorAt(file, fmt::format("cannot create the folder {} ({})", it->string(),
                                      std::strerror(errno)));
    }
    if (::chmod(it->c_str(), 0700) != 0) {
      throw errorAt(file, fmt::format("cannot set the permissions of the folder {} ({})",
                                      it->string(), std::strerror(errno)));
    }
  }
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
    throw errorAt(file, fmt::format("cannot create the store ({})", std::strerror(errno)));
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
  sqlite3_finalize(upsert_);
  sqlite3_close_v2(db_);
}

std::unique_ptr<PreferenceStore> PreferenceStore::inMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(fs::path()));
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const fs::path& file) {
  if (file.empty()) throw PrefsError("preference store: no file given");
  createFolders(file);
  createFileIfMissing(file);
  std::unique_ptr<PreferenceStore> store(new PreferenceStore(file));
  store->connect();
  return store;
}

// Checks that the file is a sound store of this game and loads it; only then is anything
// written to it (a new store's table, the WAL switch). A file that fails a check is left
// exactly as it was found.
void PreferenceStore::connect() {
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    throw errorAt(file_, fmt::format("cannot open the store ({})",
                                     db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  // The first read of the header: a file that is not SQLite at all fails here.
  if (queryInt(db_, file_, "PRAGMA page_count") == 0) {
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
    throw errorAt(file_, "not a preference store of this game (another SQLite database)");
  }
  if (auto version = queryInt(db_, file_, "PRAGMA user_version"); version != kStoreVersion) {
    throw errorAt(file_, version > kStoreVersion
                             ? fmt::format("written by a newer version of the game (store "
                                           "version {}, this one reads {})",
                                           version, kStoreVersion)
                             : fmt::format("unknown store version {}", version));
  }
  if (queryText(db_, file_, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'") !=
      kCreateTable) {
    throw errorAt(file_, "the store is damaged (its table is missing or altered)");
  }
  // The full integrity check rather than quick_check: a store is a few pages, so it costs
  // nothing at start-up, and it also catches keys out of order (a flipped bit in a key),
  // which would make lookups and later saves of those keys go wrong.
  if (auto check = queryText(db_, file_, "PRAGMA integrity_check(1)"); check != "ok") {
    std::replace(check.begin(), check.end(), '\n', ' ');  // one line in the log
    throw errorAt(file_, fmt::format("the store is damaged ({})", check));
  }

  {
    Statement s;
    std::string_view sql = "SELECT key, kind, value, typeof(value) FROM prefs";
    rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
    if (rc != SQLITE_OK) throw errorAt(file_, readFailure(db_, rc));
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
      std::string key(keyText ? keyText : "",
                      keyText ? static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)) : 0);
      const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
      std::string_view kind = kindText ? kindText : "";
      std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3));
      std::int64_t value = sqlite3_column_int64(s.stmt, 2);
      if ((kind != "int" && kind != "float") || type != "integer" || value < INT32_MIN ||
          value > INT32_MAX) {
        throw errorAt(file_, fmt::format("the store is damaged (key \"{}\" holds no valid value)",
                                         key));
      }
      values_.insert_or_assign(std::move(key),
                               Stored{kind == "float", static_cast<std::int32_t>(value)});
    }
    if (rc != SQLITE_DONE) throw errorAt(file_, readFailure(db_, rc));
  }

  // The file is ours and sound: from here on it may be written.
  if (auto mode = queryText(db_, file_, "PRAGMA journal_mode = WAL"); mode != "wal") {
    throw errorAt(file_, fmt::format("cannot switch the store to WAL journaling (mode stays {})",
                                     mode));
  }
  // synchronous = NORMAL. In WAL mode a commit has reached the operating system (write() into
  // the WAL) before it returns, so a crash or a kill of the game at any moment, even in the
  // middle of a checkpoint, loses no value saved before; the next open replays the WAL. What
  // NORMAL gives up against FULL is only an fsync per commit: after a power cut or a kernel
  // crash the newest values may fall back to older ones, and the file stays consistent
  // either way. FULL would stall the frame loop on a disk flush for every changed value (the
  // volume slider saves on every frame while it is dragged), so NORMAL it is.
  exec(db_, file_, "PRAGMA synchronous = NORMAL", "set up the store");

  rc = sqlite3_prepare_v3(db_, kUpsert.data(), static_cast<int>(kUpsert.size()),
                          SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc != SQLITE_OK) {
    throw errorAt(file_, fmt::format("cannot prepare saving ({})", sqlite3_errmsg(db_)));
  }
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
  save(key, value);  // first, so a failed save leaves the old value in memory too
  if (it != values_.end()) {
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
}

// One autocommitted upsert: the value is durable when this returns.
void PreferenceStore::save(std::string_view key, Stored value) {
  if (!db_) return;
  // A null pointer would bind SQL NULL; an empty key is still a key.
  const char* keyData = key.data() ? key.data() : "";
  sqlite3_bind_text64(upsert_, 1, keyData, key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_text(upsert_, 2, value.isFloat ? "float" : "int", -1, SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 3, value.bits);
  int rc = sqlite3_step(upsert_);
  std::string detail = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) {
    throw errorAt(file_, fmt::format("cannot save \"{}\" ({})", key, detail));
  }
}

std::map<std::string, PrefValue, std::less<>> PreferenceStore::entries() const {
  std::map<std::string, PrefValue, std::less<>> out;
  for (const auto& [key, v] : values_) {
    out.emplace(key, v.isFloat ? PrefValue(std::bit_cast<float>(v.bits)) : PrefValue(v.bits));
  }
  return out;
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
