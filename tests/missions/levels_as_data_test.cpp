// A bus route and a parking level added to the game scene as data only, the way docs/levels.md
// tells a designer to: the level's subtree from a fixture under its mode's levels, and its
// entry in the mode handler's level list. The autopilot then wins each, through the physics.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/headless/runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(STOPLINE_ASSETS_DIR).parent_path();

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture's lines, indented to sit among the mode's levels.
std::string indented(const std::string& fixture, int spaces) {
  std::istringstream in(fixture);
  std::string out, line;
  while (std::getline(in, line)) out += (line.empty() ? "" : std::string(static_cast<std::size_t>(spaces), ' ') + line) + "\n";
  return out;
}

// The game scene with `fixture` as the last level of `mode` (whose children end before the line
// `before`), listed last in the handler's `levels`.
fs::path sceneWith(const std::string& mode, const std::string& fixture, const std::string& before) {
  std::string scene = read(kRoot / "assets" / "scenes" / "game_scene.yaml");
  const std::string list = "levels: [Levels/" + mode + "/Level0";
  const auto listAt = scene.find(list);
  EXPECT_NE(listAt, std::string::npos);
  scene.insert(scene.find(']', listAt), ", Levels/" + mode + "/Level5");
  const auto at = scene.find(before);
  EXPECT_NE(at, std::string::npos);
  scene.insert(at, indented(read(kRoot / "tests" / "fixtures" / "levels" / fixture), 10));
  const fs::path dir = fs::temp_directory_path() / ("stopline-levels-" + mode);
  fs::create_directories(dir);
  std::ofstream(dir / "game_scene.yaml") << scene;
  return dir / "game_scene.yaml";
}

class LevelsAsData : public ::testing::Test {
 protected:
  void SetUp() override { engine::log::quiet(true); }
  void TearDown() override {
    engine::engine().reset();
    engine::log::quiet(false);
  }
  void play(const fs::path& scene, const std::string& yaml) {
    app::RunOptions o;
    o.startScene = scene;
    auto r = app::runScenarioText(yaml, "levels-as-data", o);
    EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
  }
};

TEST_F(LevelsAsData, ASixthBusRouteIsWonByTheAutopilot) {
  play(sceneWith("BusDrivingLvls", "bus_route_6.yaml", "      - name: BusParkingLvls\n"), R"(name: the sixth route
prefs: {levelType: 1, busnextbutton: 5, UnlockLevel1: 5, CoinNo: 500}
steps:
  - frames: 2
  - expect: [{active: "BusDrivingLevelManager.levels[5]"}, {inactive: "BusDrivingLevelManager.levels[2]"}]
  - drive_to: {tag: ObjectivePanel, within: 30}
  - press: GameLevelsManager.CloseObjectivePanel
  - drive_to: {tag: busdlevel3task1, within: 120}
  - frames: 1
  - expect: [{active: GameLevelsManager.Cambuslevel3Task1}, {active: {path: Levels/BusDrivingLvls/Level5/Stop1/pickLevel3Bus}}]
  - wait: 4.1
  - expect: [{active: {path: Levels/BusDrivingLvls/Level5/Stop2/Lvl3Location2}}, {inactive: {path: Levels/BusDrivingLvls/Level2/Stop2/Lvl3Location2}}]
  - press: GameLevelsManager.CloseObjectivePanel
  - drive_to: {tag: busdlevel3task2, within: 120}
  - wait: 4.1
  - drive_to: {tag: LevelEnd, within: 120}
  - wait: 0.15
  - expect: [{active: GameLevelsManager.WinpanelBusDriving}, {pref: CoinNo, equals: 700}, {pref: UnlockLevel1, equals: 6}]
)");
}

TEST_F(LevelsAsData, ASixthCarParkingLevelIsWonByTheAutopilot) {
  play(sceneWith("CarParkingLvls", "car_parking_6.yaml", "  # Traffic: loops"), R"(name: the sixth parking level
prefs: {levelType: 4, nextbuttonparking: 5, UnlockLevel4: 5, CoinNo: 500}
steps:
  - frames: 2
  - expect: {active: "CarParkingLvlsHandler.levels[5]"}
  - drive_to: {tag: ParkingAreaOn, within: 40}
  - frames: 1
  - press: GameLevelsManager.OkayButton
  - expect: {active: {path: Levels/CarParkingLvls/Level5/Bay/Parkingarea}}
  - drive_to: {tag: carparkinglevelend, within: 90}
  - wait: 0.05
  - expect: [{active: GameLevelsManager.winpanelcarparking}, {pref: lifeline, equals: 3}, {pref: CoinNo, equals: 700}, {pref: UnlockLevel4, equals: 6}]
)");
}

}  // namespace
}  // namespace stopline::test
