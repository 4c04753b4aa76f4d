// The mission director's parking side: the start step, the tag dispatch of the parking tags,
// lives and losing, the end volumes, water, the confirm and replay buttons, the stop step and
// the level-complete reward's rule, in the game scene built in code.
#include "missions/game_levels_manager.h"

#include <climits>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "platform/engine/animation.h"
#include "platform/engine/object_switch.h"
#include "platform/engine/render.h"

namespace stopline::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using BusModes = UIManager::BusModes;
using Vehicle = UIManager::VehicleSelection;

// Fixture for the director's tests. The tests call the director's methods directly and step frames
// by hand, so a check falls on an exact frame. One frame is 0.02 s, so 100 frames are 2 s.
class GameLevelsManagerTest : public GameTest {
 protected:
  // The game scene with the director on the object above the vehicles.
  void start(BusModes mode, Vehicle vehicle) {
    // The choice of mode and vehicle is made before the load, so it is in place when the scene is
    // built.
    choose(modeChoices(mode, vehicle));
    // The order counts: loadFirstScene(2) takes the third entry, the game scene. The menu entry is
    // there for the home button to land in.
    eng().setSceneList({{"Splash", {}, [](engine::Engine& e) { e.createObject("Splash"); }},
                        {"MainMenu", {}, [](engine::Engine& e) { e.createObject("Menu"); }},
                        {"GameScene", {}, [this](engine::Engine& e) { buildWithDirector(e); }}});
    eng().setWaitForLoads(true);
    eng().loadFirstScene(2);
    frame();
  }
  // Runs whenever the GameScene entry is built and points d at the director it has just made, so a
  // director taken from an earlier load must not be kept.
  void buildWithDirector(engine::Engine& e) {
    build(e);
    Game& g = game();
    d = &g.root->addComponent<GameLevelsManager>();
    // Pushed in the fixture's own order, so Selected_Bus = 1 on the director means game().buses[1]
    // in a check. The cars follow the same rule.
    for (auto* b : g.buses) d->Buses.push_back(*b);
    for (auto* c : g.cars) d->Cars.push_back(*c);
    // Each pair holds a name and the address of the director's reference to fill. The first is
    // spelled std::pair because the list takes its element type from it; bare braces alone could
    // not be deduced.
    for (auto [name, ref] : {std::pair{"Parkingarea", &d->Parkingarea}, {"BusParkingarea", &d->BusParkingarea},
                             {"ParkingObjectivePanel", &d->ParkingObjectivePanel},
                             {"BusParkingObjectivePanel", &d->BusParkingObjectivePanel}, {"obstacle1idle", &d->obstacle1idle},
                             {"obstacle1move", &d->obstacle1move}, {"obstacle2idle", &d->obstacle2idle},
                             {"obstacle2move", &d->obstacle2move}, {"obstacle3idle", &d->obstacle3idle},
                             {"obstacle3move", &d->obstacle3move}, {"LosePanel", &d->LosePanel}}) {
      engine::Object& o = e.createObject(name);
      // The idle obstacles start on; the moving ones, the panels and the parking areas start off.
      // A check that something was switched therefore cannot pass on the starting state.
      o.setActive(std::string(name).find("idle") != std::string::npos);
      *ref = o;
      // Registered by name, so a test can ask on("LosePanel") without holding the object.
      g.objects[name] = &o;
    }
    d->winpanelcarparking = g.at("CarParkingWinPanel");
    d->winpanelBusParking = g.at("BusParkingWinPanel");
    d->WinpanelBusDriving = g.at("BusDrivingWinPanel");
    d->winpanelcardriving = g.at("CarDrivingWinPanel");
    engine::Object& door = e.createObject("Bus3Door");
    // Off at the start, so the stop test can see the bus stop switch it on.
    door.addComponent<engine::AnimationController>().setEnabled(false);
    d->Bus3Door = door;
  }
  // Makes an object the director can be handed as a trigger contact. The renderer is there by
  // default because an obstacle hit paints the marker's material, and the volume because an end
  // marker gets its volume disabled.
  engine::Object& marker(const std::string& tag, bool renderer = true) {
    engine::Object& m = make("Marker " + tag);
    m.setTag(tag);
    if (renderer) m.addComponent<engine::MeshRenderer>();
    m.addComponent<engine::TriggerVolume>();
    enter(m);
    return m;
  }
  // A vehicle counts as held while its body is kinematic, and as released once it is not.
  bool kinematic(engine::Object* o) { return o->getComponent<engine::RigidBody>()->isKinematic; }
  GameLevelsManager* d = nullptr;
};

