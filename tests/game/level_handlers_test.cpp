// The four modes' level handlers: the level start (which level, where the vehicle goes, the
// last level of a mode), the parking lives text, and the win panel's next, home and replay.
#include "game/level_handlers.h"

#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace stopline::test {
namespace {

using ::testing::Contains;
using BusModes = UIManager::BusModes;
using Vehicle = UIManager::VehicleSelection;

// Each member of the family, with what the tests expect of it.
struct Member {
  // Names the handler in the fixture's maps: game().handlers and game().levels are both looked up
  // by this string.
  const char* type;
  BusModes mode;
  Vehicle vehicle;
  // Preference holding the stored level index. start() writes it before the scene is entered,
  // because the handler takes its level from there.
  const char* currentLevelKey;
  // Value that nextbutton() has to leave in "panelonnxt", different for each mode.
  int menuCode;
  const char* levelSelectKey;
  const char* winPanel;
  // True for the two modes whose LifeLine object is on after the level start; the driving modes
  // may have no LifeLine at all.
  bool parking;
};
// Several tests pick a row by position (0 and 2 for the driving modes, 1 and 3 for the parking
// ones), so a new row belongs at the end.
const Member kMembers[] = {
    {"BusDrivingLevelManager", BusModes::BusDrivingLvl, Vehicle::Bus, "busnextbutton", 1, "levelselect",
     "BusDrivingWinPanel", false},
    {"BusParkingLvlHandler", BusModes::BusParkingLvl, Vehicle::Bus, "busparkingnextbutton", 2, "BusPLevelSelect",
     "BusParkingWinPanel", true},
    {"CarDrivingLvlsHandler", BusModes::CarDrivingLvls, Vehicle::Taxi, "nextbutton", 3, "CarDlevelselect",
     "CarDrivingWinPanel", false},
    {"CarParkingLvlsHandler", BusModes::CarParkingLvls, Vehicle::Taxi, "nextbuttonparking", 4, "CarPlevelselect",
     "CarParkingWinPanel", true},
};

class LevelHandlersTest : public GameTest {
 protected:
  // Builds a fresh scene for one mode and runs the first frame, in which the handler does its
  // level start. The selections, the stored level and the mode choice must all be in place before
  // enterScene(). Take the returned handler anew after each call, since the engine is reset first.
  ModeLevelHandler& start(const Member& m, int stored, int levels = 3) {
    eng().reset();
    GlobalScript::Selected_Bus = 2;
    GlobalScript::Selected_Taxi = 3;
    prefs().setInt(m.currentLevelKey, stored);
    choose(modeChoices(m.mode, m.vehicle));
    enterScene(6, levels);
    frame();
    return *game().handlers.at(m.type);
  }
  // The indices 2 and 3 repeat the selections made in start(); change them together.
  engine::Object& vehicleOf(const Member& m) {
    return m.vehicle == Vehicle::Bus ? *game().buses[2] : *game().cars[3];
  }
};

TEST_F(LevelHandlersTest, LevelStartShowsTheStoredLevelAndPutsTheSelectedVehicleOnItsStart) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    const int level = m.mode == BusModes::CarDrivingLvls ? 2 : 1;  // car driving's level 1 is its special case
    ModeLevelHandler& h = start(m, level);
    EXPECT_EQ(h.levelIndex, level);
    const auto& levels = game().levels.at(m.type);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(levels[i]->activeSelf(), i == level);
    // The first child of a level object marks where the vehicle starts.
    engine::Object& startPos = levels[level]->child(0);
    EXPECT_EQ(h.PlayerPos.get(), &startPos);
    engine::Object& v = vehicleOf(m);
    EXPECT_NEAR((v.position() - startPos.position()).length(), 0, 1e-4);
    // The expected yaw grows by 90 degrees per level: level 1 gives 90, and level 2, used for car
    // driving, gives 180.
    EXPECT_NEAR(v.eulerAngles().y, 90.0f * level, 1e-3);
    EXPECT_EQ(h.LifeLine ? h.LifeLine->activeSelf() : false, m.parking);
  }
}

TEST_F(LevelHandlersTest, CarDrivingLevelOneIsDrivenInCarFour) {
  ModeLevelHandler& h = start(kMembers[2], 1);
  engine::Object& startPos = game().levels.at("CarDrivingLvlsHandler")[1]->child(0);
  EXPECT_NEAR((game().cars[4]->position() - startPos.position()).length(), 0, 1e-4);
  // start() selected car 3, but this level moves car 4 instead, so car 3 is still at the origin.
  EXPECT_NEAR((game().cars[3]->position()).length(), 0, 1e-4);  // the selected car stays put
  // Contains compares whole entries, so one error line must be exactly "1", not merely have a 1 in
  // it.
  EXPECT_THAT(errors(), Contains("1"));
  EXPECT_EQ(h.levelIndex, 1);
}

