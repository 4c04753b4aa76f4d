// The police mission's two scripts: the stop's cut-scene and its 15.1 s, the hand-over to the
// prison van and its OK button, the prison doors holding the van, the win's ending and reward.
#include <string>

#include "game/game_fixture.h"
#include "missions/police_dala_handler.h"
#include "missions/police_truck_triggers_handler.h"
#include "platform/engine/animation.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::test {
namespace {

using ::testing::Contains;

// Fixture for both police scripts in one scene: car 4 makes the stop and car 5 is the van that
// takes over. Tests hand markers straight to a script and count frames of 0.02 s.
class PoliceTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Level 1 of car driving is the one played; the win tests compare this key with the unlock
    // key.
    prefs().setInt("nextbutton", 1);
    prefs().setInt("levelType", 3);
    choose(modeChoices(UIManager::BusModes::CarDrivingLvls, UIManager::VehicleSelection::Taxi));
    eng().setSceneList({{"GameScene", {}, [this](engine::Engine& e) {
                           build(e);
                           van = &game().cars[5]->addComponent<vehicle::VehicleController>();
                           // The van starts without control, so the OK button can be seen to give
                           // it.
                           van->canControl = false;
                           engine::Object& first = e.createObject("FirstHalf");
                           stop = &first.addComponent<PoliceDalaHandler>();
                           engine::Object& second = e.createObject("SecondHalf");
                           prison = &second.addComponent<PoliceTruckTriggersHandler>();
                           // Hides the fixture's own make inside this builder. It creates the
                           // object, off unless told otherwise, and stores it in the script's
                           // reference.
                           auto make = [&](const char* name, engine::ObjectRef& ref, bool active = false) {
                             engine::Object& o = e.createObject(name);
                             o.setActive(active);
                             ref = o;
                           };
                           make("FightCam", stop->FightCam);
                           make("PoliceMan", stop->PoliceMan);
                           make("PoliceManIdle", stop->PoliceManIdle);
                           make("PoliceTruck", stop->PoliceTruck);
                           // The parked copy hangs under the moved fight group: it still lands where car 4 stood.
                           engine::Object& fight = e.createObject("Fight");
                           // With this offset a position written as local would put the copy at
                           // (93, 0, 0) instead of (30, 0, 40), so the check tells world from
                           // local.
                           fight.localPosition = {63, 0, -40};
                           stop->WesePoliceDala = e.createObject("WesePoliceDala", &fight);
                           make("FadeScreen", stop->FadeScreen);
                           // On from the start, like the touch controls below, because the tests
                           // expect the scripts to switch them off.
                           make("FightingGuys", stop->FightingGuys, true);
                           make("SecondLevelObjectivePanel", stop->SecondLevelObjectivePanel);
                           make("TouchControlButtons", stop->TouchControlButtons, true);
                           // Both scripts refer to the same controls object, so what one hides is
                           // hidden for the other.
                           prison->TouchControlButtons = stop->TouchControlButtons;
                           make("WinPoonel", prison->WinPoonel);
                           make("andeengCimara", prison->andeengCimara);
                           make("NawaPadeFinal", prison->NawaPadeFinal);
                           make("Prisoners", prison->JailkAndarWalyGhundayJoChalKJailKiTaraJaynGyUnkaParentObject);
                         }}});
    eng().setWaitForLoads(true);
    eng().loadFirstScene(0);
    frame();
  }
  engine::Object& marker(const char* tag) {
    engine::Object& m = make(std::string("Marker ") + tag);
    m.setTag(tag);
    enter(m);
    return m;
  }
  using GameTest::on;
  // Takes a script's reference, and asks about the whole hierarchy, so an object under a
  // switched-off parent counts as off. Without the using line above, this overload would hide the
  // one that takes a name.
  bool on(engine::ObjectRef& r) { return r->activeInHierarchy(); }
  bool kinematic(int car) { return game().cars[static_cast<std::size_t>(car)]->getComponent<engine::RigidBody>()->isKinematic; }

  PoliceDalaHandler* stop = nullptr;
  PoliceTruckTriggersHandler* prison = nullptr;
  vehicle::VehicleController* van = nullptr;
};

// The frame in question has already run in SetUp, so the test just looks at the result.
TEST_F(PoliceTest, TheFirstFrameHidesTheControlsAndTheFollowCamera) {
  EXPECT_FALSE(on(stop->TouchControlButtons));
  EXPECT_FALSE(game().at("CarCam").activeSelf());
  EXPECT_THAT(errors(), Contains("aya k ni phr"));
  EXPECT_THAT(errors(), Contains("TouchControlButtons (scene object)"));
}

