// A parking level's play area: the player's vehicle that leaves it is put back on the level's
// start, facing along it, with one line on the hint; inside it nothing happens.
#include "game/play_area.h"

#include "game/hud_panels.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

class PlayAreaTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Object& root = make("Scene");
    engine::Object& player = make("Player", root);
    car = &make("Car", player);
    car->addComponent<vehicle::VehicleController>();
    engine::Object& hintObject = make("Hint", root);
    hint = &hintObject.addComponent<StartHint>();
    hint->text = &make("Line", hintObject).addComponent<engine::Text>();
    hint->seconds = 5;
    hintObject.setActive(false);
    start = &make("Start", root);
    start->setPosition({10, 0, 20});
    start->setRotation(engine::Quat::fromEuler({0, 90, 0}));
    area = &make("Area", root).addComponent<PlayArea>();
    area->centre = {10, 0, 40};
    area->size = {40, 20, 60};  // x -10..30, z 10..70
    area->start = *start;
    area->vehicles = player;
    area->hint = hintObject;
    car->setPosition({12, 0, 25});
    enter(root);
  }
  engine::Object* car = nullptr;
  engine::Object* start = nullptr;
  StartHint* hint = nullptr;
  PlayArea* area = nullptr;
};

TEST_F(PlayAreaTest, InsideTheBoxNothingHappens) {
  // The corners of the box still count as inside, and so does any height.
  for (engine::Vec3 p : {engine::Vec3{12, 0, 25}, engine::Vec3{-10, 0, 10}, engine::Vec3{30, 50, 70}}) {
    car->setPosition(p);
    frames(3);
    EXPECT_FLOAT_EQ(car->position().x, p.x);
    EXPECT_FLOAT_EQ(car->position().z, p.z);
  }
  EXPECT_EQ(area->returns(), 0);
  EXPECT_FALSE(hint->object().activeSelf());
}

TEST_F(PlayAreaTest, LeavingTheBoxPutsTheVehicleBackOnTheStartWithOneLine) {
  for (engine::Vec3 out : {engine::Vec3{31, 0, 40}, engine::Vec3{10, 0, 9}, engine::Vec3{-200, 0, 500}}) {
    const int before = area->returns();
    frame();
    car->setPosition(out);
    car->setRotation(engine::Quat::fromEuler({0, -45, 0}));
    frames(3);  // put back once: back inside, it stays
    EXPECT_EQ(area->returns(), before + 1);
    EXPECT_FLOAT_EQ(car->position().x, 10);
    EXPECT_FLOAT_EQ(car->position().z, 20);
    const engine::Vec3 facing = car->rotation().rotate({0, 0, 1});
    const engine::Vec3 along = start->rotation().rotate({0, 0, 1});
    EXPECT_NEAR(facing.x, along.x, 1e-4);
    EXPECT_NEAR(facing.z, along.z, 1e-4);
    EXPECT_TRUE(hint->object().activeSelf());
    EXPECT_EQ(hint->text->text, "Back to the car park: stay inside the parking area");
  }
}

}  // namespace
}  // namespace stopline::test