TEST_F(LevelHandlersTest, AKeyPastTheLastLevelPlaysTheLastLevelWithoutNext) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    // With three levels the last index is 2. A stored 2 is already there, while 3 and 9 lie past
    // the end and must both come down to 2.
    for (int stored : {2, 3, 9}) {
      eng().reset();
      GlobalScript::Selected_Bus = 2;
      GlobalScript::Selected_Taxi = 3;
      prefs().setInt(m.currentLevelKey, stored);
      choose(modeChoices(m.mode, m.vehicle));
      enterScene();
      engine::Object& next = make("Next");
      enter(next);
      // The button has to be assigned between entering the scene and the first frame, when the
      // handler decides whether to hide it. That is why this test spells out the setup instead of
      // calling start().
      game().handlers.at(m.type)->NextButton = next;
      frame();
      ModeLevelHandler& h = *game().handlers.at(m.type);
      EXPECT_EQ(h.levelIndex, 2) << stored;
      EXPECT_TRUE(game().levels.at(m.type)[2]->activeSelf());
      EXPECT_FALSE(next.activeSelf());
    }
  }
  // Below the last level the next button stays.
  eng().reset();
  // Index 1 is one below the last level, so there is still a level to go on to.
  prefs().setInt("busnextbutton", 1);
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  engine::Object& next = make("Next");
  enter(next);
  game().handlers.at("BusDrivingLevelManager")->NextButton = next;
  frame();
  EXPECT_TRUE(next.activeSelf());
}

TEST_F(LevelHandlersTest, ParkingLivesTextShowsTheCounterAsStored) {
  for (const Member& m : {kMembers[1], kMembers[3]}) {
    ModeLevelHandler& h = start(m, 0);
    // The -2 shows that the text does not stop at zero; it repeats whatever number is stored.
    for (int lives : {3, 1, 0, -2}) {
      prefs().setInt("lifeline", lives);
      frame();
      EXPECT_EQ(h.Lifelinetext->text, std::to_string(lives));
    }
  }
}

TEST_F(LevelHandlersTest, NextWritesTheModesMenuCodeAndLoadsTheMainMenuByIndex) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    ModeLevelHandler& h = start(m, 0);
    // The panel is opened by hand so that finding it closed below proves nextbutton() closed it.
    game().at(m.winPanel).setActive(true);
    h.nextbutton();
    EXPECT_EQ(prefs().getInt("panelonnxt"), m.menuCode);
    EXPECT_FALSE(on(m.winPanel));
    // Pressing next leaves the stored level alone; only the menu code changes.
    EXPECT_EQ(prefs().getInt(m.currentLevelKey), 0);
    frame();
    EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  }
}

TEST_F(LevelHandlersTest, HomePaysTwoHundredWritesTheLevelSelectKeyAndLeavesAfter3Point8Seconds) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    ModeLevelHandler& h = start(m, 2);
    prefs().setInt("CoinNo", 500);
    h.HomeButton();
    EXPECT_EQ(prefs().getInt("CoinNo"), 700);
    EXPECT_EQ(prefs().getInt(m.levelSelectKey), 3);
    EXPECT_TRUE(on("NewLoadingPanel"));
    // At 0.02 s a frame, 3.8 s is 190 frames. After 189 the game scene must still be there, and
    // after 191 the menu must have replaced it.
    frames(189);
    EXPECT_EQ(eng().activeSceneName(), "GameScene");
    frames(2);
    EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  }
}

TEST_F(LevelHandlersTest, HomeSequenceBelongsToTheHandlerAndEndsWithItsObject) {
  ModeLevelHandler& h = start(kMembers[0], 0);
  h.HomeButton();
  frames(50);
  h.object().setActive(false);
  // Together with the 50 frames before, this makes 250 frames or 5 s, well past the 3.8 s at which
  // the menu would have loaded.
  frames(200);
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
}

TEST_F(LevelHandlersTest, ReplayPaysTwoHundredAndStartsTheStoredLevelAgain) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    ModeLevelHandler& h = start(m, 0);
    prefs().setInt("CoinNo", 100);
    prefs().setInt(m.currentLevelKey, 2);  // a reward advanced the key meanwhile
    h.Replay();
    EXPECT_EQ(prefs().getInt("CoinNo"), 300);
    frame();
    frame();
    EXPECT_EQ(eng().activeSceneName(), "GameScene");
    // The handler is looked up again because h belonged to the scene before the reload. Index 2
    // rather than 0 shows that Replay() follows the stored key, not the level just played.
    EXPECT_EQ(game().handlers.at(m.type)->levelIndex, 2);
  }
}

TEST_F(LevelHandlersTest, BusDrivingsBackButtonsLoadTheMainMenuUnderItsSecondName) {
  start(kMembers[0], 0);
  EXPECT_EQ(BusDrivingLevelManager::Instance.get(), game().handlers.at("BusDrivingLevelManager"));
  BusDrivingLevelManager::Instance->BackButton();
  frame();
  // This name has a space in it, unlike the "MainMenu" that the next and home buttons lead to.
  EXPECT_EQ(eng().activeSceneName(), "Main Menu");
}

TEST_F(LevelHandlersTest, AnUnsetLevelOrVehicleStopsTheStartWithOneErrorLine) {
  eng().reset();
  GlobalScript::Selected_Bus = 7;  // past the bus list
  choose(modeChoices(BusModes::BusDrivingLvl, Vehicle::Bus));
  enterScene();
  frame();
  EXPECT_THAT(errors(), Contains(::testing::HasSubstr("index 7 is outside Buses")));
  // The level is switched on before the vehicle is looked up, so a bad bus index still leaves
  // level 0 showing.
  EXPECT_TRUE(game().levels.at("BusDrivingLevelManager")[0]->activeSelf());
}

}  // namespace
}  // namespace stopline::test
