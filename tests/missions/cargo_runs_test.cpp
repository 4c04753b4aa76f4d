// The cargo runs' steps of the mission director: a pick-up's cut-scene and its timings, a
// delivery's reward, level 2's delivery paying once, and the end marker without a reward.
#include "missions/director_fixture.h"

namespace stopline::test {
namespace {

class CargoRunsTest : public DirectorTest {
 protected:
  UIManager::BusModes mode() const override { return UIManager::BusModes::CarDrivingLvls; }
};

TEST_F(CargoRunsTest, APickUpGivesTheViewBackAt5Point2AndTheCarAt5Point4SecondsOfRealTime) {
  d->CarDrivingLvl1Task1->setActive(true);
  d->picklugage->setActive(true);
  engine::Object& pick = marker("cardlevel1task1");
  d->onTriggerEnter(pick);
  EXPECT_TRUE(carHeld());
  EXPECT_NEAR((game().cars[2]->position() - engine::Vec3{12, 0, 30}).length(), 0, 1e-4);
  EXPECT_TRUE(d->CargoCamlvl1task1->activeSelf());
  EXPECT_TRUE(d->Cargolugage->activeSelf());
  EXPECT_TRUE(d->CarDrivingLvl1Task2->activeSelf());
  EXPECT_FALSE(d->DriveCanvas->activeSelf());
  frames(51);
  EXPECT_FALSE(d->picklugage->activeSelf());  // 1 s
  d->CargoCamlvl1task2->setActive(true);
  frames(210);  // 5.22 s
  EXPECT_TRUE(d->DriveCanvas->activeSelf());
  EXPECT_TRUE(d->DriveCamera->activeSelf());
  EXPECT_FALSE(d->idleLoaderlvl1->activeSelf());
  EXPECT_TRUE(carHeld());  // between 5.2 and 5.4 s: the view is back, the car still held
  frames(2);
  EXPECT_FALSE(d->CargoCamlvl1task2->activeSelf());  // 5.25 s of game time
  frames(8);
  EXPECT_FALSE(carHeld());
  EXPECT_FALSE(d->CargoCamlvl1task1->activeSelf());
}

TEST_F(CargoRunsTest, ADeliveryEndsTheLevelWithTheRewardAfterTheUnloading) {
  prefs().setInt("CoinNo", 0);
  d->onTriggerEnter(marker("cardlevel1task2"));
  EXPECT_TRUE(carHeld());
  EXPECT_TRUE(d->lifter2lugage->activeSelf());
  frames(265);  // 5.3 s
  EXPECT_FALSE(on("NewLoadingPanel"));
  frames(2);
  EXPECT_TRUE(on("NewLoadingPanel"));
  EXPECT_FALSE(d->lifter2lugage->activeSelf());
  EXPECT_TRUE(d->DriveCanvas->activeSelf());
  frames(6);
  EXPECT_TRUE(on("CarDrivingWinPanel"));
  EXPECT_EQ(prefs().getInt("CoinNo"), 200);
  EXPECT_EQ(prefs().getInt("UnlockLevel3"), 1);
  EXPECT_TRUE(carHeld());  // after a delivery the car stays held
}

TEST_F(CargoRunsTest, LevelTwosDeliveryPaysOnceAtArrivalThoughThreeSequencesEndIt) {
  prefs().setInt("CoinNo", 0);
  d->onTriggerEnter(marker("cardlevel2task2"));
  EXPECT_TRUE(on("NewLoadingPanel"));
  frames(6);
  EXPECT_TRUE(on("CarDrivingWinPanel"));
  EXPECT_EQ(prefs().getInt("CoinNo"), 200);
  game().at("NewLoadingPanel").setActive(false);
  frames(300);  // past 5.31 s: the other two closing sequences have run
  EXPECT_EQ(prefs().getInt("CoinNo"), 200);
  EXPECT_FALSE(on("NewLoadingPanel"));
  EXPECT_FALSE(d->Lifter2->activeSelf());
  EXPECT_TRUE(d->DriveCanvas->activeSelf());
  EXPECT_FALSE(d->CargoCamlvl2task2->activeSelf());
}

TEST_F(CargoRunsTest, TheEndMarkerShowsTheWinPanelOnceWithoutReward) {
  prefs().setInt("CoinNo", 0);
  engine::Object& end = marker("Task3CarDrivng");
  d->onTriggerEnter(end);
  EXPECT_FALSE(end.getComponent<engine::TriggerVolume>()->enabled());
  frames(24);
  EXPECT_FALSE(on("CarDrivingWinPanel"));
  frames(2);
  EXPECT_TRUE(on("CarDrivingWinPanel"));
  EXPECT_FALSE(on("NewLoadingPanel"));
  EXPECT_EQ(prefs().getInt("CoinNo"), 0);
  EXPECT_FALSE(prefs().hasKey("UnlockLevel3"));
}

}  // namespace
}  // namespace stopline::test
