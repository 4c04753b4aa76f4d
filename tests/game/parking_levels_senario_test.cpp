// The parking triggers carried by the vehicle: the objective holds the car, each obstacle costs
// one life once, the end shows the win panel, and the bus objective's OK button.
#include "game/parking_levels_senario.h"

#include <string>

#include "core/global_script.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

// Calls the trigger handler directly with tagged markers, so no physics step is needed to make a
// vehicle touch anything.
class ParkingLevelsSenarioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GlobalScript::reset();
    engine::Object& root = make("Vehicles");
    senario = &root.addComponent<ParkingLevelsSenario>();
    // A car's place in this list is the index that Selected_Taxi and Selected_Bus refer to.
    for (int i = 0; i < 3; ++i) {
      engine::Object& car = make("Car" + std::to_string(i), root);
      car.addComponent<engine::RigidBody>();
      senario->Cars.push_back(car);
    }
    // Pairs each panel reference with the short object name that on() looks up under "Vehicles/".
    // All four start hidden, so a panel found showing was switched on by the script or by the test
    // itself.
    for (auto [name, ref] : {std::pair{"Objective", &senario->ParkingObjectivePanel}, {"Win", &senario->winpanelcarparking},
                             {"Area", &senario->BusParkingarea}, {"BusObjective", &senario->BusParkingObjectivePanel}}) {
      engine::Object& o = make(name, root);
      o.setActive(false);
      *ref = o;
    }
    enter(root);
  }
  // The selections are static and would otherwise carry over into the next test.
  void TearDown() override { GlobalScript::reset(); }
  // Leaving out the renderer gives an obstacle that cannot be coloured, for the failure test at
  // the end.
  engine::Object& marker(const char* tag, bool withRenderer = true) {
    engine::Object& m = make(std::string("Marker ") + tag);
    m.setTag(tag);
    if (withRenderer) m.addComponent<engine::MeshRenderer>();
    enter(m);
    return m;
  }
  bool on(const char* name) { return eng().findByPath(std::string("Vehicles/") + name)->activeSelf(); }
  engine::RigidBody& body(int i) { return *senario->Cars[i]->getComponent<engine::RigidBody>(); }
  ParkingLevelsSenario* senario = nullptr;
};

TEST_F(ParkingLevelsSenarioTest, ObjectiveHoldsTheSelectedCarAndSwitchesItsMarkerOff) {
  GlobalScript::Selected_Taxi = 2;
  engine::Object& m = marker("ParkingAreaOn");
  senario->onTriggerEnter(m);
  EXPECT_TRUE(on("Objective"));
  EXPECT_TRUE(body(2).isKinematic);
  EXPECT_FALSE(body(0).isKinematic);
  EXPECT_FALSE(m.activeSelf());
}

TEST_F(ParkingLevelsSenarioTest, EachObstacleCostsOneLifeOnceAndTurnsRedEvenBelowZero) {
  eng().prefs().setInt("lifeline", 1);
  engine::Object& a = marker("ParkingCollision");
  engine::Object& b = marker("ParkingCollision");
  senario->onTriggerEnter(a);
  // The first touch changed the tag to "Untagged", so this second one matches no case: the counter
  // goes from 1 to 0 and stays there.
  senario->onTriggerEnter(a);
  EXPECT_EQ(eng().prefs().getInt("lifeline"), 0);
  EXPECT_EQ(a.tag(), "Untagged");
  EXPECT_EQ(a.getComponent<engine::MeshRenderer>()->material()->color, (engine::Colour{1, 0, 0, 1}));
  senario->onTriggerEnter(b);
  // The counter is not held at zero, and running out of lives does not open the win panel.
  EXPECT_EQ(eng().prefs().getInt("lifeline"), -1);
  EXPECT_FALSE(on("Win"));
}

TEST_F(ParkingLevelsSenarioTest, EndCargoAndTheBusObjectivesOkButton) {
  senario->onTriggerEnter(marker("carparkinglevelend"));
  EXPECT_TRUE(on("Win"));
  engine::Object& cargo = marker("cargopicklugageoff");
  senario->onTriggerEnter(cargo);
  EXPECT_FALSE(cargo.activeSelf());

  GlobalScript::Selected_Bus = 1;
  // Holds the vehicle by hand, so that its release below can only come from OkayButtonBus(). The
  // selected bus is found in the same Cars list as the taxis.
  body(1).isKinematic = true;
  eng().findByPath("Vehicles/BusObjective")->setActive(true);
  senario->OkayButtonBus();
  EXPECT_FALSE(body(1).isKinematic);
  EXPECT_TRUE(on("Area"));
  EXPECT_FALSE(on("BusObjective"));
}

TEST_F(ParkingLevelsSenarioTest, AnObstacleWithoutARendererStopsThatStepWithOneErrorLine) {
  eng().prefs().setInt("lifeline", 3);
  engine::Object& bare = marker("ParkingCollision", false);
  // The guard turns the failure inside the trigger into an error line, so the test can go on and
  // count it.
  eng().guard(senario, "trigger", [&] { senario->onTriggerEnter(bare); });
  EXPECT_EQ(errors().size(), 1u);
  // The life is still there because the step stops at the missing renderer before the counter is
  // written.
  EXPECT_EQ(eng().prefs().getInt("lifeline"), 3);
}

}  // namespace
}  // namespace stopline::test
