/*
 * Answers two questions about preference keys: which type a key is stored as, and how to name a
 * set of keys in words for the player. The first goes through one table, built once and only read
 * afterwards, in which a row is either a whole key or a prefix to be followed by an index. The
 * second does not consult the table but sorts keys by its own name tests, so a new key may need a
 * change in both places.
 */
#include "core/stored_keys.h"

#include <array>
#include <cctype>

namespace stopline {

const std::vector<StoredKey>& storedKeys() {
  using K = StoredKind;
  // Built on the first call and kept for the process, so the returned reference stays valid. The
  // rows' text points at string literals, which live as long. Only the rows that end in `true` are
  // prefixes.
  static const std::vector<StoredKey> keys{
      {"CoinNo", K::Int, "the player's coins (a first run starts with 500)"},
      {"RemoveAds", K::Int, "1: every non-rewarded ad is off"},
      {"RewardType", K::Int, "the reward the last reward button asked for: 1 coins, 2 skip level, 3 unlock level, 4 fuel, 5 car"},
      {"privacy", K::Int, "1: the privacy notice was accepted"},
      {"lifeline", K::Int, "lives left in the parking level being played (3 at its start)"},
      {"levelType", K::Int, "the mode of the level list last opened: 1 bus driving, 2 bus parking, 3 car driving, 4 car parking"},
      {"Enumtype", K::Int, "the vehicle type last selected: 0 taxi, 1 bus"},
      {"panelonnxt", K::Int, "the level list the main menu opens when it next starts (0 none, 1-4 the mode)"},
      {"UnlockLevel1", K::Int, "the highest bus driving level unlocked"},
      {"UnlockLevel2", K::Int, "the highest bus parking level unlocked"},
      {"UnlockLevel3", K::Int, "the highest car driving level unlocked"},
      {"UnlockLevel4", K::Int, "the highest car parking level unlocked"},
      {"busnextbutton", K::Int, "the bus driving level to play"},
      {"busparkingnextbutton", K::Int, "the bus parking level to play"},
      {"nextbutton", K::Int, "the car driving level to play"},
      {"nextbuttonparking", K::Int, "the car parking level to play"},
      {"as", K::Int, "the car driving level chosen in the menu (not advanced by a win)"},
      {"levelselect", K::Int, "bus driving: the level left by the home button, plus 1"},
      {"BusPLevelSelect", K::Int, "bus parking: the level left by the home button"},
      {"CarDlevelselect", K::Int, "car driving: the level left by the home button"},
      {"CarPlevelselect", K::Int, "car parking: the level left by the home button"},
      {"musicvolume", K::Float, "the music volume of the settings slider, 0.0 to 1.0"},
      {"truckselect", K::Int, "the bought car variant last shown in the car showroom (and the bus body material)"},
      {"Carselect", K::Int, "the same for the real-car showroom (and the car body material)"},
      {"BusLocked", K::Int, "1 while the bus shown in the showroom is locked"},
      {"TaxiLocked", K::Int, "1 while the taxi shown in the showroom is locked"},
      {"BPNextLevel", K::Int, "the alternate handler's bus parking level, plus 1"},
      {"BSNextLevel", K::Int, "the alternate handler's bus driving level, plus 1"},
      {"TPNextLevel", K::Int, "the alternate handler's taxi parking level, plus 1"},
      {"TSNextLevel", K::Int, "the alternate handler's taxi driving level, plus 1"},
      {"isBusPurchased", K::Int, "1: the bus at index N of the bus catalogue is bought", true},
      {"isTruckPurchased", K::Int, "1: the taxi (and the car variant) at index N is bought", true},
      {"isCarPurchased", K::Int, "1: the real-car variant at index N is bought", true},
  };
  return keys;
}

// Scans the rows in order. "isBusPurchased12" matches its prefix and leaves "12", all digits, so
// it is an Int; "isBusPurchased" alone and "isBusPurchased1x" match nothing and give an empty
// result.
std::optional<StoredKind> storedKindOf(std::string_view key) {
  for (const StoredKey& k : storedKeys()) {
    if (!k.indexed) {
      if (key == k.key) return k.kind;
      continue;
    }
    // The purchase flags: a prefix and the vehicle's index.
    if (key.size() <= k.key.size() || key.substr(0, k.key.size()) != k.key) continue;
    bool digits = true;
    // The cast is needed because isdigit is undefined for negative values, which a plain char
    // above 127 can be.
    for (char c : key.substr(k.key.size())) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) return k.kind;
  }
  return std::nullopt;
}

std::string describeStoredKeys(const std::vector<std::string>& keys) {
  // In this order in the message; each said once.
  static constexpr std::array<std::string_view, 5> kWhat{"the coins", "the levels reached", "the vehicles bought",
                                                         "the music volume", "other settings"};
  // One flag per phrase of kWhat: several keys of one kind set the same flag, and the order of the
  // keys has no effect on the text.
  std::array<bool, kWhat.size()> said{};
  for (std::string_view key : keys) {
    // 4 is the position of "other settings", the fallback for a key that none of the tests below
    // names, such as "privacy".
    std::size_t what = 4;
    if (key == "CoinNo")
      what = 0;
    else if (key.starts_with("UnlockLevel") || key.ends_with("nextbutton") || key == "nextbuttonparking" || key == "as")
      what = 1;
    else if (key.starts_with("isBusPurchased") || key.starts_with("isTruckPurchased") || key.starts_with("isCarPurchased"))
      what = 2;
    else if (key == "musicvolume")
      what = 3;
    said[what] = true;
  }
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < kWhat.size(); ++i)
    if (said[i]) parts.push_back(kWhat[i]);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before each part but the first: three parts read "a, b and c", two read
    // "a and b", one stands alone.
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace stopline
