// The game scene's controller: the set-up from the menu choices, the lives icons, the follow
// cameras a second in, pause by freezing the vehicles, home, the win-panel tags, and a scene
// that breaks its requirements.
#include "game/game_play_manager.h"

#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace stopline::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using BusModes = UIManager::BusModes;
using Vehicle = UIManager::VehicleSelection;

// Loads the fixture's game scene under different menu choices and preferences, then reads back
// what the controller switched on, froze, logged or loaded. Choices, prefs and selected vehicles
// must be in place before the load, since the controller's set-up has run by the time enterScene
// returns. Timed behaviour is then followed in frames of 0.02 s. Tests that go through several
// set-ups reset the engine between them, and each build overwrites the fixture's game record, so
// pointers into it have to be fetched again after a load.
std::vector<bool> activeOf(const std::vector<engine::Object*>& objects) {
  std::vector<bool> out;
  for (auto* o : objects) out.push_back(o->activeSelf());
  return out;
}

class GamePlayManagerTest : public GameTest {};

TEST_F(GamePlayManagerTest, SetUpSwitchesOnTheModesLevelsAndOnlyThem) {
  const std::vector<std::string> contents{"BusDrivingLvls", "BusParkingLvls", "CarDrivingLvls", "CarParkingLvls"};
  // The loop number serves both as the BusModes value and as the index into contents, so the two
  // orders must match. Modes 0 and 1 are played with a bus, 2 and 3 with a taxi.
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(contents[mode]);
    eng().reset();
    choose(modeChoices(static_cast<BusModes>(mode), mode < 2 ? Vehicle::Bus : Vehicle::Taxi));
    enterScene();
    for (int other = 0; other < 4; ++other) EXPECT_EQ(on(contents[other]), other == mode) << contents[other];
  }
}

TEST_F(GamePlayManagerTest, LivesDisplayFollowsTheLivesChoiceWhateverTheLoseChoice) {
  struct Case {
    UIManager::LosePanelOnOff lose;
    UIManager::LifeButton life;
    bool shown;
  };
  // All four pairings are tried; in the first two the choices differ, so a display that followed
  // the lose choice would fail there.
  for (const Case& c : {Case{UIManager::LosePanelOnOff::LoseOn, UIManager::LifeButton::LifeOff, false},
                        Case{UIManager::LosePanelOnOff::LoseOff, UIManager::LifeButton::LifeOn, true},
                        Case{UIManager::LosePanelOnOff::LoseOn, UIManager::LifeButton::LifeOn, true},
                        Case{UIManager::LosePanelOnOff::LoseOff, UIManager::LifeButton::LifeOff, false}}) {
    eng().reset();
    auto choices = modeChoices(BusModes::BusParkingLvl, Vehicle::Bus);
    choices.LosePanel1 = c.lose;
    choices.Life = c.life;
    choose(choices);
    enterScene();
    EXPECT_EQ(on("LifeONoFF"), c.shown) << static_cast<int>(c.lose) << "/" << static_cast<int>(c.life);
  }
}

TEST_F(GamePlayManagerTest, MapShowsForBothChoicesTrafficAndControlSideFollowTheirs) {
  for (auto map : {UIManager::MapState::MapOn, UIManager::MapState::MapOff}) {
    for (auto side : {UIManager::ControllModes::Left, UIManager::ControllModes::Right}) {
      eng().reset();
      auto choices = modeChoices(BusModes::CarParkingLvls, Vehicle::Taxi);
      choices.Map = map;
      choices.SelectControll = side;
      choose(choices);
      enterScene();
      // Expected for MapOff as well as MapOn. The fixture builds the canvas switched off, so the
      // set-up must have shown it.
      EXPECT_TRUE(on("MapCanvas"));
      EXPECT_FALSE(on("Traffic"));  // parking: traffic off
      // Both sides are built switched on, so the set-up has to switch off the one not chosen.
      EXPECT_EQ(on("LeftControll"), side == UIManager::ControllModes::Left);
      EXPECT_EQ(on("RightControll"), side == UIManager::ControllModes::Right);
    }
  }
  EXPECT_EQ(eng().targetFrameRate(), 30);
}