// The stored lives start at 0, so the 3 read back must come from the start step.
TEST_F(GameLevelsManagerTest, StartStepGivesThreeLivesAndReleasesTheSelectedBusOnlyWhenABusIsDriven) {
  prefs().setInt("lifeline", 0);
  GlobalScript::Selected_Bus = 1;
  choose(modeChoices(BusModes::BusParkingLvl, Vehicle::Bus));
  // Builds its own scene list instead of calling start(), because the bodies have to be held
  // before the start step runs. It is the sole scene, hence index 0.
  eng().setSceneList({{"GameScene", {}, [this](engine::Engine& e) {
                         buildWithDirector(e);
                         for (auto* b : game().buses) b->getComponent<engine::RigidBody>()->isKinematic = true;
                         for (auto* c : game().cars) c->getComponent<engine::RigidBody>()->isKinematic = true;
                       }}});
  eng().loadFirstScene(0);
  frame();
  EXPECT_EQ(prefs().getInt("lifeline"), 3);
  EXPECT_FALSE(kinematic(game().buses[1]));
  EXPECT_TRUE(kinematic(game().buses[0]));
  EXPECT_TRUE(kinematic(game().cars[0]));  // cars are left as the scene set them
  EXPECT_EQ(GameLevelsManager::Instance.get(), d);
}

// The distance is knocked to 2 after the scene has started, so the 7 found later must have been
// written by the delayed set-up. 51 frames are 1.02 s, just past one second.
TEST_F(GameLevelsManagerTest, TheCameraSetUpPutsTheCarCameraBackAndLogsWhatItSet) {
  prefs().setInt("as", 1);
  start(BusModes::CarDrivingLvls, Vehicle::Taxi);
  auto& cam = *game().at("CarCam").getComponent<vehicle::FollowCamera>();
  cam.distance = 2;
  frames(51);
  EXPECT_FLOAT_EQ(cam.distance, 7);
  EXPECT_FLOAT_EQ(cam.height, 1.5f);
  EXPECT_FLOAT_EQ(cam.heightOffset, 0.8f);
  // The messages go to the error log, and each number is matched as a whole entry: 1.5 has to be
  // logged as "1.5", not "1.500000".
  EXPECT_THAT(errors(), Contains("asss"));
  EXPECT_THAT(errors(), Contains("7"));
  EXPECT_THAT(errors(), Contains("1.5"));
  EXPECT_THAT(errors(), Contains("0.8"));
}

TEST_F(GameLevelsManagerTest, ObjectiveHoldsTheVehicleOnceAndTheConfirmButtonsReleaseBothKinds) {
  struct Case {
    const char* tag;
    const char* panel;
    const char* area;
    // A pointer to the confirm method lets one body check both kinds of parking.
    void (GameLevelsManager::*ok)();
  };
  for (const Case& c : {Case{"ParkingAreaOn", "ParkingObjectivePanel", "Parkingarea", &GameLevelsManager::OkayButton},
                        Case{"busparkingareaon", "BusParkingObjectivePanel", "BusParkingarea", &GameLevelsManager::OkayButtonBus}}) {
    SCOPED_TRACE(c.tag);
    // Clears the first case's scene, so the second case builds its own vehicles, panels and
    // director.
    eng().reset();
    // The two selections differ on purpose: picking a car with the bus's index, or the other way
    // round, would hold the wrong vehicle and fail the checks below.
    GlobalScript::Selected_Bus = 2;
    GlobalScript::Selected_Taxi = 3;
    start(BusModes::CarParkingLvls, Vehicle::Taxi);
    engine::Object& m = marker(c.tag);
    d->onTriggerEnter(m);
    EXPECT_TRUE(on(c.panel));
    // The marker switches itself off, which is what makes the objective appear once.
    EXPECT_FALSE(m.activeSelf());
    const bool bus = std::string(c.tag) == "busparkingareaon";
    EXPECT_TRUE(kinematic(bus ? game().buses[2] : game().cars[3]));
    (d->*c.ok)();
    EXPECT_FALSE(on(c.panel));
    EXPECT_TRUE(on(c.area));
    // Both vehicles are checked after either button, whichever of the two was held.
    EXPECT_FALSE(kinematic(game().buses[2]));
    EXPECT_FALSE(kinematic(game().cars[3]));
  }
}

