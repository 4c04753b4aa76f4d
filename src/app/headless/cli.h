#pragma once
// The command line of the stopline binary, shared by both front-ends:
//   stopline [--headless] [--scenario FILE] [--prefs PATH] [--dt SECONDS] [--log FILE] [--scene FILE]
//   stopline [--width W] [--height H] [--fullscreen] [--prefs PATH]
//            [--screenshot FILE --at SECONDS [--close-ads-after SECONDS]]
//   stopline --help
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
  // --gallery DIR: the gallery's screenshots of every view into DIR (with --frame-cost, each
  // view's drawing cost too).
  std::optional<std::filesystem::path> gallery;
  // --quality low|normal|high: how much the window draws (low: no shadows).
  std::optional<std::string> quality;
};

// Throws UsageError naming what is wrong.
LaunchOptions parseCommandLine(int argc, const char* const* argv);
std::string usageText();

// The demo a headless run plays when no scenario is named.
std::filesystem::path demoScenarioPath();

// Plays the scenario (or the demo) headless: the game's log to standard output or --log, the
// failure line to `err`. Returns the exit status.
int runHeadless(const LaunchOptions& options, std::ostream& err);

}  // namespace stopline::app