TEST_F(GamePlayManagerTest, TaxiSetUpShowsTheSelectedCarOrCarFourOnCarDrivingLevelOne) {
  struct Case {
    const char* name;
    int nextbutton, levelType;
    std::vector<bool> active;  // cars 0..5 after the set-up, the scene starting them all off
  };
  // Car 4 needs nextbutton 1 and levelType 3 together; with either one changed, car 2 from
  // Selected_Taxi is shown. The menu mode is car parking in all three cases, so it is the stored
  // levelType that decides, not the mode chosen in the menu.
  for (const Case& c : {Case{"another level", 0, 3, {false, false, true, false, false, false}},
                        Case{"car driving level 1", 1, 3, {false, false, false, false, true, false}},
                        Case{"level 1 of car parking", 1, 4, {false, false, true, false, false, false}}}) {
    SCOPED_TRACE(c.name);
    eng().reset();
    // Made anew for each case and before the scene loads, so the lines checked below come from
    // this case's set-up.
    engine::LogCapture capture;
    GlobalScript::Selected_Taxi = 2;
    prefs().setInt("nextbutton", c.nextbutton);
    prefs().setInt("levelType", c.levelType);
    choose(modeChoices(BusModes::CarParkingLvls, Vehicle::Taxi));
    enterScene();
    EXPECT_EQ(activeOf(game().cars), c.active);
    EXPECT_TRUE(on("CarCam"));
    EXPECT_FALSE(on("BusCam"));
    if (c.nextbutton != 1) {
      EXPECT_THAT(capture.infos(), Contains("Car2 (scene object)dumdumdum"));
    }
    if (c.levelType == 4) {
      EXPECT_THAT(capture.errors(), Contains("Car2 (scene object)"));
    }
  }
}

TEST_F(GamePlayManagerTest, OnCarDrivingLevelOneNoCarIsSwitchedOff) {
  prefs().setInt("nextbutton", 1);
  prefs().setInt("levelType", 3);
  choose(modeChoices(BusModes::CarDrivingLvls, Vehicle::Taxi));
  // The car has to be on before the controller's set-up runs, so it is switched on inside the
  // scene's build function; after enterScene it would be too late.
  eng().setSceneList({{"GameScene", {}, [this](engine::Engine& e) {
                         build(e);
                         game().cars[1]->setActive(true);  // a car the scene starts switched on
                       }}});
  eng().loadFirstScene(0);
  // Car 1 stays on beside car 4: on this level the set-up adds its car without clearing the
  // others.
  EXPECT_EQ(activeOf(game().cars), (std::vector<bool>{false, true, false, false, true, false}));
}

TEST_F(GamePlayManagerTest, BusSetUpShowsExactlyTheSelectedBus) {
  // Counted from 0, so 3 is the last of the fixture's four buses.
  GlobalScript::Selected_Bus = 3;
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  EXPECT_EQ(activeOf(game().buses), (std::vector<bool>{false, false, false, true}));
  EXPECT_TRUE(on("BusCam"));
  EXPECT_FALSE(on("CarCam"));
  EXPECT_THAT(errors(), Contains("busdriv"));
}

TEST_F(GamePlayManagerTest, LivesIconsFollowTheCounterAndKeepTheirStateForOtherValues) {
  choose(modeChoices(BusModes::BusParkingLvl, Vehicle::Bus));
  enterScene();
  // Listed in the order the icons go out: Life3 first, then Life2, while Life1 stays on even at 0.
  auto icons = [&] { return std::vector<bool>{on("Life3"), on("Life2"), on("Life1")}; };
  struct Step {
    int lifeline;
    std::vector<bool> icons;
  };
  // The order of the steps matters, because 0, -2 and 7 change nothing and show what the step
  // before left. After 1 only Life1 is on, and 0 and -2 keep that; 3 brings all three back, and 7
  // keeps them.
  for (const Step& s : {Step{3, {true, true, true}}, Step{2, {false, true, true}}, Step{1, {false, false, true}},
                        Step{0, {false, false, true}}, Step{-2, {false, false, true}}, Step{3, {true, true, true}},
                        Step{7, {true, true, true}}}) {
    prefs().setInt("lifeline", s.lifeline);
    // One frame is enough, as the controller reads the counter again while it runs and not only at
    // set-up.
    frame();
    EXPECT_EQ(icons(), s.icons) << "lifeline " << s.lifeline;
  }
}

TEST_F(GamePlayManagerTest, FollowCamerasAreTunedOneSecondIn) {
  struct Case {
    int as, levelType;
    float carDistance, carHeight;
    const char* line;
  };
  // The closer car camera, distance 4.5 and height 1.0, needs both as 1 and levelType 3. Changing
  // either value gives 7 and 1.5, each pairing with its own log line.
  for (const Case& c : {Case{0, 3, 7, 1.5f, "ewewewewe"}, Case{1, 3, 4.5f, 1.0f, "vrvrvrvrv"},
                        Case{1, 4, 7, 1.5f, "hththt"}}) {
    eng().reset();
    prefs().setInt("as", c.as);
    prefs().setInt("levelType", c.levelType);
    choose(modeChoices(BusModes::CarDrivingLvls, Vehicle::Taxi));
    enterScene();
    auto& car = *game().at("CarCam").getComponent<vehicle::FollowCamera>();
    auto& bus = *game().at("BusCam").getComponent<vehicle::FollowCamera>();
    // A distance of 1 is none of the tuned values, so the moment the controller writes its own can
    // be seen.
    car.distance = bus.distance = 1;
    frames(45);  // 0.9 s
    EXPECT_EQ(car.distance, 1);
    // Now 55 frames, 1.1 s, have passed, so the one-second wait is over.
    frames(10);
    EXPECT_FLOAT_EQ(car.distance, c.carDistance);
    EXPECT_FLOAT_EQ(car.height, c.carHeight);
    EXPECT_FLOAT_EQ(car.heightOffset, 0.8f);
    EXPECT_FLOAT_EQ(bus.distance, 7.5f);  // the bus camera too, whatever is played
    EXPECT_FLOAT_EQ(bus.height, 1.8f);
    EXPECT_THAT(errors(), Contains(c.line));
  }
}

