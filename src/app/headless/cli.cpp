#include "app/headless/cli.h"

#include <chrono>
#include <cstdlib>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string_view>

#include <fmt/format.h>

#include "app/headless/runner.h"
#include "platform/engine/log.h"

namespace stopline::app {

namespace {
// A finite number above 0 (or at least 0 when zero is allowed), e.g. "a frame time in seconds".
double number(std::string_view option, const std::string& text, bool zeroAllowed, std::string_view what) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || (!zeroAllowed && v == 0))
    throw UsageError(fmt::format("{} needs {} {} 0, not '{}'", option, what, zeroAllowed ? "of at least" : "above", text));
  return v;
}
}  // namespace

LaunchOptions parseCommandLine(int argc, const char* const* argv) {
  LaunchOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string> value;
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    }
    auto takeValue = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= argc) throw UsageError(fmt::format("{} needs a value", name));
      return argv[++i];
    };
    auto noValue = [&] {
      if (value) throw UsageError(fmt::format("{} takes no value", name));
    };
    if (name == "--help" || name == "-h") {
      noValue();
      o.help = true;
    } else if (name == "--headless") {
      noValue();
      o.headless = true;
    } else if (name == "--scenario") {
      o.scenario = takeValue();
    } else if (name == "--verbose") {
      noValue();
      o.verbose = true;
    } else if (name == "--scene") {
      o.scene = takeValue();
    } else if (name == "--prefs") {
      o.prefsPath = takeValue();
    } else if (name == "--log") {
      o.logFile = takeValue();
    } else if (name == "--dt") {
      o.dt = number(name, takeValue(), false, "a frame time in seconds");
    } else if (name == "--width" || name == "--height") {
      double size = number(name, takeValue(), false, "a size in pixels");
      if (size != std::floor(size) || size > 16384)
        throw UsageError(fmt::format("{} needs a whole number of pixels", name));
      (name == "--width" ? o.width : o.height) = static_cast<int>(size);
    } else if (name == "--fullscreen") {
      noValue();
      o.fullscreen = true;
    } else if (name == "--screenshot") {
      o.screenshot = takeValue();
    } else if (name == "--at") {
      o.at = number(name, takeValue(), true, "a game time in seconds");
    } else if (name == "--close-ads-after") {
      o.closeAdsAfter = number(name, takeValue(), true, "a time in seconds");
    } else if (name == "--frame-cost") {
      double n = number(name, takeValue(), false, "a number of frames");
      if (n != std::floor(n) || n > 100000) throw UsageError("--frame-cost needs a whole number of frames");
      o.frameCost = static_cast<int>(n);
    } else if (name == "--quality") {
      o.quality = takeValue();
      if (*o.quality != "low" && *o.quality != "normal" && *o.quality != "high")
        throw UsageError(fmt::format("--quality is low, normal or high, not '{}'", *o.quality));
    } else if (name == "--gallery") {
      o.gallery = takeValue();
    } else {
      throw UsageError(fmt::format("unknown option '{}'", arg));
    }
  }
  if (o.gallery && (o.screenshot || o.scenario || o.at))
    throw UsageError("--gallery takes its views from its own scenarios: no --screenshot, --scenario or --at with it");
  if (o.at && !o.screenshot && !o.frameCost) throw UsageError("--at goes with --screenshot or --frame-cost");
  if ((o.screenshot || (o.frameCost && !o.gallery)) && !o.at) throw UsageError("--screenshot and --frame-cost need --at SECONDS");
  return o;
}

std::string usageText() {
  return R"(Usage: ./play [--headless] [--scenario FILE] [--scene FILE] [--prefs PATH] [--dt SECONDS] [--log FILE]
              [--verbose] [--width W] [--height H] [--fullscreen] [--screenshot FILE --at SECONDS]
       ./play --help

Stopline, a 3D bus and taxi driving and parking game.

  (no options)      play in a window when there is a display, else play the demo headless
  --headless        play a scenario without a window (default: the demo scenario)
  --scenario FILE   the scenario file to play
  --scene FILE      start in this scene file instead of the splash (a test town, a scene
                    being built); its assets are the game's
  --prefs PATH      the preference store to use (headless default: a fresh temporary one;
                    window default: the player's own store)
  --dt SECONDS      the frame time of a scenario (default: the file's dt, else 1/30)
  --log FILE        write the game's log to FILE instead of standard output
  --verbose         with a scenario: print each step with its game time as it starts
  --width W         the window's width in pixels (default 1280)
  --height H        the window's height in pixels (default 720)
  --fullscreen      play full screen (F11 switches)
  --screenshot FILE render the frame at game time --at SECONDS to a PNG file and exit
  --at SECONDS      with --screenshot: when
  --close-ads-after SECONDS
                    with --screenshot: close each full-screen test ad after that long
  --frame-cost N    with --at: draw the view at that time N times and print the CPU time and
                    the wall time per frame (LP_NUM_THREADS=2 for a two-core software renderer)
  --quality Q       how much the window draws: low (no shadows), normal (the default) or
                    high (sharper shadows further out)
  --gallery DIR     write screenshots of the main menu, the showrooms and every kind of level
                    (its start and its key moment) into DIR; with --frame-cost N, also each
                    view's drawing cost and its CPU use at 30 fps
  --help            show this help

Exit status of a headless run: 0 every step held; 1 a step fell short (one line on standard
error: FILE:LINE: step N (KIND): expected ..., got ...); 2 the file is not a valid scenario
(FILE:LINE: message) or the command line is wrong; 3 the game could not start.
)";
}

std::filesystem::path demoScenarioPath() {
  return std::filesystem::path(STOPLINE_ASSETS_DIR).parent_path() / "tests" / "scenarios" / "demo.yaml";
}

int runHeadless(const LaunchOptions& options, std::ostream& err) {
  try {
    if (options.logFile)
      engine::log::toFile(*options.logFile);
    else
      engine::log::toStdout();
  } catch (const std::exception& e) {
    err << "./play: " << e.what() << "\n";
    return kExitInvalid;
  }
  // A headless run starts from a fresh store; only --prefs plays against a store file.
  if (const char* env = std::getenv("STOPLINE_PREFS"); env && *env && !options.prefsPath)
    err << "./play: STOPLINE_PREFS is not used by a headless run (it starts from a fresh store); pass --prefs "
        << env << " to play against it\n";
  RunOptions run;
  run.prefsPath = options.prefsPath;
  run.dt = options.dt;
  run.startScene = options.scene;
  if (options.verbose) run.onStep = [&err](const std::string& line) { err << line << "\n"; };
  const auto started = std::chrono::steady_clock::now();
  RunResult result = runScenarioFile(options.scenario ? *options.scenario : demoScenarioPath(), run);
  if (!result.message.empty()) err << result.message << "\n";
  if (result.exitCode == kExitPassed)
    err << fmt::format("passed: {} steps, {:.1f} s of game time in {:.2f} s\n", result.steps, result.frameSeconds,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return result.exitCode;
}

}  // namespace stopline::app
