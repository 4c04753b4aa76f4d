#pragma once
// A reward button: it logs the reward it offers, stores that reward's code in "RewardType" and
// asks for a rewarded ad. What is granted is decided when the ad is earned, by the stored code
// (coins: 100); the button binds its own press on its first frame.
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class RewardedAdSystem : public engine::Script {
 public:
  enum class RewardType { Coins = 0, SkipLevel = 1, UnlockLevel = 2, UnlockCar = 3, FuelRefill = 4 };

  int rewardCoins = 0;
  RewardType selectReward = RewardType::Coins;

  void onFirstFrame() override;

  void GetReward();
  void RewardCoins(int coins);
  void SkipLevel();
  void UnlockLevel();
  void UnlockCar();
  void FuelRefill();

  static void describe(engine::TypeBuilder<RewardedAdSystem>& t) {
    t.field("rewardCoins", &RewardedAdSystem::rewardCoins)
        .field("selectReward", &RewardedAdSystem::selectReward)
        .op("GetReward", &RewardedAdSystem::GetReward)
        .op("RewardCoins", &RewardedAdSystem::RewardCoins)
        .op("SkipLevel", &RewardedAdSystem::SkipLevel)
        .op("UnlockLevel", &RewardedAdSystem::UnlockLevel)
        .op("UnlockCar", &RewardedAdSystem::UnlockCar)
        .op("FuelRefill", &RewardedAdSystem::FuelRefill);
  }

 private:
  void reward(const std::string& line, int code);
};

}  // namespace stopline

STOPLINE_ENUM(stopline::RewardedAdSystem::RewardType, "Coins", "SkipLevel", "UnlockLevel", "UnlockCar", "FuelRefill")