TEST_F(GamePlayManagerTest, PauseFreezesTheVehiclesWithoutTouchingTheTimeScaleAndResumeReleasesThem) {
  GlobalScript::Selected_Bus = 1;
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  frame();
  auto kinematic = [](engine::Object* o) { return o->getComponent<engine::RigidBody>()->isKinematic; };
  game().manager->PausePanelOn();
  EXPECT_FALSE(on("MapCanvas"));
  EXPECT_TRUE(on("NewLoadingPanel"));
  // Bus 1 is the selected one and is frozen, while bus 0, switched off, is left alone. The cars
  // are treated differently: they are all frozen although none of them is switched on.
  EXPECT_TRUE(kinematic(game().buses[1]));
  EXPECT_FALSE(kinematic(game().buses[0]));
  for (auto* car : game().cars) EXPECT_TRUE(kinematic(car));
  EXPECT_THAT(errors(), Contains("CarParentCarsParents (scene object)"));
  EXPECT_THAT(errors(), Contains("TrucksCar5 (scene object)"));
  EXPECT_THAT(errors(), Contains("RigidBodyTrue"));
  EXPECT_FALSE(on("PausePanel"));
  // Four frames are 0.08 s and two more make 0.12 s, so the panel's delay ends between the two
  // checks.
  frames(4);
  EXPECT_FALSE(on("PausePanel"));
  frames(2);  // 0.1 s
  EXPECT_TRUE(on("PausePanel"));
  EXPECT_EQ(eng().time().timeScale, 1);

  // A vehicle a mission step froze before the pause is released too.
  game().cars[2]->getComponent<engine::RigidBody>()->isKinematic = true;
  game().manager->PausePanelOff();
  EXPECT_TRUE(on("MapCanvas"));
  EXPECT_FALSE(on("PausePanel"));
  EXPECT_FALSE(kinematic(game().buses[1]));
  for (auto* car : game().cars) EXPECT_FALSE(kinematic(car));
  EXPECT_THAT(errors(), Contains("RigidBodyFalse"));
}

TEST_F(GamePlayManagerTest, PauseWithFewerThanSixCarsSaysSoAndStillPauses) {
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  // Two cars short of the six the pause expects. The four that exist must still be frozen and
  // later released, and the delayed panel must still come up.
  enterScene(4);
  frame();
  game().manager->PausePanelOn();
  frames(6);
  EXPECT_TRUE(on("PausePanel"));
  EXPECT_TRUE(on("NewLoadingPanel"));
  for (auto* car : game().cars) EXPECT_TRUE(car->getComponent<engine::RigidBody>()->isKinematic);
  EXPECT_THAT(errors(), Contains(HasSubstr("has 4 cars")));
  game().manager->PausePanelOff();
  EXPECT_FALSE(on("PausePanel"));
  for (auto* car : game().cars) EXPECT_FALSE(car->getComponent<engine::RigidBody>()->isKinematic);
}

TEST_F(GamePlayManagerTest, HomeShowsTheAdBreakAndLoadsTheMainMenuAfter3Point8Seconds) {
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  frame();
  game().manager->Home();
  EXPECT_FALSE(on("MapCanvas"));
  EXPECT_TRUE(on("NewLoadingPanel"));
  // Two more frames bring this to 191, or 3.82 s, just past the wait. The scene list also holds a
  // "Main Menu" with a space, so the exact name shows which entry was loaded.
  frames(189);  // 3.78 s
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
  frames(2);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  EXPECT_EQ(eng().time().timeScale, 1);
}

TEST_F(GamePlayManagerTest, RestartLoadsTheGameSceneAgainByName) {
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  frame();
  // The reloaded scene has the same name, so the id proves that a load took place. The name check
  // still matters, because the list's "GamePlay" entry builds the same objects.
  const int scene = eng().sceneId();
  game().manager->PausePanelResumeButton();
  frame();
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
  EXPECT_NE(eng().sceneId(), scene);
}

