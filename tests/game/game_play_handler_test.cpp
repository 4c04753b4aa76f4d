// The alternate game-scene handler: one level of each list and the selected vehicles, pause by
// the time scale, restart and home behind its loading panel, and the next-level keys.
#include "game/game_play_handler.h"

#include <string>
#include <vector>

#include "core/global_script.h"
#include "platform/engine/prefs.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Runs the handler in a small scene built in code and checks what its set-up, its buttons and
// their delayed loads leave behind. A test sets the selections and list sizes first, because
// loadFirstScene runs build and then the handler's set-up before it returns. A later load of
// GamePlay runs build again and points handler at the new scene's component. The checks read an
// object's own switch by path, and waits are counted in frames of 0.02 s.
class GamePlayHandlerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GlobalScript::reset();
    eng().setSceneList({{"GamePlay", {}, [this](engine::Engine& e) { build(e); }},
                        {"MainMenu", {}, [](engine::Engine& e) { e.createObject("Menu"); }}});
    eng().setWaitForLoads(true);
  }
  void TearDown() override { GlobalScript::reset(); }

  void build(engine::Engine& e) {
    engine::Object& root = e.createObject("Handler");
    handler = &root.addComponent<GamePlayHandler>();
    for (auto [name, ref] : {std::pair{"Loading", &handler->loadingPanel}, {"Pause", &handler->pausePanel},
                             {"DriveCanvas", &handler->Drive_Canvas}}) {
      engine::Object& o = e.createObject(name);
      // Only the driving HUD starts switched on, so a pause has something to hide and a panel to
      // bring up. The std::string makes this compare the text; two char pointers would compare
      // addresses.
      o.setActive(std::string(name) == "DriveCanvas");
      *ref = o;
    }
    auto parent = [&](const char* name, engine::ObjectRef& ref) {
      engine::Object& p = e.createObject(name);
      // The children stay switched on as created, so the set-up itself has to switch off the ones
      // not selected.
      for (int i = 0; i < 3; ++i) e.createObject(name + std::to_string(i), &p);
      ref = p;
    };
    parent("Buses", handler->mainBuses);
    parent("Taxis", handler->mainTaxis);
    auto list = [&](const char* name, std::vector<GamePlayHandler::ParkingLevel>& levels, int count) {
      for (int i = 0; i < count; ++i) {
        GamePlayHandler::ParkingLevel level;
        level.LevelObj = e.createObject(name + std::to_string(i));
        levels.push_back(level);
      }
    };
    list("BP", handler->BusParkingLevels, 3);
    list("BS", handler->BusSimulationLevels, 3);
    // The count is read while the scene is built, so a test must change it before the load.
    list("TP", handler->TaxiParkingLevels, taxiParkingLevels);
    list("TS", handler->TaxiSimulationLevels, 3);
  }
  bool on(const std::string& path) {
    engine::Object* o = eng().findByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeSelf();
  }

  GamePlayHandler* handler = nullptr;
  int taxiParkingLevels = 3;
};

TEST_F(GamePlayHandlerTest, SetUpShowsTheSelectedVehiclesAndOneLevelOfEachList) {
  GlobalScript::Selected_Bus = 2;
  GlobalScript::Selected_Taxi = 1;
  eng().loadFirstScene(0);
  EXPECT_FALSE(on("Buses/Buses0"));
  EXPECT_TRUE(on("Buses/Buses2"));
  EXPECT_TRUE(on("Taxis/Taxis1"));
  EXPECT_FALSE(on("Taxis/Taxis2"));
  for (const char* list : {"BP", "BS", "TP", "TS"}) {
    EXPECT_TRUE(on(std::string(list) + "0")) << list;  // the indices stay 0 for the whole run
    EXPECT_FALSE(on(std::string(list) + "1")) << list;
  }
}

TEST_F(GamePlayHandlerTest, AListWithoutItsLevelStopsTheSetUpThereAndLeavesTheLaterLists) {
  // With no level 0 to show, the set-up logs the list's name and stops: BS is already cut down to
  // its level 0, while TS comes later and still has level 1 on.
  taxiParkingLevels = 0;
  eng().loadFirstScene(0);
  EXPECT_THAT(errors(), Contains(HasSubstr("TaxiParkingLevels")));
  EXPECT_TRUE(on("BS0"));
  EXPECT_FALSE(on("BS1"));
  EXPECT_TRUE(on("TS1"));  // as the scene set it
}

TEST_F(GamePlayHandlerTest, PauseStopsTimeAndHidesTheDrivingHudResumeBringsBoth) {
  eng().loadFirstScene(0);
  handler->PauseButton();
  EXPECT_EQ(eng().time().timeScale, 0);
  EXPECT_FALSE(on("DriveCanvas"));
  EXPECT_TRUE(on("Pause"));
  handler->ResumeButton();
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_TRUE(on("DriveCanvas"));
  EXPECT_FALSE(on("Pause"));
  handler->ResumeButton();  // without a pause: the same
  EXPECT_TRUE(on("DriveCanvas"));
}

TEST_F(GamePlayHandlerTest, RestartFromThePauseLeavesItAtOnceAndLoadsGamePlayTwoSecondsLater) {
  eng().loadFirstScene(0);
  handler->PauseButton();
  handler->Pause_RestartButton();
  EXPECT_EQ(eng().time().timeScale, 1);
  EXPECT_FALSE(on("Pause"));
  EXPECT_TRUE(on("Loading"));
  // The restart loads a scene of the same name, so only the id tells the two loads apart. 99
  // frames are 1.98 s and two more make 2.02 s, on either side of the two-second wait.
  const int scene = eng().sceneId();
  frames(99);
  EXPECT_EQ(eng().sceneId(), scene);
  frames(2);
  EXPECT_NE(eng().sceneId(), scene);
  EXPECT_EQ(eng().activeSceneName(), "GamePlay");
}

TEST_F(GamePlayHandlerTest, HomeWritesEveryNextLevelKeyAtOnceAndTheBusParkingOneAgainBeforeTheMenu) {
  eng().loadFirstScene(0);
  handler->HomeButton();
  for (const char* key : {"BPNextLevel", "BSNextLevel", "TPNextLevel", "TSNextLevel"}) EXPECT_EQ(eng().prefs().getInt(key), 1);
  // Clearing the key after the button's own write makes the second write visible when it returns
  // to 1.
  eng().prefs().setInt("BPNextLevel", 0);
  frames(101);
  EXPECT_EQ(eng().prefs().getInt("BPNextLevel"), 1);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");

  // From the pause panel only the home sequence's write.
  eng().prefs().setInt("BSNextLevel", 0);
  // The load replaces the scene and build resets handler, so the press below goes to the new
  // component.
  eng().loadScene("GamePlay");
  frame();
  handler->Pause_HomeButton();
  frames(101);
  EXPECT_EQ(eng().prefs().getInt("BSNextLevel"), 0);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
}

}  // namespace
}  // namespace stopline::test
