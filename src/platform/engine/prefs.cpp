#include "platform/engine/prefs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
// 1: key, kind, value. 2: each row also carries a checksum of the three. 3: a `meta` table
// keeps the layout version and the save counter, each with its checksum. Every later layout
// keeps `meta` with its ("version", N) row, so that a newer game's store is told from a
// damaged header by what it holds, not by the header alone.
constexpr int kStoreVersion = 3;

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
constexpr std::string_view kCreateMeta =
    "CREATE TABLE meta (\n"
    "  name TEXT PRIMARY KEY NOT NULL,\n"
    "  value INTEGER NOT NULL,\n"
    "  checksum INTEGER NOT NULL\n"
    ") WITHOUT ROWID";

constexpr std::string_view kUpsert =
    "INSERT INTO prefs (key, kind, value, checksum) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value, checksum = excluded.checksum";
constexpr std::string_view kCountSave = "UPDATE meta SET value = ?1, checksum = ?2 WHERE name = 'saves'";

// How soon after a change the good copy is brought up to date.
constexpr double kBackupInterval = 3.0;
// How often saves that failed (a full disk) are tried again.
constexpr double kRetryInterval = 1.0;

// FNV-1a over a name, a zero, a tag and the value's low `bytes` bytes (little end first).
std::int64_t fnv1a(std::string_view name, char tag, std::uint64_t value, int bytes) {
  std::uint32_t h = 2166136261u;
  auto mix = [&](unsigned char c) { h = (h ^ c) * 16777619u; };
  for (char c : name) mix(static_cast<unsigned char>(c));
  mix(0);
  mix(static_cast<unsigned char>(tag));
  for (int i = 0; i < bytes; ++i) mix(static_cast<unsigned char>(value >> (8 * i)));
  return static_cast<std::int64_t>(h);
}

// A row's checksum over its key, its kind and the value's four bytes: a row whose bytes changed
// on disk (a flipped bit, a torn write) no longer matches it.
std::int64_t checksumOf(std::string_view key, bool isFloat, std::int32_t bits) {
  return fnv1a(key, isFloat ? 'f' : 'i', static_cast<std::uint32_t>(bits), 4);
}

// The same for a row of `meta` (and the save mark), over all eight bytes of its value.
std::int64_t metaChecksumOf(std::string_view name, std::int64_t value) {
  return fnv1a(name, 'm', static_cast<std::uint64_t>(value), 8);
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How long a save waits for a lock held by another connection (the sqlite3 shell) before it
// gives up and tries again later. Short, since it stalls a frame.
constexpr int kBusyTimeoutMs = 500;

PrefsError errorAt(const fs::path& file, std::string_view what, PrefsError::Kind kind = PrefsError::Kind::Other) {
  return PrefsError(fmt::format("{}: {}", file.string(), what), kind);
}
PrefsError damagedAt(const fs::path& file, std::string_view what) { return errorAt(file, what, PrefsError::Kind::Damaged); }

bool noRoom(int err) { return err == ENOSPC || err == EDQUOT; }
bool notAllowed(int err) { return err == EACCES || err == EROFS || err == EPERM; }
PrefsError::Kind kindOfErrno(int err) {
  return noRoom(err) ? PrefsError::Kind::DiskFull : notAllowed(err) ? PrefsError::Kind::Unwritable : PrefsError::Kind::Other;
}

// What a failed SQLite call means: a full disk (SQLite says "database or disk is full", or an
// I/O error whose system error is ENOSPC), a file it may not write, or something else.
PrefsError::Kind kindOfFailure(sqlite3* db, int rc) {
  if ((rc & 0xff) == SQLITE_FULL) return PrefsError::Kind::DiskFull;
  const int err = db ? sqlite3_system_errno(db) : 0;
  if (noRoom(err)) return PrefsError::Kind::DiskFull;
  if ((rc & 0xff) == SQLITE_READONLY || ((rc & 0xff) == SQLITE_IOERR && notAllowed(err))) return PrefsError::Kind::Unwritable;
  return PrefsError::Kind::Other;
}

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
      return errorAt(file, fmt::format("cannot read the store ({})", detail), kindOfFailure(db, rc));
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
    const auto kind = kindOfFailure(db, rc);
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw errorAt(file, fmt::format("cannot {} ({})", doing, detail), kind);
  }
}

fs::path folderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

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
                    kindOfErrno(errno));
    }
    if (::chmod(it->c_str(), 0700) != 0) {
      throw errorAt(file, fmt::format("cannot set the permissions of the folder {} ({})",
                                      it->string(), std::strerror(errno)));
    }
  }
}

