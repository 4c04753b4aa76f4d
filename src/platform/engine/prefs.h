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
// A write that changes a value goes to the SQLite file at once, in its own transaction, so
// a crash or a kill of the game loses nothing written before it.
//
// Main thread only: every get and set comes from the frame loop, and the store takes no locks.
// The store assumes it is the only writer of its file: values another running copy of the
// game writes to the same file are not seen until the next start.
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
  // Opens the store file, creating it (owner-only, 0600) and any missing folders above it
  // (0700) when absent. Folders that already exist keep their permissions.
  // Throws PrefsError naming the file when it is damaged, is not a store of this game, or
  // cannot be read or created. A damaged file is never replaced: it is left as it was.
  static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file,
                                               PrefsAccess access = PrefsAccess::ReadWrite);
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

  // Store the value. Unchanged values (same type, same bits) touch nothing on disk; a changed
  // value is saved before the call returns. A save that fails (the disk is full, another
  // program holds the file) never stops the caller: the value holds in memory, one error line
  // says so, and the store saves it again with its next change of any key, and when it closes.
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);

  // Every key with its value, sorted by key (diagnostics, tests).
  std::map<std::string, PrefValue, std::less<>> entries() const;

  // The file behind the store; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  // False when changes stay in memory only (an in-memory store, a read-only one).
  bool saves() const { return db_ != nullptr && !readOnly_; }
  // Keys whose latest value failed to save and waits for the next save.
  std::size_t unsaved() const { return unsaved_.size(); }

  // The last good copy, kept beside the store: `<file>.good`.
  static std::filesystem::path goodCopyOf(const std::filesystem::path& file);
  // Writes the last good copy now (SQLite's online backup into a new file, then renamed over
  // the old copy, so a kill never leaves a half-written copy). The store does this itself
  // after a clean open, a few seconds after changes, and when it closes. False when it could not.
  bool writeGoodCopy();

 private:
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

  explicit PreferenceStore(std::filesystem::path file);
  void connect();
  void set(std::string_view key, Stored value);
  bool save(std::string_view key, Stored value, std::string& why);
  void saveUnsaved();
  void migrate();
  void backupIfDue(bool now);
  const Stored* find(std::string_view key) const;

  std::filesystem::path file_;
  std::unordered_map<std::string, Stored, KeyHash, std::equal_to<>> values_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool readOnly_ = false;
  std::unordered_map<std::string, Stored, KeyHash, std::equal_to<>> unsaved_;
  bool backupPending_ = false;
  double lastBackup_ = -1e9;  // steady-clock seconds
};

// Opening the player's store at start-up, so that the game always starts:
// - sound: opened as it is;
// - damaged (or cut short, or not a store at all): the file is moved aside under a name with
//   the time (never deleted) and the last good copy is restored; without a good copy the store
//   starts fresh;
// - read-only file or folder: its values are read and kept in memory for the session;
// - a folder that cannot be made or written, with no store in it yet: an empty store in memory.
// `notice` then says in one line what happened, for the log and the screen. Throws PrefsError
// only for a store written by a newer version of the game (left untouched) and for paths that
// are no store at all (a folder).
struct OpenedStore {
  std::unique_ptr<PreferenceStore> store;
  std::string notice;  // empty when the store opened as it is
};
OpenedStore openPlayerStore(const std::filesystem::path& file);

// Where the player's store lives: `cliPath` (from --prefs) when given, else $STOPLINE_PREFS
// when set and not empty, else $XDG_DATA_HOME/stopline/prefs.db when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/stopline/prefs.db. Throws PrefsError when it comes to the
// home folder and there is none.
std::filesystem::path resolvePrefsPath(const std::optional<std::filesystem::path>& cliPath);

}  // namespace stopline::engine