TEST_F(GamePlayManagerTest, EachWinTagOpensItsPanelAndParkingOpensTheBusDrivingOne) {
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  frame();
  struct Case {
    const char* tag;
    const char* panel;
  };
  for (const Case& c : {Case{"Parking", "BusDrivingWinPanel"}, Case{"BusParking", "BusParkingWinPanel"},
                        Case{"CarDriving", "CarDrivingWinPanel"}, Case{"CarParking", "CarParkingWinPanel"}}) {
    engine::Object& marker = make(std::string("Marker") + c.tag);
    marker.setTag(c.tag);
    enter(marker);
    // Called directly with the marker as the object entered, so the test needs no colliders or
    // physics steps.
    game().manager->onTriggerEnter(marker);
    EXPECT_TRUE(on(c.panel)) << c.tag;
  }
  engine::Object& other = make("Other");
  other.setTag("busparkinglevelend");
  // The loop left both panels open; they are closed first so that an unmatched tag opening either
  // one would show.
  for (const char* p : {"BusDrivingWinPanel", "BusParkingWinPanel"}) game().at(p).setActive(false);
  game().manager->onTriggerEnter(other);
  EXPECT_FALSE(on("BusDrivingWinPanel"));
  EXPECT_FALSE(on("BusParkingWinPanel"));
}

TEST_F(GamePlayManagerTest, HornBrakeAndTheControllerModeButtons) {
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  frame();
  game().manager->HORNnnn();
  game().manager->Brakee();
  const auto& shots = eng().audio().recentOneShots();
  // An assertion that ends the test here, since the lines below index the list and would read past
  // its end if a sound were missing.
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].clip, "horn");
  EXPECT_FLOAT_EQ(shots[0].volume, 2.0f);
  EXPECT_EQ(shots[1].clip, "brake");
  // Green1 starts on and Green2 off, so this switch swaps them and SideControlls swaps them back.
  game().manager->SteerControlls();
  EXPECT_EQ(vehicle::controllerMode(), vehicle::ControllerMode::SteeringWheel);
  EXPECT_FALSE(on("Green1"));
  EXPECT_TRUE(on("Green2"));
  game().manager->SideControlls();
  EXPECT_EQ(vehicle::controllerMode(), vehicle::ControllerMode::TouchButtons);
  EXPECT_TRUE(on("Green1"));
  EXPECT_FALSE(on("Green2"));
  // An unset key reads as 0, so this holds as long as neither button writes the mode to the prefs.
  EXPECT_EQ(prefs().getInt("controller"), 0);  // not stored
  game().manager->SettingPaanelOn();
  EXPECT_TRUE(on("SettingPanel"));
  game().manager->SettingPaanelOff();
  EXPECT_FALSE(on("SettingPanel"));
}

TEST_F(GamePlayManagerTest, ASecondControllerRemovesItsObjectButStillSetsUp) {
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  // Kept before the second build, which overwrites the game record; from then on game() means the
  // second controller's objects.
  GamePlayManager* first = game().manager;
  Game firstGame = game();
  // A second controller in the same scene, on its own references.
  build(eng());
  // Entering the scene runs the second controller's set-up. It finds the instance taken, marks its
  // own object for destruction and still carries on, which is why its level content is on below.
  enter(*game().root);
  EXPECT_EQ(GamePlayManager::instance.get(), first);
  EXPECT_TRUE(game().root->pendingDestroy());
  EXPECT_TRUE(on("BusDrivingLvls"));  // its set-up ran
  frame();
  EXPECT_EQ(GamePlayManager::instance.get(), first);

  // The next game scene's controller takes over from the one destroyed with the last scene.
  eng().loadScene("GameScene");
  frame();
  EXPECT_NE(GamePlayManager::instance.get(), nullptr);
  EXPECT_EQ(GamePlayManager::instance.get(), game().manager);
  EXPECT_FALSE(game().root->pendingDestroy());
}

TEST_F(GamePlayManagerTest, WithoutTheMainMenuItPlaysTheStoredModeAndSaysWhy) {
  // No menu choices are made in this test, so the stored type has to pick the mode: 4 leads to car
  // parking, with the car taken from Selected_Taxi.
  prefs().setInt("levelType", 4);
  GlobalScript::Selected_Taxi = 1;
  enterScene();
  EXPECT_TRUE(on("CarParkingLvls"));
  EXPECT_FALSE(on("BusDrivingLvls"));
  EXPECT_EQ(activeOf(game().cars), (std::vector<bool>{false, true, false, false, false, false}));
  // Lives on and traffic off are the same values modeChoices gives a parking mode, here reached
  // without the menu.
  EXPECT_TRUE(on("LifeONoFF"));
  EXPECT_FALSE(on("Traffic"));
  EXPECT_THAT(errors(), Contains(HasSubstr("started without the main menu")));
}

}  // namespace
}  // namespace stopline::test