// A store named by the player (--prefs, STOPLINE_PREFS) goes into a folder that is there: a
// typing slip must not leave folders somewhere on the disk.
void requireFolder(const fs::path& file) {
  const fs::path folder = folderOf(file);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  if (fs::exists(folder, ec)) throw errorAt(file, fmt::format("{} is not a folder", folder.string()));
  throw errorAt(file, fmt::format("the folder {} does not exist (the game makes only its own default folder; create "
                                  "it first, or choose another place for the store)",
                                  folder.string()));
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
    throw errorAt(file, fmt::format("cannot create the store ({})", std::strerror(errno)), kindOfErrno(errno));
  }
  int rc = ::fchmod(fd, 0600);
  int err = errno;
  ::close(fd);
  if (rc != 0) {
    throw errorAt(file, fmt::format("cannot set the permissions of the store ({})",
                                    std::strerror(err)));
  }
}

// Takes the store's lock: an exclusive flock on `<file>.lock`, which the kernel drops when the
// process ends, however it ends. Returns the open lock file.
int takeLock(const fs::path& file) {
  const fs::path lock = PreferenceStore::lockFileOf(file);
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw errorAt(file, fmt::format("cannot create the lock file {} ({})", lock.string(), std::strerror(errno)),
                  kindOfErrno(errno));
  ::fchmod(fd, 0600);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) throw errorAt(file, "another game is using this store", PrefsError::Kind::InUse);
    throw errorAt(file, fmt::format("cannot lock the store ({})", std::strerror(err)));
  }
  return fd;
}

// The save mark: the number of the last save, kept in the lock file after every commit.
constexpr std::size_t kMarkSize = 40;
std::string markText(std::int64_t saves) {
  std::string text = fmt::format("stopline saves {:020} {:08x}\n", saves,
                                 static_cast<std::uint32_t>(metaChecksumOf("saves", saves)));
  text.resize(kMarkSize, '\n');
  return text;
}
std::optional<std::int64_t> readMark(int fd) {
  char buffer[kMarkSize] = {};
  if (::pread(fd, buffer, kMarkSize, 0) != static_cast<ssize_t>(kMarkSize)) return std::nullopt;
  long long saves = 0;
  unsigned check = 0;
  if (std::sscanf(buffer, "stopline saves %20lld %8x", &saves, &check) != 2) return std::nullopt;
  if (markText(saves) != std::string(buffer, kMarkSize)) return std::nullopt;
  return saves;
}

// Syncs a folder, so that a rename in it survives a power cut too.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Copies a file into a new one, synced before this returns. Throws PrefsError naming `to`.
void copyDurably(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw errorAt(from, fmt::format("cannot read it ({})", std::strerror(errno)), kindOfErrno(errno));
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    throw errorAt(to, fmt::format("cannot create it ({})", std::strerror(err)), kindOfErrno(err));
  }
  char buffer[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  if (!err && ::fsync(out) != 0) err = errno;
  ::fchmod(out, 0600);
  ::close(in);
  if (::close(out) != 0 && !err) err = errno;
  if (err) {
    std::error_code ec;
    fs::remove(to, ec);
    throw errorAt(to, fmt::format("cannot write it ({})", std::strerror(err)), kindOfErrno(err));
  }
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path file) : file_(std::move(file)) {}

PreferenceStore::~PreferenceStore() {
  if (!closed_ && !close()) {
    log::errorf("{}: {} changes could not be saved ({})", file_.string(), pending_.size(),
                problem_.empty() ? std::string("no connection") : problem_);
  }
  sqlite3_finalize(upsert_);
  sqlite3_finalize(count_);
  sqlite3_close_v2(db_);
  if (lockFd_ >= 0) ::close(lockFd_);  // the lock goes with it
}

std::unique_ptr<PreferenceStore> PreferenceStore::inMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(fs::path()));
}

fs::path PreferenceStore::goodCopyOf(const fs::path& file) { return fs::path(file.string() + ".good"); }
fs::path PreferenceStore::lockFileOf(const fs::path& file) { return fs::path(file.string() + ".lock"); }

std::unique_ptr<PreferenceStore> PreferenceStore::open(const fs::path& file, PrefsAccess access, bool makeFolders) {
  if (file.empty()) throw PrefsError("preference store: no file given");
  std::unique_ptr<PreferenceStore> store(new PreferenceStore(file));
  store->readOnly_ = access == PrefsAccess::ReadOnly;
  if (!store->readOnly_) {
    if (makeFolders)
      createFolders(file);
    else
      requireFolder(file);
    store->lockFd_ = takeLock(file);
    createFileIfMissing(file);
  }
  checkWholePages(file);
  store->connect(true);
  // The good copy already there is never replaced by an earlier save.
  if (!store->readOnly_) store->goodSaves_ = savesOfGoodCopy(file);
  return store;
}

