/*
 * Turns a press of the object's button into a log line, a stored reward code and a request for a
 * rewarded ad. GetReward picks a handler by selectReward, and each handler passes its own message
 * and code to reward, which does the storing and asks for the ad.
 */
#include "ads/rewarded_ad_system.h"

#include <fmt/format.h>

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"

namespace stopline {

void RewardedAdSystem::onFirstFrame() {
  auto* button = object().getComponent<engine::Button>();
  if (!button) throw engine::ScriptError("RewardedAdSystem needs a button on its object to listen to");
  // The binding holds the method's name as text, so it has to match the "GetReward" op registered
  // in describe.
  button->onClick.bindings.push_back({engine::Ref<engine::Component>(this), "GetReward", {}});
}

void RewardedAdSystem::GetReward() {
  switch (selectReward) {
    case RewardType::Coins: RewardCoins(rewardCoins); break;
    case RewardType::SkipLevel: SkipLevel(); break;
    case RewardType::UnlockLevel: UnlockLevel(); break;
    case RewardType::UnlockCar: UnlockCar(); break;
    case RewardType::FuelRefill: FuelRefill(); break;
    default: break;  // not a reward this button knows
  }
}

// The stored codes of the last two are 5 and 4, not their numbers plus one.
void RewardedAdSystem::RewardCoins(int coins) { reward(fmt::format("User got {} coins as reward!", coins), 1); }
void RewardedAdSystem::SkipLevel() { reward("User skipped level via Ad!", 2); }
void RewardedAdSystem::UnlockLevel() { reward("User unlocked level via Ad!", 3); }
void RewardedAdSystem::UnlockCar() { reward("User unlocked CAR via Ad!", 5); }
void RewardedAdSystem::FuelRefill() { reward("User filled fuel!", 4); }

void RewardedAdSystem::reward(const std::string& line, int code) {
  engine::log::info(line);
  // Stored before the ad is requested, so that the code is already in place when the ad is earned.
  engine().prefs().setInt("RewardType", code);
  AdsManager::live().rewardshow();
}

STOPLINE_REGISTER_SCRIPT(RewardedAdSystem)

}  // namespace stopline