// Lives go 3, 2, 1, 0 over the first three markers, and the fourth takes them to -1. Each marker
// is a separate object because a marker that has been hit no longer counts.
TEST_F(GameLevelsManagerTest, EachObstacleCostsOneLifeAndTheLosePanelFollowsThreeAndAHalfSecondsAfterTheLast) {
  start(BusModes::BusParkingLvl, Vehicle::Bus);
  engine::Object& a = marker("ParkingCollision");
  engine::Object& b = marker("ParkingCollision");
  engine::Object& c = marker("ParkingCollision");
  engine::Object& e = marker("ParkingCollision");
  d->onTriggerEnter(a);
  // The same marker again costs nothing: the first hit changed its tag to Untagged, so the tag
  // dispatch no longer matches it and the count stays at 2.
  d->onTriggerEnter(a);
  EXPECT_EQ(prefs().getInt("lifeline"), 2);
  EXPECT_EQ(a.tag(), "Untagged");
  EXPECT_EQ(a.getComponent<engine::MeshRenderer>()->material()->color, (engine::Colour{1, 0, 0, 1}));
  EXPECT_THAT(log.infos(), Contains("3"));
  EXPECT_THAT(log.infos(), Contains("2"));
  d->onTriggerEnter(b);
  // One life is left after the second marker, so the lose sequence has not begun.
  EXPECT_FALSE(on("NewLoadingPanel"));
  d->onTriggerEnter(c);
  EXPECT_EQ(prefs().getInt("lifeline"), 0);
  EXPECT_TRUE(on("NewLoadingPanel"));
  frames(100);  // 2 s
  d->onTriggerEnter(e);  // a second lose sequence, below zero
  EXPECT_EQ(prefs().getInt("lifeline"), -1);
  // 174 frames since the third marker, 3.48 s, are still too early; the two that follow make 3.52
  // s. The pair of checks pins the delay to within two frames.
  frames(74);
  EXPECT_FALSE(on("LosePanelOff"));
  frames(2);  // 3.5 s after the third obstacle
  EXPECT_TRUE(on("LosePanelOff"));
  // Switched off by hand so that the second sequence has something to show. That one began at
  // frame 100 and is due 175 frames later, at frame 275; the next check is at frame 276.
  game().at("LosePanelOff").setActive(false);
  frames(100);
  EXPECT_TRUE(on("LosePanelOff"));  // the second sequence shows it again
}

// Current level and unlock key both start at 1, so the win is at the highest level reached and
// both move to 2. The coins go from 50 to 250, a reward of 200.
TEST_F(GameLevelsManagerTest, EndVolumesFireOnceAndPayTheRewardAHundredthOfASecondLater) {
  struct Case {
    BusModes mode;
    const char* tag;
    const char* win;
    const char* current;
    const char* unlock;
  };
  for (const Case& c : {Case{BusModes::CarParkingLvls, "carparkinglevelend", "CarParkingWinPanel", "nextbuttonparking", "UnlockLevel4"},
                        Case{BusModes::BusParkingLvl, "busparkinglevelend", "BusParkingWinPanel", "busparkingnextbutton", "UnlockLevel2"}}) {
    SCOPED_TRACE(c.tag);
    eng().reset();
    prefs().setInt(c.current, 1);
    prefs().setInt(c.unlock, 1);
    prefs().setInt("CoinNo", 50);
    start(c.mode, c.mode == BusModes::BusParkingLvl ? Vehicle::Bus : Vehicle::Taxi);
    engine::Object& m = marker(c.tag);
    d->onTriggerEnter(m);
    // Unlike an objective marker, the end marker stays active and loses just its volume, which is
    // enough to stop a second contact.
    EXPECT_FALSE(m.getComponent<engine::TriggerVolume>()->enabled());
    EXPECT_TRUE(m.activeSelf());
    EXPECT_TRUE(on("NewLoadingPanel"));
    EXPECT_FALSE(on(c.win));
    // A frame is 0.02 s, longer than the 0.01 s delay, so a single one brings the reward. The
    // checks before it show that the win panel waits while the loading panel does not.
    frame();
    EXPECT_TRUE(on(c.win));
    EXPECT_EQ(prefs().getInt(c.unlock), 2);
    EXPECT_EQ(prefs().getInt(c.current), 2);
    EXPECT_EQ(prefs().getInt("CoinNo"), 250);
  }
}

