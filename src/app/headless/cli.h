#pragma once
// The command line of the stopline binary, shared by both front-ends:
//   stopline [--headless] [--scenario FILE] [--prefs PATH] [--dt SECONDS] [--log FILE] [--scene FILE]
//   stopline [--width W] [--height H] [--fullscreen] [--prefs PATH]
//            [--screenshot FILE --at SECONDS [--close-ads-after SECONDS]]
//   stopline --list types|tags|prefs|reference
//   stopline --help
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

namespace stopline::app {

class UsageError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

struct LaunchOptions {
  bool help = false;
  bool headless = false;
  std::optional<std::filesystem::path> scenario;
  std::optional<std::filesystem::path> prefsPath;
  std::optional<double> dt;
  std::optional<std::filesystem::path> logFile;
  // --scene: start in this scene file instead of the splash (a test town, a scene being built).
  std::optional<std::filesystem::path> scene;
  bool verbose = false;  // --verbose: each step of a headless run as it starts
  // The window's options.
  std::optional<int> width, height;
  bool fullscreen = false;
  std::optional<std::filesystem::path> screenshot;
  std::optional<double> at;
  std::optional<double> closeAdsAfter;
  // --frame-cost N: with --at, draw N frames of the view there and print the CPU time per frame.
  std::optional<int> frameCost;
  // --list WHAT: print a part of the reference (reference.h) and exit.
  std::optional<std::string> list;
  // --gallery DIR: the gallery's screenshots of every view into DIR (with --frame-cost, each
  // view's drawing cost too).
  std::optional<std::filesystem::path> gallery;
  // --quality low|normal|high|auto: how much the window draws (low: coarser shadows and the 3D
  // view at half size; auto, the default: low on a software renderer, normal on a graphics card).
  std::optional<std::string> quality;
};

struct RunResult;

// How long a headless run plays a --scene without a scenario, in seconds of game time.
inline constexpr double kScenePlaySeconds = 10;

// Throws UsageError naming what is wrong.
LaunchOptions parseCommandLine(int argc, const char* const* argv);
std::string usageText();

// The demo a headless run plays when no scenario is named.
std::filesystem::path demoScenarioPath();

// Plays headless: the scenario, else the --scene for kScenePlaySeconds, else the demo. The
// game's log to standard output or --log, the run's own lines to `err`. Returns the exit status.
int runHeadless(const LaunchOptions& options, std::ostream& err);

// The run's own lines, the same for both front-ends: the failure line, or
// "passed: N steps, G s of game time in W s". Returns the run's exit status.
int reportRun(const RunResult& result, std::chrono::steady_clock::time_point started, std::ostream& err);

}  // namespace stopline::app