std::int64_t PreferenceStore::savesOfGoodCopy(const fs::path& file) {
  try {
    return open(goodCopyOf(file), PrefsAccess::ReadOnly)->saves_;
  } catch (const PrefsError&) {
    return -1;  // none, or no good: the next copy replaces it
  }
}

namespace {

struct Row {
  std::string key;
  bool isFloat;
  std::int32_t bits;
};

struct Loaded {
  bool hasPages = true;
  int version = kStoreVersion;
  std::vector<Row> rows;
  std::int64_t saves = 0;
};

// A row of `meta`, checked against its checksum; empty when the table has no such row.
std::optional<std::int64_t> metaValue(sqlite3* db, const fs::path& file, std::string_view name) {
  Statement s;
  std::string_view sql = "SELECT value, typeof(value), checksum FROM meta WHERE name = ?1";
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) throw damagedAt(file, fmt::format("the store is damaged (its meta table cannot be read: {})", sqlite3_errmsg(db)));
  sqlite3_bind_text(s.stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
  rc = sqlite3_step(s.stmt);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw readFailure(file, db, rc);
  const std::int64_t value = sqlite3_column_int64(s.stmt, 0);
  std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
  if (type != "integer" || sqlite3_column_int64(s.stmt, 2) != metaChecksumOf(name, value))
    throw damagedAt(file, fmt::format("the store is damaged (its {} fails its checksum)", name));
  return value;
}

// Checks that an open file is a sound store of this game and reads it. Throws PrefsError:
// Damaged for anything this game did not write, Newer for a sound store of a later layout.
Loaded readContents(sqlite3* db, const fs::path& file) {
  Loaded out;
  // The first read of the header: a file that is not SQLite at all fails here.
  if (queryInt(db, file, "PRAGMA page_count") == 0) {
    out.hasPages = false;
    return out;
  }
  if (queryInt(db, file, "PRAGMA application_id") != kApplicationId) {
    throw damagedAt(file, "not a preference store of this game (another SQLite database, or its header is damaged)");
  }
  // The full integrity check rather than quick_check: a store is a few pages, so it costs
  // nothing at start-up, and it also catches keys out of order (a flipped bit in a key),
  // which would make lookups and later saves of those keys go wrong.
  if (auto check = queryText(db, file, "PRAGMA integrity_check(1)"); check != "ok") {
    std::replace(check.begin(), check.end(), '\n', ' ');  // one line in the log
    throw damagedAt(file, fmt::format("the store is damaged ({})", printable(check)));
  }
  const auto version = queryInt(db, file, "PRAGMA user_version");
  const std::string meta = queryText(db, file, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'meta'");
  // The header's version is four bytes that one flipped bit turns into another number; what
  // the store holds says which version wrote it.
  if (version > kStoreVersion) {
    std::optional<std::int64_t> held;
    if (!meta.empty()) held = metaValue(db, file, "version");
    if (held && *held == version) {
      throw errorAt(file,
                    fmt::format("written by a newer version of the game (store version {}, this one reads {})", version,
                                kStoreVersion),
                    PrefsError::Kind::Newer);
    }
    throw damagedAt(file, held ? fmt::format("the store is damaged (its header gives store version {}, its contents "
                                             "version {})",
                                             version, *held)
                               : fmt::format("the store is damaged (its header gives store version {})", version));
  }
  if (version < 1) throw damagedAt(file, fmt::format("the store is damaged (its header gives store version {})", version));
  if ((version == kStoreVersion) != !meta.empty() || (!meta.empty() && meta != kCreateMeta)) {
    throw damagedAt(file, fmt::format("the store is damaged (its header gives store version {}, which its tables are "
                                      "not)",
                                      version));
  }
  out.version = static_cast<int>(version);
  if (version == kStoreVersion) {
    const auto held = metaValue(db, file, "version");
    const auto saves = metaValue(db, file, "saves");
    if (!held || *held != kStoreVersion || !saves || *saves < 0)
      throw damagedAt(file, "the store is damaged (its version or save counter is missing)");
    out.saves = *saves;
  }
  const std::string table = queryText(db, file, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
  const bool withChecksums = version >= 2;
  if (table != (withChecksums ? kCreateTable : kCreateTableV1)) {
    throw damagedAt(file, "the store is damaged (its table is missing or altered)");
  }

  Statement s;
  std::string_view sql = withChecksums ? "SELECT key, kind, value, typeof(value), checksum, typeof(checksum) FROM prefs"
                                       : "SELECT key, kind, value, typeof(value) FROM prefs";
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) throw readFailure(file, db, rc);
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    std::string key(keyText ? keyText : "", keyText ? static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)) : 0);
    const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
    std::string_view kind = kindText ? kindText : "";
    std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3));
    std::int64_t value = sqlite3_column_int64(s.stmt, 2);
    if ((kind != "int" && kind != "float") || type != "integer" || value < INT32_MIN || value > INT32_MAX) {
      throw damagedAt(file, fmt::format("the store is damaged (key \"{}\" holds no valid value)", printable(key)));
    }
    Row row{std::move(key), kind == "float", static_cast<std::int32_t>(value)};
    if (withChecksums) {
      std::string_view checkType = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 5));
      if (checkType != "integer" || sqlite3_column_int64(s.stmt, 4) != checksumOf(row.key, row.isFloat, row.bits))
        throw damagedAt(file, fmt::format("the store is damaged (key \"{}\" fails its checksum)", printable(row.key)));
    }
    out.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw readFailure(file, db, rc);
  return out;
}