TEST_F(PoliceTest, TheStopPlaysTheFightAndHandsOverToTheVanFifteenPointOneSecondsLater) {
  // A known place for car 4, which the parked copy is compared with at the end.
  game().cars[4]->setPosition({30, 0, 40});
  engine::Object& m = marker("PoliceStop");
  stop->onTriggerEnter(m);
  EXPECT_FALSE(m.activeSelf());
  EXPECT_TRUE(on(stop->FadeScreen));
  EXPECT_TRUE(kinematic(4));
  // Frames add up from the stop: 31 here, then 81 (1.62 s), 331 (6.62 s), 356 (7.12 s) and 706
  // (14.12 s). Each check sits a little after the step it looks for.
  frames(31);  // 0.62 s
  EXPECT_TRUE(on(stop->FightCam));
  EXPECT_TRUE(on(stop->PoliceMan));
  frames(50);
  EXPECT_FALSE(on(stop->FadeScreen));
  frames(250);  // 6.62 s
  EXPECT_TRUE(on(stop->FadeScreen));
  frames(25);
  EXPECT_TRUE(on(stop->PoliceManIdle));
  EXPECT_FALSE(on(stop->PoliceMan));
  frames(350);  // 14.12 s
  EXPECT_FALSE(on(stop->FadeScreen));
  EXPECT_FALSE(on(stop->SecondLevelObjectivePanel));
  // 754 frames are 15.08 s and the two after them make 15.12 s, so the hand-over at 15.1 s, frame
  // 755, falls between the two checks.
  frames(48);  // 15.08 s
  EXPECT_FALSE(on(stop->SecondLevelObjectivePanel));
  frames(2);
  EXPECT_TRUE(on(stop->SecondLevelObjectivePanel));
  // Car 4 goes, the parked copy stands in its place, and the camera now follows the van.
  EXPECT_FALSE(game().cars[4]->activeSelf());
  EXPECT_TRUE(game().cars[5]->activeSelf());
  EXPECT_NEAR((stop->WesePoliceDala->position() - engine::Vec3{30, 0, 40}).length(), 0, 1e-4);
  auto& follow = *game().at("CarCam").getComponent<vehicle::FollowCamera>();
  EXPECT_TRUE(game().at("CarCam").activeSelf());
  EXPECT_EQ(follow.target.get(), van);
  EXPECT_FLOAT_EQ(follow.distance, 7);
  EXPECT_FALSE(on(stop->FightingGuys));

  // The hand-over leaves the van without control until the panel is confirmed; the button closes
  // it, brings the controls back and lets the van drive.
  stop->SeconfLevelKyLiyeObjectivePanelKaOkButton();
  EXPECT_FALSE(on(stop->SecondLevelObjectivePanel));
  EXPECT_TRUE(on(stop->TouchControlButtons));
  EXPECT_TRUE(van->canControl);
}

TEST_F(PoliceTest, AnyOtherTagChangesNothing) {
  stop->onTriggerEnter(marker("Untagged"));
  // A tag that means something to the other script must do nothing here either.
  prison->onTriggerEnter(marker("PoliceStop"));
  // Two seconds of frames, so that a delayed step started by mistake has time to show.
  frames(100);
  EXPECT_FALSE(on(stop->FadeScreen));
  EXPECT_FALSE(kinematic(4));
  EXPECT_FALSE(kinematic(5));
}

TEST_F(PoliceTest, ThePrisonDoorsHoldTheVanTwoSecondsWhileTheyOpenFromTheStart) {
  engine::Object& doors = make("Doors");
  auto& anim = doors.addComponent<engine::AnimationController>();
  // The marker is a child of the object that carries the animation. The scene gives the script no
  // reference to the doors, so it has to reach them from the marker it was handed.
  engine::Object& m = make("DoorMarker", doors);
  m.setTag("PrisonDoors");
  enter(doors);
  anim.setEnabled(true);
  prison->onTriggerEnter(m);
  EXPECT_FALSE(m.activeSelf());
  EXPECT_TRUE(kinematic(5));
  // 51 frames are 1.02 s, halfway through the hold; 50 more make 2.02 s, just past its end.
  frames(51);
  EXPECT_TRUE(anim.enabled());
  EXPECT_TRUE(kinematic(5));
  frames(50);
  EXPECT_FALSE(kinematic(5));
}

// The unlock key equals the level played, 1, so the win moves both to 2 and pays 200 coins.
TEST_F(PoliceTest, TheWinShowsTheEndingThenTheBreakAndTheWinPanelAndAdvancesBothKeys) {
  prefs().setInt("UnlockLevel3", 1);
  prefs().setInt("CoinNo", 0);
  engine::Object& m = marker("PoliceWin");
  prison->onTriggerEnter(m);
  EXPECT_TRUE(kinematic(5));
  EXPECT_TRUE(on(prison->andeengCimara));
  EXPECT_TRUE(on(prison->JailkAndarWalyGhundayJoChalKJailKiTaraJaynGyUnkaParentObject));
  EXPECT_FALSE(game().at("CarCam").activeSelf());
  // The ending gives way after 6 s (301 frames are 6.02 s), the loading panel is up by 7.52 s, and
  // the win panel by 11.02 s.
  frames(301);
  EXPECT_TRUE(on(prison->NawaPadeFinal));
  EXPECT_THAT(errors(), Contains("gfdgdfgf"));
  frames(75);
  EXPECT_TRUE(GameTest::on("NewLoadingPanel"));
  EXPECT_FALSE(on(prison->WinPoonel));
  frames(175);  // 11 s
  EXPECT_TRUE(on(prison->WinPoonel));
  EXPECT_FALSE(on(prison->NawaPadeFinal));
  EXPECT_EQ(prefs().getInt("UnlockLevel3"), 2);
  EXPECT_EQ(prefs().getInt("nextbutton"), 2);
  EXPECT_EQ(prefs().getInt("CoinNo"), 200);
}

// Level 1 is played with 4 already unlocked, so neither key may move.
TEST_F(PoliceTest, AWinBelowTheHighestLevelPaysTheCoinsOnly) {
  prefs().setInt("UnlockLevel3", 4);
  prefs().setInt("CoinNo", 0);
  prison->onTriggerEnter(marker("PoliceWin"));
  // 560 frames are 11.2 s, past the 11 s at which the reward is paid.
  frames(560);
  EXPECT_EQ(prefs().getInt("UnlockLevel3"), 4);
  EXPECT_EQ(prefs().getInt("nextbutton"), 1);
  EXPECT_EQ(prefs().getInt("CoinNo"), 200);
}

}  // namespace
}  // namespace stopline::test
