#pragma once
// The type of every key the game keeps in the preference store: all ints but the music
// volume. Tools that write the store from outside (the scenario runner's prefs and set_pref)
// check their values against it, so that a key is never written as the type the game does not
// read (a float "CoinNo" would read as no coins at all).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stopline {

enum class StoredKind { Int, Float };

struct StoredKey {
  std::string_view key;      // the key, or the prefix of an indexed key
  StoredKind kind;
  std::string_view meaning;  // in a few words, for the reference (--list prefs)
  bool indexed = false;      // the key is this prefix and a vehicle's index: isBusPurchased0, ...
};

// Every key the game keeps, in the order a reader meets them.
const std::vector<StoredKey>& storedKeys();

// The kind the game stores under `key`; empty for a key the game does not use.
std::optional<StoredKind> storedKindOf(std::string_view key);

// What keys stand for, in the player's words, for a message about progress that could not be
// saved: "the coins, the levels reached and the vehicles bought". Empty for no keys.
std::string describeStoredKeys(const std::vector<std::string>& keys);

}  // namespace stopline