std::string metaRow(std::string_view name, std::int64_t value) {
  return fmt::format("INSERT INTO meta VALUES ('{}', {}, {})", name, value, metaChecksumOf(name, value));
}

}  // namespace

// Checks that the file is a sound store of this game and loads it (when `load`; a store that
// reconnects keeps the values it holds in memory); only then is anything written to it (a new
// store's tables, the WAL switch, a migration). A file that fails a check is left exactly as
// it was found. Read-only, the file is opened as immutable unless it has a WAL to read (then
// SQLite may make the -shm it needs, and writes nothing else).
void PreferenceStore::connect(bool load) {
  int rc = readOnly_ ? sqlite3_open_v2(immutable_ ? ("file:" + file_.string() + "?immutable=1").c_str() : file_.c_str(),
                                       &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                     : sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    throw errorAt(file_, fmt::format("cannot open the store ({})", db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)),
                  kindOfFailure(db_, rc));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  Loaded loaded = readContents(db_, file_);
  if (!loaded.hasPages) {
    if (readOnly_) return;  // an empty file that cannot be written: nothing stored yet
    // An empty file: a new store, or one whose creation was cut short before its tables were
    // committed. It holds nothing to lose. One transaction, so the tables and the marks in the
    // header are there together or not at all.
    exec(db_, file_,
         fmt::format("BEGIN IMMEDIATE; PRAGMA application_id = {}; PRAGMA user_version = {}; {}; {}; {}; {}; COMMIT",
                     kApplicationId, kStoreVersion, kCreateTable, kCreateMeta, metaRow("version", kStoreVersion),
                     metaRow("saves", 0)),
         "create the store");
    loaded = readContents(db_, file_);
  }
  if (load) {
    values_.clear();
    for (auto& row : loaded.rows) values_.insert_or_assign(std::move(row.key), Stored{row.isFloat, row.bits});
  }
  saves_ = loaded.saves;
  if (readOnly_) return;

  // The file is ours and sound: from here on it may be written.
  if (auto mode = queryText(db_, file_, "PRAGMA journal_mode = WAL"); mode != "wal") {
    throw errorAt(file_, fmt::format("cannot switch the store to WAL journaling (mode stays {})", mode),
                  kindOfFailure(db_, sqlite3_errcode(db_)));
  }
  // synchronous = NORMAL. In WAL mode a commit has reached the operating system (write() into
  // the WAL) before it returns, so a crash or a kill of the game at any moment, even in the
  // middle of a checkpoint, loses no frame saved before; the next open replays the WAL. What
  // NORMAL gives up against FULL is only an fsync per commit: after a power cut or a kernel
  // crash the newest frames may fall back to older ones (the save mark then tells it), and the
  // file stays consistent either way. FULL would stall the frame loop on a disk flush for every
  // frame that changes a value (the volume slider saves on every frame while it is dragged).
  exec(db_, file_, "PRAGMA synchronous = NORMAL", "set up the store");
  if (loaded.version < kStoreVersion) migrate(loaded.version);

  for (auto [sql, stmt] : {std::pair{kUpsert, &upsert_}, std::pair{kCountSave, &count_}}) {
    rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) throw errorAt(file_, fmt::format("cannot prepare saving ({})", sqlite3_errmsg(db_)));
  }
}

