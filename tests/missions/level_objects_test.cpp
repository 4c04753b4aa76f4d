// A level's own objects answer to the director's references they are named after: at the
// director's creation the first level in the hierarchy that has one gives it (a reference
// written on the director wins), and a level switched on later takes its names back. And the
// parking bay, laid out from its size.
#include <gtest/gtest.h>

#include "game/parking_bay.h"
#include "missions/game_levels_manager.h"
#include "platform/engine/physics.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

class LevelObjectsTest : public EngineTest {};

TEST_F(LevelObjectsTest, TheFirstLevelGivesTheNamesAndALevelSwitchedOnTakesItsOwnBack) {
  engine::Object& player = make("Player");
  auto& d = player.addComponent<GameLevelsManager>();
  engine::Object& written = make("Written");
  d.ObjectivePanel1 = written;
  engine::Object& levels = make("Levels");
  d.levelObjects = levels;
  engine::Object& route1 = make("Route1", levels);
  route1.setActive(false);
  route1.addComponent<LevelObjects>();
  engine::Object& stop1 = make("Stop1", route1);
  engine::Object& marker1 = make("Lvl3Location1", stop1);
  engine::Object& panel1 = make("ObjectivePanel1", route1);
  engine::Object& route6 = make("Route6", levels);  // a route added as data, following route 3
  route6.setActive(false);
  route6.addComponent<LevelObjects>();
  engine::Object& marker6 = make("Lvl3Location1", route6);
  for (auto* o : {&player, &written, &levels}) enter(*o);

  EXPECT_EQ(d.Lvl3Location1.get(), &marker1);  // deep in a level, switched off: found
  EXPECT_EQ(d.ObjectivePanel1.get(), &written);
  EXPECT_FALSE(d.Lvl3Location2);  // nothing of that name: stays unset
  route6.setActive(true);
  EXPECT_EQ(d.Lvl3Location1.get(), &marker6);
  route6.setActive(false);
  route1.setActive(true);
  EXPECT_EQ(d.Lvl3Location1.get(), &marker1);
  EXPECT_EQ(d.ObjectivePanel1.get(), &panel1);  // the level played takes every name it has
}

TEST_F(LevelObjectsTest, ABayLaysOutItsLinesConesAndEndFromItsSize) {
  engine::Object& root = make("Bay");
  auto& bay = root.addComponent<ParkingBay>();
  bay.size = {5, 3, 14};
  for (auto f : {&ParkingBay::area, &ParkingBay::highlight, &ParkingBay::end, &ParkingBay::coneLeft, &ParkingBay::coneRight, &ParkingBay::lineLeft,
                 &ParkingBay::lineRight, &ParkingBay::lineBack})
    bay.*f = make("Part", root);
  bay.end->addComponent<engine::TriggerVolume>();
  root.localPosition = {10, 0, 20};
  enter(root);
  auto near = [](engine::Vec3 a, engine::Vec3 b) { return (a - b).length() < 1e-4f; };
  EXPECT_TRUE(near(bay.coneLeft->position(), {7.5f, 0.45f, 12.3f}));
  EXPECT_TRUE(near(bay.coneRight->position(), {12.5f, 0.45f, 12.3f}));
  EXPECT_TRUE(near(bay.lineLeft->position(), {7.5f, 0.045f, 20}));
  EXPECT_TRUE(near(bay.lineBack->position(), {10, 0.045f, 27}));
  EXPECT_TRUE(near(bay.lineLeft->localScale, {0.15f, 0.01f, 14}));
  EXPECT_TRUE(near(bay.highlight->localScale, {4.7f, 0.02f, 14}));
  // The end: across the back, a fourteenth of the bay deep, as high as the size says.
  EXPECT_TRUE(near(bay.end->position(), {10, 1.5f, 26}));
  EXPECT_TRUE(near(bay.end->getComponent<engine::TriggerVolume>()->size, {1.5f, 3, 1}));
}

// A parallel bay lies along the kerb on its right: open on its left, its left line across its
// front end, its cones on the kerb at its two ends, its end a strip beside the kerb in its middle.
TEST_F(LevelObjectsTest, AParallelBayIsOpenOnItsLeftWithItsConesOnTheKerbAndItsEndBesideIt) {
  engine::Object& root = make("Bay");
  auto& bay = root.addComponent<ParkingBay>();
  bay.size = {2.8f, 1.8f, 10};
  bay.parallel = true;
  for (auto f : {&ParkingBay::area, &ParkingBay::highlight, &ParkingBay::end, &ParkingBay::coneLeft, &ParkingBay::coneRight, &ParkingBay::lineLeft,
                 &ParkingBay::lineRight, &ParkingBay::lineBack})
    bay.*f = make("Part", root);
  bay.end->addComponent<engine::TriggerVolume>();
  enter(root);
  auto near = [](engine::Vec3 a, engine::Vec3 b) { return (a - b).length() < 1e-4f; };
  EXPECT_TRUE(near(bay.lineRight->position(), {1.4f, 0.045f, 0}));
  EXPECT_TRUE(near(bay.lineRight->localScale, {0.15f, 0.01f, 10}));
  EXPECT_TRUE(near(bay.lineLeft->position(), {0, 0.045f, -5}));
  EXPECT_TRUE(near(bay.lineLeft->localScale, {2.95f, 0.01f, 0.15f}));
  EXPECT_TRUE(near(bay.lineBack->position(), {0, 0.045f, 5}));
  EXPECT_TRUE(near(bay.coneLeft->position(), {2.2f, 0.45f, -5}));
  EXPECT_TRUE(near(bay.coneRight->position(), {2.2f, 0.45f, 5}));
  EXPECT_TRUE(near(bay.end->position(), {0.3f, 0.9f, 0}));
  EXPECT_TRUE(near(bay.end->getComponent<engine::TriggerVolume>()->size, {0.4f, 1.8f, 3}));
}

}  // namespace
}  // namespace stopline::test
