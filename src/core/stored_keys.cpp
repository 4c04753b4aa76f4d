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

std::string describeStoredKeys(const std::vector<std::string>& keys) {
  // In this order in the message; each said once.
  static constexpr std::array<std::string_view, 5> kWhat{"the coins", "the levels reached", "the vehicles bought",
                                                         "the music volume", "other settings"};
  std::array<bool, kWhat.size()> said{};
  for (std::string_view key : keys) {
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
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace stopline