// An older layout gets what it lacks (the checksum column, the meta table) in one transaction
// that writes the table anew with every value it held (a kill half-way leaves the old one).
void PreferenceStore::migrate(int fromVersion) {
  std::string sql = "BEGIN IMMEDIATE; ";
  if (fromVersion < 2) {
    sql += fmt::format("DROP TABLE prefs; {}; ", kCreateTable);
    for (const auto& [key, v] : values_) {
      char* quoted = sqlite3_mprintf("%Q", key.c_str());
      sql += fmt::format("INSERT INTO prefs VALUES ({}, '{}', {}, {}); ", quoted, v.isFloat ? "float" : "int", v.bits,
                         checksumOf(key, v.isFloat, v.bits));
      sqlite3_free(quoted);
    }
  }
  sql += fmt::format("{}; {}; {}; PRAGMA user_version = {}; COMMIT", kCreateMeta, metaRow("version", kStoreVersion),
                     metaRow("saves", 0), kStoreVersion);
  exec(db_, file_, sql, "bring the store up to date");
  saves_ = 0;
}

bool PreferenceStore::writeGoodCopy() {
  if (!db_ || readOnly_) return false;
  // A copy of a later save stays: the good copy never goes back.
  if (saves_ < goodSaves_) return false;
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
  if (ok) {
    fd = ::open(fresh.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
  }
  if (ok) fs::rename(fresh, good, ec);
  if (!ok || ec) {
    fs::remove(fresh, ec);
    return false;
  }
  syncFolder(folderOf(file_));
  goodSaves_ = saves_;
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
  if (!saves()) return;  // kept for the session only
  pending_.insert_or_assign(it->first, value);
}

std::vector<std::string> PreferenceStore::unsavedKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, v] : pending_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool PreferenceStore::commit() {
  if (pending_.empty()) return true;
  if (!saves()) {
    pending_.clear();
    return true;
  }
  const double now = steadySeconds();
  if (!problem_.empty() && now < nextTry_) return false;
  std::string why;
  bool full = false;
  bool ok = db_ || reopen();
  if (!ok) {
    why = problem_;
  } else {
    ok = writePending(why, full);
  }
  if (!ok) {
    nextTry_ = now + kRetryInterval;
    if (problem_.empty() || problem_ != why) {
      if (problem_.empty())
        log::errorf("{}: cannot save now ({}); {} {} kept in memory and saved again later", file_.string(), why,
                    pending_.size(), pending_.size() == 1 ? "change is" : "changes are");
      problem_ = why;
    }
    return false;
  }
  if (!problem_.empty()) {
    log::infof("{}: saving again; every change waiting is saved", file_.string());
    problem_.clear();
  }
  backupIfDue(false);
  return true;
}

// One transaction: every waiting change and the next save number, or none of them.
bool PreferenceStore::writePending(std::string& why, bool& full) {
  auto fail = [&](int rc) {
    why = sqlite3_errmsg(db_);
    full = kindOfFailure(db_, rc) == PrefsError::Kind::DiskFull;
    if (full) why = "the disk is full";
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  for (const auto& [key, value] : pending_) {
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text(upsert_, 2, value.isFloat ? "float" : "int", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 3, value.bits);
    sqlite3_bind_int64(upsert_, 4, checksumOf(key, value.isFloat, value.bits));
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) return fail(rc);
  }
  sqlite3_bind_int64(count_, 1, saves_ + 1);
  sqlite3_bind_int64(count_, 2, metaChecksumOf("saves", saves_ + 1));
  rc = sqlite3_step(count_);
  sqlite3_reset(count_);
  if (rc != SQLITE_DONE) return fail(rc);
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  ++saves_;
  pending_.clear();
  writeMark();
  browser::storeWritten();
  return true;
}

