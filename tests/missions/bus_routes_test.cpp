// The bus routes' steps of the mission director: a stop holds the bus on its spot with the
// door open and the stop camera on, and gives everything back 4 s of real time later; the
// route markers' switches; the level's end.
#include <string>

#include "missions/director_fixture.h"

namespace stopline::test {
namespace {

using BusModes = UIManager::BusModes;
using Vehicle = UIManager::VehicleSelection;

// Keeps the fixture's default mode, bus driving with bus 1 selected, which is the bus that held()
// watches.
class BusRoutesTest : public DirectorTest {};

TEST_F(BusRoutesTest, APickUpHoldsTheBusOnItsSpotAndGivesItBackFourRealSecondsLater) {
  // The fixture starts these objects switched off, so they are turned on here; otherwise the later
  // checks that the stop switches them off would prove nothing.
  d->Lvl1Location1->setActive(true);
  d->idlecharclevl2bus->setActive(true);
  engine::Object& stop = marker("busdlevel1task1");
  d->onTriggerEnter(stop);
  // The position of the spot the fixture places under Lvl1Location1; the bus is moved onto it at
  // once.
  EXPECT_NEAR((game().buses[1]->position() - engine::Vec3{12, 0, 30}).length(), 0, 1e-4);
  EXPECT_TRUE(held());
  EXPECT_TRUE(doorOpen());
  EXPECT_FALSE(stop.activeSelf());
  EXPECT_FALSE(d->idlecharclevl2bus->activeSelf());
  EXPECT_TRUE(d->pickLevel2Bus->activeSelf());
  EXPECT_TRUE(d->CameraBusLevel1->activeSelf());
  EXPECT_FALSE(d->DriveCanvas->activeSelf());
  EXPECT_FALSE(d->DriveCamera->activeSelf());
  eng().time().timeScale = 0;  // real time: a paused game still closes the stop
  // A frame is 0.02 s, so 199 frames make 3.98 s and the next two reach 4.02 s, either side of the
  // 4 s hold.
  frames(199);
  EXPECT_TRUE(held());
  frames(2);
  EXPECT_FALSE(held());
  EXPECT_TRUE(d->DriveCanvas->activeSelf());
  EXPECT_TRUE(d->DriveCamera->activeSelf());
  EXPECT_TRUE(d->ObjectivePanel2->activeSelf());
  EXPECT_FALSE(d->pickLevel2Bus->activeSelf());
  EXPECT_FALSE(d->Lvl1Location1->activeSelf());
  EXPECT_TRUE(d->Lvl1Location2->activeSelf());
  EXPECT_TRUE(d->CameraBusLevel1->activeSelf());  // no step switches it off
  EXPECT_TRUE(doorOpen());
  // 264 frames in all, or 5.28 s. Game time still stands at zero scale, so the door closes by real
  // time too.
  frames(63);  // past 5.25 s
  EXPECT_FALSE(doorOpen());
}

TEST_F(BusRoutesTest, ADropOffShowsTheThirdObjectiveAndLevelFoursSecondStopEndsOnTheSecond) {
  d->onTriggerEnter(marker("busdlevel1task2"));
  EXPECT_TRUE(d->droplevel1bus->activeSelf());
  frames(201);
  EXPECT_TRUE(d->ObjectivePanel3->activeSelf());
  EXPECT_FALSE(d->droplevel1bus->activeSelf());
  EXPECT_TRUE(d->Drop3Level1Bus->activeSelf());
  EXPECT_FALSE(held());
  // Closed by hand so that the check after the second stop can tell whether that stop opens the
  // third panel again.
  d->CloseObjectivePanel();
  EXPECT_FALSE(d->ObjectivePanel3->activeSelf());

  d->onTriggerEnter(marker("busdlevel4task2"));
  EXPECT_TRUE(d->Lvl4Task4->activeSelf());
  frames(201);
  EXPECT_TRUE(d->ObjectivePanel2->activeSelf());
  EXPECT_FALSE(d->ObjectivePanel3->activeSelf());
  EXPECT_TRUE(d->Cambuslevel4task2->activeSelf());  // the pick-up sequence leaves it on
  EXPECT_TRUE(d->DropLevel4Bus->activeSelf());
}

TEST_F(BusRoutesTest, TheRouteMarkersSwitchAndTheEndFreezesTheBusAndPaysAfterATenthOfASecond) {
  d->Lvl2Location1->setActive(true);
  d->Lvl5Task1->setActive(true);
  engine::Object& t1 = marker("Task1");
  d->onTriggerEnter(t1);
  // One marker advances several routes together: level 2's locations, level 5's tasks and a car
  // driving task all switch on the same trigger.
  EXPECT_FALSE(d->Lvl2Location1->activeSelf());
  EXPECT_TRUE(d->Lvl2Location2->activeSelf());
  EXPECT_TRUE(d->Lvl5Task2->activeSelf());
  EXPECT_TRUE(d->CarDrivingLvl4Task2->activeSelf());
  // Unlike a stop's marker, a route marker stays active after it is reached.
  EXPECT_TRUE(t1.activeSelf());
  d->onTriggerEnter(marker("Task2"));
  EXPECT_TRUE(d->Lvl2Location3->activeSelf());
  EXPECT_TRUE(d->Lvl5Task3->activeSelf());
  EXPECT_FALSE(d->Lvl5Task2->activeSelf());

  // Starting from zero makes the 200 found at the end the reward alone.
  prefs().setInt("CoinNo", 0);
  engine::Object& end = marker("Task3");
  d->onTriggerEnter(end);
  EXPECT_TRUE(held());
  EXPECT_TRUE(d->FininshCam->activeSelf());
  EXPECT_FALSE(d->DriveCamera->activeSelf());
  EXPECT_TRUE(d->Lvl5Task3->activeSelf());
  // Only the trigger volume is turned off, which keeps the end from being set off again.
  EXPECT_FALSE(end.getComponent<engine::TriggerVolume>()->enabled());
  EXPECT_TRUE(on("NewLoadingPanel"));
  // Four frames are 0.08 s and two more make 0.12 s, so the win panel has to appear around the 0.1
  // s mark.
  frames(4);
  EXPECT_FALSE(on("BusDrivingWinPanel"));
  frames(2);
  EXPECT_TRUE(on("BusDrivingWinPanel"));
  EXPECT_EQ(prefs().getInt("CoinNo"), 200);
  EXPECT_EQ(prefs().getInt("UnlockLevel1"), 1);
}

TEST_F(BusRoutesTest, TheObjectiveMarkerAndTheLastLevelMarker) {
  engine::Object& m = marker("ObjectivePanel");
  d->onTriggerEnter(m);
  EXPECT_TRUE(d->ObjectivePanel1->activeSelf());
  // The objective marker switches itself off when reached, while the last level's marker further
  // down stays on.
  EXPECT_FALSE(m.activeSelf());
  engine::Object& last = marker("LastLevel");
  d->onTriggerEnter(last);
  EXPECT_TRUE(d->LastWinPanel->activeSelf());
  EXPECT_TRUE(last.activeSelf());
  d->Lvl3Location3->setActive(true);
  d->onTriggerEnter(marker("LevelEnd"));
  EXPECT_FALSE(d->Lvl3Location3->activeSelf());
}

TEST_F(BusRoutesTest, ASecondStopDuringTheFirstDoorSequenceHasTheFirstCloseTheDoorOnItsOwnTime) {
  d->onTriggerEnter(marker("busdlevel1task1"));
  // Chosen to fall between the two times of a stop: the bus is released at 4 s, but the door
  // closes only after about 5.25 s.
  frames(210);  // 4.2 s: the bus is free again, the door still open
  d->onTriggerEnter(marker("busdlevel1task2"));
  EXPECT_TRUE(doorOpen());
  // 265 frames since the first stop but only 1.1 s since the second. The door closes all the same,
  // so a new stop neither cancels nor postpones the closing already under way.
  frames(55);  // 5.3 s after the first stop
  EXPECT_FALSE(doorOpen());
}

}  // namespace
}  // namespace stopline::test
