#pragma once
// The preference store: everything the game keeps across restarts (coins, unlocked levels,
// bought vehicles, chosen mode, volume, the panel to open on return to the menu) as a flat
// table of typed values under case-sensitive string keys.
//
// Values are 32-bit signed ints or 32-bit floats; a key holds one type at a time, and writing
// the other type replaces the value. No key is ever deleted and the game never flushes.
//
// Every value lives in an in-memory table, so a read, or a write of the value the key already
// holds, costs one hash lookup and allocates nothing (scene scripts do several per frame).
// Changed values wait in memory until commit(), which the engine calls at the end of every
// frame: every change of one frame (a win's unlock, level and coins; a purchase's coins and
// flag) is saved in one SQLite transaction, together with the store's save counter, before the
// next frame starts. A crash or a kill loses nothing from before the last finished frame, and
// never keeps half of a frame's changes.
//
// One game per store: the store holds a lock on `<file>.lock` while it is open, and that lock
// dies with its process (kill -9 leaves none behind). The lock file also keeps the number of
// the last save, so that a store that went back (a damaged or lost WAL, an older file copied
// over it) is told at the next start.
//
// Main thread only: every get and set comes from the frame loop, and the store takes no locks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace stopline::engine {

// Opening a damaged, foreign or unreadable file. The message starts with the file:
// "<file>: <what is wrong>".
class PrefsError : public std::runtime_error {
 public:
  enum class Kind {
    Damaged,     // not readable as a store of this game: damaged, cut short, or another file
    Newer,       // a sound store written by a newer version of the game
    Unwritable,  // the file or its folder cannot be created or written
    DiskFull,    // the disk (or the player's quota) has no room for the store's writes
    InUse,       // another running game holds the store
    Other,
  };
  PrefsError(const std::string& what, Kind kind = Kind::Other) : runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// One stored value, as seen by entries().
using PrefValue = std::variant<int, float>;

// How a store may be opened: for reading and writing, or (a read-only file or folder) for
// reading only, its values then kept in memory for the session.
enum class PrefsAccess { ReadWrite, ReadOnly };

class PreferenceStore {
 public:
  // Opens the store file, creating it (owner-only, 0600) when absent. Its folder must exist
  // unless `createFolders` (the game's own default place), which makes the missing folders
  // above it (0700); folders that already exist keep their permissions. Read-write, the store
  // takes the lock of its file first (PrefsError InUse when another game holds it).
  // Throws PrefsError naming the file when it is damaged, is not a store of this game, or
  // cannot be read or created. A damaged file is never replaced: it is left as it was.
  static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file,
                                               PrefsAccess access = PrefsAccess::ReadWrite,
                                               bool createFolders = false);
  // The same store with nothing on disk (tests, tools).
  static std::unique_ptr<PreferenceStore> inMemory();

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Typed reads treat a key that holds the other type like an absent key: getInt of a key
  // holding a float yields 0 (or the fallback), getFloat of a key holding an int yields 0.0
  // (or the fallback). hasKey is true for either type.
  int getInt(std::string_view key) const;
  int getInt(std::string_view key, int fallback) const;
  float getFloat(std::string_view key) const;
  float getFloat(std::string_view key, float fallback) const;
  bool hasKey(std::string_view key) const;