void PreferenceStore::writeMark() {
  if (lockFd_ < 0) return;
  const std::string text = markText(saves_);
  if (::pwrite(lockFd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    // A mark that did not land only weakens the next start's check; the save itself holds.
  }
}

// A store that could not be opened for writing at start (a full disk) tries again.
bool PreferenceStore::reopen() {
  try {
    if (lockFd_ < 0) lockFd_ = takeLock(file_);
    createFileIfMissing(file_);
    checkWholePages(file_);
    connect(false);
    if (saves_ < goodSaves_) {
      // The store on disk is older than its good copy (the start could not restore it for want
      // of room): saving onto it would be undone by the next start's restore.
      throw errorAt(file_, "the store still has to be restored from its good copy, which needs room on the disk",
                    PrefsError::Kind::DiskFull);
    }
    retryOpen_ = false;
    return true;
  } catch (const PrefsError& e) {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(count_);
    sqlite3_close_v2(db_);
    upsert_ = count_ = nullptr;
    db_ = nullptr;
    std::string what = e.what();
    const std::string prefix = file_.string() + ": ";
    if (what.starts_with(prefix)) what.erase(0, prefix.size());
    problem_ = e.kind() == PrefsError::Kind::DiskFull ? std::string("the disk is full") : what;
    return false;
  }
}

bool PreferenceStore::close() {
  if (closed_) return pending_.empty();
  nextTry_ = 0;  // one last try, however soon after the one before
  commit();
  if (db_ && !readOnly_ && backupPending_) writeGoodCopy();
  closed_ = true;
  return pending_.empty();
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

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}
std::uintmax_t sizeOf(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}
fs::path walOf(const fs::path& file) { return fs::path(file.string() + "-wal"); }
fs::path shmOf(const fs::path& file) { return fs::path(file.string() + "-shm"); }

// A free name beside `file` for a file set aside: `<file>.<label>-<time>[-n]`.
fs::path asideName(const fs::path& file, std::string_view label) {
  const std::string stamp = localTime(fs::file_time_type::clock::now(), "%Y%m%d-%H%M%S");
  for (int n = 0;; ++n) {
    fs::path aside(fmt::format("{}.{}-{}{}", file.string(), label, stamp, n ? "-" + std::to_string(n) : ""));
    if (!present(aside) && !present(walOf(aside))) return aside;
  }
}

// Moves a store aside (never deletes it): its WAL first, so that no later file ever meets a
// WAL that is not its own, then the file itself. The -shm is only SQLite's index of the WAL.
fs::path setAside(const fs::path& file, std::string_view label) {
  const fs::path aside = asideName(file, label);
  std::error_code ec;
  if (present(walOf(file))) {
    fs::rename(walOf(file), walOf(aside), ec);
    if (ec) throw errorAt(file, fmt::format("cannot move the store's WAL aside ({})", ec.message()));
  }
  fs::remove(shmOf(file), ec);
  if (present(file)) {
    fs::rename(file, aside, ec);
    if (ec) throw errorAt(file, fmt::format("cannot move the store aside ({})", ec.message()));
  }
  syncFolder(folderOf(file));
  return aside;
}

bool writable(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// Why nothing can be saved here: a read-only file system, the folder, or the file itself.
std::string unwritableReason(const fs::path& file) {
  const fs::path folder = folderOf(file);
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
    return fmt::format("the file system holding {} is mounted read-only", folder.string());
  if (present(folder) && !writable(folder))
    return fmt::format("the folder {} cannot be written ({})", folder.string(), std::strerror(EACCES));
  return fmt::format("{} is read-only", file.string());
}


}  // namespace

// What the start-up finds of the store and its good copy, and what it does about them.
struct PlayerStoreOpener {
  struct Look {
    enum State { Missing, Empty, Sound, Damaged, Newer } state = Missing;
    std::string why;  // Damaged, Newer: the error, naming the file
    std::unique_ptr<PreferenceStore> read;  // Sound: the store as read (read-only)
    std::int64_t saves() const { return read ? read->saves_ : 0; }
    bool holdsProgress() const { return read && (read->saves_ > 0 || !read->values_.empty()); }
  };

  // Reads a file without writing anything to it (its WAL included, when it has one).
  static Look look(const fs::path& file) {
    Look l;
    if (!present(file)) {
      l.state = present(walOf(file)) && sizeOf(walOf(file)) > 0 ? Look::Damaged : Look::Missing;
      if (l.state == Look::Damaged) l.why = errorAt(file, "the store is missing, but its WAL is there").what();
      return l;
    }
    const bool withWal = sizeOf(walOf(file)) > 0;
    if (sizeOf(file) == 0 && !withWal) {
      l.state = Look::Empty;
      return l;
    }
    for (bool immutable : {!withWal, true}) {
      try {
        std::unique_ptr<PreferenceStore> s(new PreferenceStore(file));
        s->readOnly_ = true;
        s->immutable_ = immutable;
        checkWholePages(file);
        s->connect(true);
        if (!s->values_.empty() || s->saves_ > 0 || sizeOf(file) > 0 || withWal) {
          l.state = Look::Sound;
          l.read = std::move(s);
        } else {
          l.state = Look::Empty;
        }
        return l;
      } catch (const PrefsError& e) {
        l.why = e.what();
        if (e.kind() == PrefsError::Kind::Damaged) {
          l.state = Look::Damaged;
          return l;
        }
        if (e.kind() == PrefsError::Kind::Newer) {
          l.state = Look::Newer;
          return l;
        }
        // It could not be read with its WAL (no room for the -shm): read it without.
        if (immutable) {
          l.state = Look::Damaged;
          return l;
        }
      }
    }
    return l;
  }

  // A session whose values are kept in memory: read-only, held by another game, or (retry)
  // waiting for room on a full disk.
  static std::unique_ptr<PreferenceStore> inMemoryFrom(const fs::path& file, Look& from, bool retry, int lockFd) {
    std::unique_ptr<PreferenceStore> s(new PreferenceStore(retry ? file : fs::path()));
    if (from.read) {
      s->values_ = std::move(from.read->values_);
      s->saves_ = from.read->saves_;
    }
    s->retryOpen_ = retry;
    s->lockFd_ = lockFd;
    if (retry) s->goodSaves_ = PreferenceStore::savesOfGoodCopy(file);
    return s;
  }

  // The good copy into the store's place: a synced temporary copy renamed over the store,
  // after the store (when there is one) was set aside. A kill at any point leaves either the
  // old store or the restored one, and the good copy as it was.
  static void restore(const fs::path& file, std::string_view asideLabel, fs::path* aside) {
    const fs::path tmp(file.string() + ".restore");
    copyDurably(PreferenceStore::goodCopyOf(file), tmp);
    if (aside) *aside = setAside(file, asideLabel);
    std::error_code ec;
    fs::remove(shmOf(file), ec);
    fs::rename(tmp, file, ec);
    if (ec) throw errorAt(file, fmt::format("cannot put the good copy in place ({})", ec.message()));
    syncFolder(folderOf(file));
  }

  static OpenedStore open(const fs::path& file, bool makeFolders) {
    const fs::path folder = folderOf(file);
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
      if (!makeFolders) requireFolder(file);
      try {
        createFolders(file);
      } catch (const PrefsError& e) {
        if (e.kind() != PrefsError::Kind::Unwritable && e.kind() != PrefsError::Kind::DiskFull) throw;
        return {PreferenceStore::inMemory(), fmt::format("Progress will not be saved this time: {}", e.what())};
      }
    }
    if (!fs::is_directory(folder, ec)) requireFolder(file);
    if (present(file) && !fs::is_regular_file(file, ec)) throw errorAt(file, "not a preference store (not a regular file)");

    // A store that is there but cannot be written (or whose folder or file system cannot be):
    // read it, keep it in memory.
    if (!writable(folder) || (present(file) && !writable(file))) {
      const std::string reason = unwritableReason(file);
      if (!present(file)) return {PreferenceStore::inMemory(), fmt::format("Progress will not be saved this time: {}", reason)};
      Look l = look(file);
      if (l.state == Look::Newer) throw PrefsError(l.why, PrefsError::Kind::Newer);
      if (l.state == Look::Damaged)
        return {PreferenceStore::inMemory(),
                fmt::format("Progress will not be saved this time: {}, and the store in it is damaged ({}); the game "
                            "starts with fresh progress",
                            reason, l.why)};
      return {inMemoryFrom(file, l, false, -1), fmt::format("Progress will not be saved this time: {}", reason)};
    }

    int lockFd = -1;
    try {
      lockFd = takeLock(file);
    } catch (const PrefsError& e) {
      Look l = look(file);
      if (l.state == Look::Newer) throw PrefsError(l.why, PrefsError::Kind::Newer);
      if (e.kind() == PrefsError::Kind::InUse)
        return {inMemoryFrom(file, l, false, -1),
                fmt::format("Another game is already playing with this saved progress ({}); this one plays without "
                            "saving",
                            file.string())};
      if (e.kind() == PrefsError::Kind::DiskFull) return diskFull(file, l, -1);
      throw;
    }
    // From here on this game alone touches the store. Left-overs of a start or a backup that
    // was cut short go: the files they were copied from are still whole.
    fs::remove(fs::path(file.string() + ".restore"), ec);
    fs::remove(fs::path(PreferenceStore::goodCopyOf(file).string() + ".new"), ec);
    try {
      return decide(file, lockFd);
    } catch (...) {
      ::close(lockFd);
      throw;
    }
  }

  static OpenedStore diskFull(const fs::path& file, Look& l, int lockFd) {
    return {inMemoryFrom(file, l, true, lockFd),
            fmt::format("Progress is not being saved for now: the disk holding {} is full; the game keeps trying, and "
                        "says when it closes what could not be saved",
                        file.string())};
  }

  static OpenedStore decide(const fs::path& file, int lockFd) {
    const fs::path goodFile = PreferenceStore::goodCopyOf(file);
    const std::optional<std::int64_t> mark = readMark(lockFd);
    Look store = look(file);
    if (store.state == Look::Newer) throw PrefsError(store.why, PrefsError::Kind::Newer);
    Look good = look(goodFile);
    std::vector<std::string> notes;
    std::error_code timeError;
    const std::string goodTime = localTime(fs::last_write_time(goodFile, timeError), "%Y-%m-%d %H:%M:%S");

    if (good.state == Look::Damaged || good.state == Look::Newer || good.state == Look::Empty) {
      // Kept, never overwritten: a new good copy is written beside it from the store.
      const fs::path aside = setAside(goodFile, "damaged");
      notes.push_back(fmt::format("the last good copy was damaged ({}); it was moved to {}",
                                  good.state == Look::Empty ? goodFile.string() + ": it is empty" : good.why, aside.string()));
      good = Look{};
    }
    const bool goodUsable = good.state == Look::Sound && good.holdsProgress();

    try {
      fs::path aside;
      switch (store.state) {
        case Look::Damaged:
          if (goodUsable) {
            restore(file, "damaged", &aside);
            notes.insert(notes.begin(), fmt::format("The saved progress was damaged ({}); it was moved to {} and the "
                                                    "last good copy, from {}, was restored",
                                                    store.why, aside.string(), goodTime));
          } else {
            aside = setAside(file, "damaged");
            notes.insert(notes.begin(), fmt::format("The saved progress was damaged ({}); it was moved to {}, and with "
                                                    "no good copy to restore the game starts with fresh progress",
                                                    store.why, aside.string()));
          }
          break;
        case Look::Missing:
        case Look::Empty:
          if (goodUsable) {
            const bool wasEmpty = store.state == Look::Empty;
            if (wasEmpty) {
              std::error_code ec;
              fs::remove(walOf(file), ec);  // an empty file's empty companions
            }
            restore(file, "", nullptr);
            notes.insert(notes.begin(), fmt::format("The saved progress was {} ({}); the last good copy, from {}, was "
                                                    "restored",
                                                    wasEmpty ? "empty" : "missing", file.string(), goodTime));
          } else if (mark && *mark > 0) {
            notes.insert(notes.begin(), fmt::format("The saved progress is missing ({}, after {} saves) and there is no "
                                                    "good copy; the game starts with fresh progress",
                                                    file.string(), *mark));
          }
          break;
        case Look::Sound:
          if (goodUsable && (good.saves() > store.saves() || !store.holdsProgress())) {
            const auto had = store.saves();
            store.read.reset();
            restore(file, "older", &aside);
            notes.insert(notes.begin(), fmt::format("The saved progress was older than its last good copy (save {}, the "
                                                    "copy has save {}); it was moved to {} and the copy, from {}, was "
                                                    "restored",
                                                    had, good.saves(), aside.string(), goodTime));
          } else if (mark && *mark > store.saves()) {
            // Saves were made that the store no longer holds (its WAL damaged, cut short or
            // gone): a copy of what is there is kept, and the game goes on from the newest
            // sound save, which is the store's (the good copy holds none later).
            aside = asideName(file, "damaged");
            copyDurably(file, aside);
            if (present(walOf(file))) copyDurably(walOf(file), walOf(aside));
            const auto lost = *mark - store.saves();
            notes.insert(notes.begin(), fmt::format("The saved progress lost its last {} ({} holds save {} of {}: its "
                                                    "WAL is damaged or missing); a copy was kept as {}, and the game "
                                                    "goes on from save {}",
                                                    lost == 1 ? std::string("save") : fmt::format("{} saves", lost),
                                                    file.string(), store.saves(), *mark, aside.string(), store.saves()));
          }
          break;
        case Look::Newer:
          break;
      }
      std::unique_ptr<PreferenceStore> s(new PreferenceStore(file));
      createFileIfMissing(file);
      checkWholePages(file);
      s->connect(true);
      s->lockFd_ = lockFd;  // the store holds the lock from here on
      s->writeMark();        // what was lost is said once
      s->goodSaves_ = good.state == Look::Sound ? good.saves() : -1;
      store.read.reset();
      good.read.reset();
      // It opened clean: this is the copy to come back to. When it cannot be written now (no
      // room), the next changes try again.
      if (!s->writeGoodCopy()) s->backupPending_ = true;
      std::string notice;
      for (const auto& n : notes) notice += (notice.empty() ? "" : "; ") + n;
      if (!notice.empty() && notice[0] >= 'a' && notice[0] <= 'z') notice[0] = static_cast<char>(notice[0] - 'a' + 'A');
      return {std::move(s), notice};
    } catch (const PrefsError& e) {
      if (e.kind() != PrefsError::Kind::DiskFull) throw;
      Look& newest = (store.read && !(goodUsable && good.saves() > store.saves())) ? store : good;
      return diskFull(file, newest, lockFd);
    }
  }
};

OpenedStore openPlayerStore(const fs::path& file, bool createFolders) { return PlayerStoreOpener::open(file, createFolders); }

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

bool isDefaultPrefsPath(const std::optional<fs::path>& cliPath) {
  if (cliPath && !cliPath->empty()) return false;
  const char* fromEnv = std::getenv("STOPLINE_PREFS");
  return !(fromEnv && *fromEnv);
}

}  // namespace stopline::engine
