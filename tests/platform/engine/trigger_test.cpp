// Trigger entries: a vehicle drives into a marker. The entry is dispatched after the physics
// phase, to the marker's scripts and to the scripts of the entering collider and its ancestors.
#include <algorithm>
#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Engine;
using engine::Object;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Bus (root, script) / Body (collider, script), and Stop, a marker with a trigger volume and a
// script; Road holds them, with a script of its own that hears nothing.
class TriggerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    road = &make("Road");
    record(*road);
    bus = &make("Bus", *road);
    record(*bus);
    body = &make("Body", *bus);
    record(*body);
    stop = &make("Stop", *road);
    volume = &stop->addComponent<engine::TriggerVolume>();
    stopScript = &record(*stop);
    enter(*road);
    frame();
    journal.take();
  }

  Object* road = nullptr;
  Object* bus = nullptr;
  Object* body = nullptr;
  Object* stop = nullptr;
  engine::TriggerVolume* volume = nullptr;
  Recorder* stopScript = nullptr;
};

TEST_F(TriggerTest, TheMarkerAndTheVehicleWithItsAncestorsHearTheEntryAfterPhysics) {
  eng().addSystem(Engine::Phase::Physics, [this](Engine& e) {
    journal.add("physics step");
    if (e.time().frameCount == 2) e.raiseTriggerEntry(*body, *stop);
  });
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("physics step", "Stop.trigger(Body)", "Body.trigger(Stop)",
                                          "Bus.trigger(Stop)", "Road.trigger(Stop)",  //
                                          "Road.frame", "Bus.frame", "Body.frame", "Stop.frame",  //
                                          "Road.gui", "Bus.gui", "Body.gui", "Stop.gui"));
}

TEST_F(TriggerTest, AnEntryRaisedDuringAFrameIsDispatchedInTheNextFrame) {
  stopScript->onFrameDo = [this] {
    eng().raiseTriggerEntry(*body, *stop);
    stopScript->onFrameDo = nullptr;
  };
  frame();
  EXPECT_THAT(journal.take(), ::testing::Not(::testing::Contains("Stop.trigger(Body)")));
  frame();
  EXPECT_THAT(journal.take(), ::testing::Contains("Stop.trigger(Body)"));
}

enum class Silence { VolumeDisabled, MarkerOff, VehicleOff };

class SilencedTriggerTest : public TriggerTest, public ::testing::WithParamInterface<Silence> {};

TEST_P(SilencedTriggerTest, NobodyHearsAnEntryThatCannotHappen) {
  eng().raiseTriggerEntry(*body, *stop);
  switch (GetParam()) {
    case Silence::VolumeDisabled: volume->setEnabled(false); break;
    case Silence::MarkerOff: stop->setActive(false); break;
    case Silence::VehicleOff: bus->setActive(false); break;
  }
  journal.take();
  frame();
  for (const auto& entry : journal.entries()) EXPECT_EQ(entry.find("trigger"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(Cases, SilencedTriggerTest,
                         ::testing::Values(Silence::VolumeDisabled, Silence::MarkerOff, Silence::VehicleOff),
                         [](const auto& info) {
                           switch (info.param) {
                             case Silence::VolumeDisabled: return "VolumeDisabled";
                             case Silence::MarkerOff: return "MarkerOff";
                             case Silence::VehicleOff: return "VehicleOff";
                           }
                           return "?";
                         });

TEST_F(TriggerTest, AnEntryWhoseMarkerWasDestroyedMeanwhileIsDropped) {
  // Raised during the every-frame phase, in the frame that also destroys the marker: by the
  // time it is dispatched the marker is gone.
  stopScript->onFrameDo = [this] {
    eng().raiseTriggerEntry(*body, *stop);
    eng().destroy(*stop);
  };
  frame();
  journal.take();
  frame();
  for (const auto& entry : journal.entries()) EXPECT_EQ(entry.find("trigger"), std::string::npos) << entry;
}

TEST_F(TriggerTest, AMarkerThatSwitchesItsVolumeOffHearsOnlyTheFirstOfTwoEntries) {
  // Two contacts in one step (front and rear axle): the step that must run once disables the
  // volume, so the second entry is not dispatched.
  stopScript->onTriggerDo = [this](Object&) { volume->setEnabled(false); };
  eng().raiseTriggerEntry(*body, *stop);
  eng().raiseTriggerEntry(*body, *stop);
  frame();
  auto entries = journal.take();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Stop.trigger(Body)"), 1);
  // The vehicle's side of the first entry still runs.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Body.trigger(Stop)"), 1);
}

TEST_F(TriggerTest, AScriptDeactivatedByAnEarlierTriggerHandlerHearsNothing) {
  // The marker's handler parks the bus out of sight: the bus's scripts are deactivated before
  // their turn comes.
  stopScript->onTriggerDo = [this](Object&) { bus->setActive(false); };
  eng().raiseTriggerEntry(*body, *stop);
  frame();
  auto entries = journal.take();
  EXPECT_THAT(std::vector<std::string>(entries.begin(), entries.begin() + 3),
              ElementsAre("Stop.trigger(Body)", "Body.deactivate", "Bus.deactivate"));
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Body.trigger(Stop)"), 0);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Bus.trigger(Stop)"), 0);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Road.trigger(Stop)"), 1);
}

TEST_F(TriggerTest, ADisabledScriptHearsNothingWhileTheOthersOnItsObjectDo) {
  Recorder& second = record(*stop, "StopCounter");
  journal.take();
  stopScript->setEnabled(false);
  journal.take();
  eng().raiseTriggerEntry(*body, *stop);
  frame();
  auto entries = journal.take();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Stop.trigger(Body)"), 0);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "StopCounter.trigger(Body)"), 1);
  (void)second;
}

TEST_F(TriggerTest, AnObjectWithoutAVolumeTakesARaisedContact) {
  // Tests (and the scenario runner) raise contacts on plain objects.
  Object& plain = make("Plain");
  record(plain);
  enter(plain);
  journal.take();
  eng().raiseTriggerEntry(*body, plain);
  frame();
  EXPECT_THAT(journal.take(), ::testing::IsSupersetOf({"Plain.trigger(Body)", "Body.trigger(Plain)"}));
}

}  // namespace
}  // namespace stopline::test