  // Store the value. It reads back at once; a changed value (same type and bits is no change)
  // is saved by the next commit().
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);

  // Saves every change since the last commit in one transaction, with the next save number.
  // True when nothing waits any more. A save that fails (the disk is full, another program
  // holds the file) never stops the caller: the values hold in memory, one error line says so
  // (and saveProblem() while it lasts), and later commits try again.
  bool commit();
  // The last commit, then the good copy. True when everything was saved; false leaves the
  // keys that could not be in unsavedKeys(). Closing twice is harmless; the destructor closes.
  bool close();

  // Every key with its value, sorted by key (diagnostics, tests).
  std::map<std::string, PrefValue, std::less<>> entries() const;

  // The file behind the store; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  // False when changes stay in memory only (an in-memory store, a read-only one, one held by
  // another game). A store that waits for room on a full disk still saves: later.
  bool saves() const { return (db_ != nullptr || retryOpen_) && !readOnly_; }
  // Changes not saved yet: this frame's, or those whose save failed and waits for the next.
  std::size_t unsaved() const { return pending_.size(); }
  std::vector<std::string> unsavedKeys() const;
  // Why saves fail right now, in one line ("the disk is full ..."); empty while they succeed.
  const std::string& saveProblem() const { return problem_; }
  // The number of the last save: one more with every commit that saved something.
  std::int64_t saveNumber() const { return saves_; }

  // The last good copy, kept beside the store: `<file>.good`.
  static std::filesystem::path goodCopyOf(const std::filesystem::path& file);
  // The lock (and last save number) of a store: `<file>.lock`.
  static std::filesystem::path lockFileOf(const std::filesystem::path& file);
  // Writes the last good copy now (SQLite's online backup into a new file, synced, then
  // renamed over the old copy, so a kill never leaves a half-written copy). Never replaces a
  // copy of a later save. The store does this itself after a clean open, a few seconds after
  // changes, and when it closes. False when it could not.
  bool writeGoodCopy();

 private:
  friend struct PlayerStoreOpener;
  // A value as kept in memory and on disk: floats as their exact 32-bit pattern, so that a
  // float read after a restart is bit for bit the one written (NaN and -0.0 included).
  struct Stored {
    bool isFloat = false;
    std::int32_t bits = 0;
    bool operator==(const Stored&) const = default;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  using Table = std::unordered_map<std::string, Stored, KeyHash, std::equal_to<>>;
  struct Contents;

  explicit PreferenceStore(std::filesystem::path file);
  static std::int64_t savesOfGoodCopy(const std::filesystem::path& file);
  void connect(bool load);
  void set(std::string_view key, Stored value);
  bool writePending(std::string& why, bool& full);
  bool reopen();
  void migrate(int fromVersion);
  void writeMark();
  void backupIfDue(bool now);
  const Stored* find(std::string_view key) const;

  std::filesystem::path file_;
  Table values_;
  Table pending_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  bool readOnly_ = false;
  bool immutable_ = true;   // read-only: without its WAL (none to read)
  bool retryOpen_ = false;  // no connection yet (a full disk at start): commits try to open
  bool closed_ = false;
  int lockFd_ = -1;
  std::int64_t saves_ = 0;
  std::int64_t goodSaves_ = -1;  // the save number of the good copy on disk; -1: none
  std::string problem_;
  double nextTry_ = 0;           // steady-clock seconds
  bool backupPending_ = false;
  double lastBackup_ = -1e9;  // steady-clock seconds
};

// Opening the player's store at start-up, so that the game always starts and its progress
// never goes back:
// - sound and at least as new as its good copy: opened as it is;
// - older than its good copy (by save number), missing or empty beside one, or damaged: the
//   file is moved aside under a name with the time (never deleted) and the last good copy is
//   restored (copied to a temporary file, synced, renamed into place); without a good copy a
//   damaged store starts fresh;
// - sound but short of saves the lock file says were made (a damaged or lost WAL): a copy of
//   the store and its WAL is kept aside, and the newest sound data opens;
// - a damaged good copy is moved aside too, and a new one written from the store;
// - held by another running game: its values are read for a session that saves nothing;
// - read-only file, folder or file system: its values are read and kept in memory;
// - a full disk: its values are read and kept in memory, and the store saves once it can;
// - a folder that cannot be made or written, with no store in it yet: an empty store in memory.
// `notice` then says in one line what happened, for the log and the screen. Throws PrefsError
// for a store written by a newer version of the game (left untouched), for a folder that does
// not exist when `createFolders` is false, and for paths that are no store at all (a folder).
struct OpenedStore {
  std::unique_ptr<PreferenceStore> store;
  std::string notice;  // empty when the store opened as it is
};
OpenedStore openPlayerStore(const std::filesystem::path& file, bool createFolders = false);

// Where the player's store lives: `cliPath` (from --prefs) when given, else $STOPLINE_PREFS
// when set and not empty, else $XDG_DATA_HOME/stopline/prefs.db when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/stopline/prefs.db. Throws PrefsError when it comes to the
// home folder and there is none.
std::filesystem::path resolvePrefsPath(const std::optional<std::filesystem::path>& cliPath);
// Whether that is the game's own default place (neither --prefs nor STOPLINE_PREFS given): only
// there does the game make the missing folders itself.
bool isDefaultPrefsPath(const std::optional<std::filesystem::path>& cliPath);

}  // namespace stopline::engine
