#include "core/stored_keys.h"

#include <array>
#include <cctype>

namespace stopline {

std::optional<StoredKind> storedKindOf(std::string_view key) {
  static constexpr std::array<std::string_view, 31> kInts{
      "CoinNo",          "RemoveAds",     "RewardType",        "privacy",          "lifeline",     "levelType",
      "Enumtype",        "panelonnxt",    "UnlockLevel1",      "UnlockLevel2",     "UnlockLevel3", "UnlockLevel4",
      "busnextbutton",   "busparkingnextbutton", "nextbutton", "nextbuttonparking", "as",          "levelselect",
      "BusPLevelSelect", "CarDlevelselect", "CarPlevelselect", "truckselect",      "Carselect",    "BusLocked",
      "TaxiLocked",      "BPNextLevel",   "BSNextLevel",       "TPNextLevel",      "TSNextLevel",  "Enumtype",
      "privacy"};
  if (key == "musicvolume") return StoredKind::Float;
  for (auto k : kInts)
    if (key == k) return StoredKind::Int;
  // The purchase flags: a prefix and the vehicle's index.
  for (std::string_view prefix : {"isBusPurchased", "isTruckPurchased", "isCarPurchased"}) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
    bool digits = true;
    for (char c : key.substr(prefix.size())) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) return StoredKind::Int;
  }
  return std::nullopt;
}

}  // namespace stopline
