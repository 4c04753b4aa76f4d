#pragma once
// The headless scenario runner: boots the game as a player's process starts and plays a
// scenario's steps against it with a fixed frame time.
//
// Exit codes: 0 every step held; 1 a step fell short (one line "FILE:LINE: step N (KIND):
// expected ..., got ..."); 2 the file is not a valid scenario ("FILE:LINE: message"), or a
// step needs something this build does not have yet; 3 the game could not start.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless/scenario.h"
#include "platform/engine/engine.h"

namespace stopline::app {

inline constexpr int kExitPassed = 0;
inline constexpr int kExitStepFailed = 1;
inline constexpr int kExitInvalid = 2;
inline constexpr int kExitCannotStart = 3;

inline constexpr double kDefaultFrameTime = 1.0 / 30.0;

class GameSession;

// What plays a scenario on screen (the window): told after each frame, and asked for the
// screenshot steps. Headless runs have none.
class ScenarioScreen {
 public:
  virtual ~ScenarioScreen() = default;
  // The frame has been stepped: draw it (and keep to real time).
  virtual void frameDone() = 0;
  // Writes what is drawn now as a PNG; the reason when it cannot.
  virtual std::optional<std::string> screenshot(const std::filesystem::path& file) = 0;
};

struct RunOptions {
  // --prefs: play against the player's store at this path instead of a fresh temporary one.
  std::optional<std::filesystem::path> prefsPath;
  // --dt: the frame time; wins over the file's `dt`.
  std::optional<double> dt;
  // Tests: the scenes to boot instead of the game's assets, and the source for their files
  // (null when every scene is built in code).
  std::optional<std::vector<engine::SceneEntry>> scenes;
  std::shared_ptr<engine::SceneSource> sceneSource;
  // --scene: the scene file to start in instead of the splash.
  std::optional<std::filesystem::path> startScene;
  // The game's next scenes read ahead from the start (BootOptions::readAhead): the command line.
  bool readAhead = false;
  // Told of each step as it starts ("step 3 (drive_to) at 12.4 s"): --verbose.
  std::function<void(const std::string&)> onStep;
  // The window: made once the game has booted, gone before it ends.
  std::function<std::unique_ptr<ScenarioScreen>(GameSession&)> screen;
};

struct RunResult {
  int exitCode = kExitPassed;
  std::string message;  // the line for standard error; empty when every step held
  double frameSeconds = 0;  // the frame time the run played (the game's real time)
  int steps = 0;            // the steps that ran
};

// Plays a scenario that has been read already.
RunResult runScenario(const Scenario& scenario, const RunOptions& options = {});
// Reads and plays a scenario file.
RunResult runScenarioFile(const std::filesystem::path& file, const RunOptions& options = {});
// Reads and plays scenario text; `file` names it in messages.
RunResult runScenarioText(std::string_view yaml, const std::string& file, const RunOptions& options = {});

}  // namespace stopline::app
