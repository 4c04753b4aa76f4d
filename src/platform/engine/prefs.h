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

// Opening a damaged, foreign or unreadable file, or failing to save a value. The message
// starts with the file: "<file>: <what is wrong>".
class PrefsError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// One stored value, as seen by entries().
using PrefValue = std::variant<int, float>;

class PreferenceStore {
 public:
  // Opens the store file, creating it (owner-only, 0600) and any missing folders above it
  // (0700) when absent. Folders that already exist keep their permissions.
  // Throws PrefsError naming the file when it is damaged, is not a store of this game, or
  // cannot be read or created. A damaged file is never replaced: it is left as it was.
  static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file);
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
  // value is saved before the call returns. Throws PrefsError naming the file and the key if
  // it cannot be saved; the key then keeps its previous value.
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);

  // Every key with its value, sorted by key (diagnostics, tests).
  std::map<std::string, PrefValue, std::less<>> entries() const;

  // The file behind the store; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }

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
  void save(std::string_view key, Stored value);
  const Stored* find(std::string_view key) const;

  std::filesystem::path file_;
  std::unordered_map<std::string, Stored, KeyHash, std::equal_to<>> values_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

// Where the player's store lives: `cliPath` (from --prefs) when given, else $STOPLINE_PREFS
// when set and not empty, else $XDG_DATA_HOME/stopline/prefs.db when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/stopline/prefs.db. Throws PrefsError when it comes to the
// home folder and there is none.
std::filesystem::path resolvePrefsPath(const std::optional<std::filesystem::path>& cliPath);

}  // namespace stopline::engine