// The unlock key moves when it equals the level just won and a further level exists: 2 and 2
// become 3 and 3, while 0 against 2 stays put. The coins are paid in either case.
TEST_F(GameLevelsManagerTest, TheRewardUnlocksOnlyWhenTheHighestLevelReachedWasWon) {
  struct Case {
    const char* name;
    int current, unlock;
    int unlockAfter, currentAfter;
    // Cases that leave these out start with no coins and end with the plain reward of 200.
    int coins = 0, coinsAfter = 200;
  };
  // The coins stop at the largest count an int holds instead of wrapping round to a negative one.
  for (const Case& c : {Case{"the highest level", 2, 2, 3, 3}, Case{"a lower level", 0, 2, 2, 0},
                        Case{"past the last level", 3, 3, 3, 3},
                        Case{"coins near the largest count", 0, 2, 2, 0, INT_MAX - 100, INT_MAX},
                        Case{"coins at the largest count", 0, 2, 2, 0, INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(c.name);
    eng().reset();
    // A capture per case, hiding the fixture's own, so the message count below covers this case
    // alone.
    engine::LogCapture log;
    prefs().setInt("busnextbutton", c.current);
    prefs().setInt("UnlockLevel1", c.unlock);
    prefs().setInt("CoinNo", c.coins);
    start(BusModes::BusDrivingLvl, Vehicle::Bus);  // three levels: a key of 3 plays level 2
    // Called directly rather than through an end volume, so there is no delay to step over.
    d->levelCompleteReward(GameLevelsManager::RewardMode::BusDriving);
    EXPECT_TRUE(on("BusDrivingWinPanel"));
    EXPECT_EQ(prefs().getInt("UnlockLevel1"), c.unlockAfter);
    EXPECT_EQ(prefs().getInt("busnextbutton"), c.currentAfter);
    EXPECT_EQ(prefs().getInt("CoinNo"), c.coinsAfter);
    // INT_MAX - 100 plus 200 would pass the limit by 100, so that case and the one already at the
    // limit must each log the message once, and the rest not at all.
    EXPECT_EQ(log.count("is more than the largest count; the coins stay at 2147483647"), c.coinsAfter == INT_MAX ? 1u : 0u);
  }
}

// Both keys are 0, which would normally unlock the next level. The unchanged keys therefore show
// that the step stopped early, after the panel and before the unlock.
TEST_F(GameLevelsManagerTest, WithoutTheModesLevelHandlerTheRewardStopsBeforeTheUnlockAndTheCoins) {
  prefs().setInt("nextbutton", 0);
  prefs().setInt("UnlockLevel3", 0);
  start(BusModes::BusDrivingLvl, Vehicle::Bus);  // car driving's handler is switched off
  // The guard turns the failure into an error entry, so the test carries on and can inspect how
  // far the reward got.
  eng().guard(d, "sequence", [&] { d->levelCompleteReward(GameLevelsManager::RewardMode::CarDriving); });
  EXPECT_TRUE(on("CarDrivingWinPanel"));
  EXPECT_EQ(prefs().getInt("UnlockLevel3"), 0);
  EXPECT_EQ(prefs().getInt("CoinNo"), 0);
  EXPECT_THAT(errors(), Contains(HasSubstr("there is no CarDrivingLvlsHandler")));
}

TEST_F(GameLevelsManagerTest, ObstacleTriggerSetsTheObstaclesMovingAndWaterFailsOnEveryContact) {
  start(BusModes::BusParkingLvl, Vehicle::Bus);
  engine::Object& t = marker("obstacletrigger");
  d->onTriggerEnter(t);
  for (const char* name : {"obstacle1move", "obstacle2move", "obstacle3move"}) EXPECT_TRUE(on(name)) << name;
  for (const char* name : {"obstacle1idle", "obstacle2idle", "obstacle3idle"}) EXPECT_FALSE(on(name)) << name;
  // The trigger marker is left on, unlike an objective marker.
  EXPECT_TRUE(t.activeSelf());

  engine::Object& water = marker("water");
  d->onTriggerEnter(water);
  EXPECT_TRUE(on("NewLoadingPanel"));
  // 174 frames are 3.48 s and two more make 3.52 s, the same 3.5 s wait as after the last
  // obstacle.
  frames(174);
  EXPECT_FALSE(on("LosePanel"));
  frames(2);
  EXPECT_TRUE(on("LosePanel"));
  // Hidden by hand so the second contact has to show it again. Water keeps its tag, unlike an
  // obstacle, so touching it again fails again.
  game().at("NewLoadingPanel").setActive(false);
  d->onTriggerEnter(water);
  EXPECT_TRUE(on("NewLoadingPanel"));
}

TEST_F(GameLevelsManagerTest, ReplayGivesThreeLivesBackAndHomeLoadsTheMainMenu) {
  start(BusModes::BusParkingLvl, Vehicle::Bus);
  prefs().setInt("lifeline", 0);
  d->ParkingReplayButton();
  // Checked before any frame runs, so the three lives come from the button itself and not from the
  // start step of a reloaded scene.
  EXPECT_EQ(prefs().getInt("lifeline"), 3);
  frame();
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
  d->HomeButton();
  // The scene change is looked for after a frame, not straight after the button call.
  frame();
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
}

TEST_F(GameLevelsManagerTest, TheStopStepPutsTheVehicleOnTheMarkersSpotAndHoldsIt) {
  GlobalScript::Selected_Bus = 1;
  GlobalScript::Selected_Taxi = 2;
  start(BusModes::BusDrivingLvl, Vehicle::Bus);
  engine::Object& stop = marker("busdlevel1task1");
  // The spot is a child of the marker and stands apart from it, so a vehicle placed on the marker
  // itself would fail the checks.
  engine::Object& spot = make("Spot", stop);
  spot.setPosition({40, 0, 12});
  spot.setEulerAngles({0, 90, 0});
  d->stopBusAt(stop);
  EXPECT_EQ(d->PlayerPos.get(), &spot);
  EXPECT_NEAR((game().buses[1]->position() - spot.position()).length(), 0, 1e-4);
  EXPECT_NEAR(game().buses[1]->eulerAngles().y, 90, 1e-3);
  EXPECT_TRUE(kinematic(game().buses[1]));
  EXPECT_TRUE(d->Bus3Door->getComponent<engine::AnimationController>()->enabled());
  // The same marker serves the car stop, which moves the selected car, index 2, and holds it too.
  d->stopCarAt(stop);
  EXPECT_NEAR((game().cars[2]->position() - spot.position()).length(), 0, 1e-4);
  EXPECT_TRUE(kinematic(game().cars[2]));
}

class ActiveVariantTest : public EngineTest {};

// Sources and children pair up by position: LevelA goes with ForA, LevelB with ForB.
TEST_F(ActiveVariantTest, ShowsTheChildOfTheActiveSourceWhenSwitchedOnAndFollowsItEveryFrame) {
  engine::Object& a = make("LevelA");
  engine::Object& b = make("LevelB");
  b.setActive(false);
  engine::Object& shared = make("Area");
  shared.setActive(false);
  auto& variant = shared.addComponent<engine::ActiveVariant>();
  variant.sources.push_back(a);
  variant.sources.push_back(b);
  engine::Object& forA = make("ForA", shared);
  engine::Object& forB = make("ForB", shared);
  for (auto* o : {&a, &b, &shared}) enter(*o);
  // No frame runs before the next checks, so the right child has to be chosen at the moment of
  // switching on.
  shared.setActive(true);
  EXPECT_TRUE(forA.activeSelf());
  EXPECT_FALSE(forB.activeSelf());
  a.setActive(false);
  b.setActive(true);
  // A change of source is picked up by the per-frame step, so one frame is needed here.
  frame();
  EXPECT_FALSE(forA.activeSelf());
  EXPECT_TRUE(forB.activeSelf());

  // A child without its source is a mistake that stops the switch, not a variant left alone.
  engine::Object& extra = make("Extra", shared);
  extra.setActive(false);
  enter(extra);
  frame();
  EXPECT_FALSE(extra.activeSelf());
  // An assertion rather than an expectation, because the next line reads the first entry and must
  // not run on an empty list.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], ::testing::HasSubstr("2 sources for 3 children"));
}

}  // namespace
}  // namespace stopline::test
