/*
 * Turns the process arguments into LaunchOptions, holds the help text, and plays a run without a
 * window. Parsing goes in two stages: a loop reads the options one at a time and checks single
 * values, then the combinations are checked once everything is known. runHeadless takes the
 * finished options, sends the log to its destination first, builds the run's settings, and plays a
 * scenario file or a one-step scenario made in memory. What the user sees of the result goes to
 * the given error stream, and the returned status comes from the run.
 */
#include "app/headless/cli.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>

#include "app/headless/reference.h"
#include "app/headless/frame_time.h"
#include "app/headless/runner.h"
#include "platform/scene/scene_loader.h"
#include "platform/engine/log.h"

namespace stopline::app {

namespace {
// A finite number above 0 (or at least 0 when zero is allowed), e.g. "a frame time in seconds".
double number(std::string_view option, const std::string& text, bool zeroAllowed, std::string_view what) {
  // strtod stops at the first character it cannot use, and `end` shows where. "0.5s" stops at the
  // "s", short of the end of the text, so it is refused instead of being read as 0.5.
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The empty text needs its own test: strtod reads nothing, returns 0 and leaves `end` at the
  // start, which is also the end of an empty string, so it would pass as 0 where zero is allowed.
  // "nan" and "inf" are valid to strtod, hence isfinite.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || (!zeroAllowed && v == 0))
    throw UsageError(fmt::format("{} needs {} {} 0, not '{}'", option, what, zeroAllowed ? "of at least" : "above", text));
  return v;
}

// A run builds its world in a burst on several threads at once. Each thread's heap is made
// writable in one step instead of a few pages at a time: thousands of mprotect calls, each of
// which holds the process's address-space lock that the other threads' page faults wait for.
void allocateInLargeSteps() {
#if defined(__GLIBC__)
  // 64 << 20 is 67,108,864 bytes (64 MiB) of extra room asked for when a heap grows. Other C
  // libraries lack this setting, so the function does nothing there.
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}
}  // namespace

// Index 0 is the program's own name, so reading starts at 1. An option given twice keeps its last
// value. --help only sets a flag and parsing goes on, so a mistake later in the line still throws.
LaunchOptions parseCommandLine(int argc, const char* const* argv) {
  LaunchOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string> value;
    // The split is at the first "=": "--log=a=b" gives the name "--log" and the value "a=b".
    // Arguments without the leading "--" are left whole, so "-h=1" ends up as an unknown option.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    }
    // The next argument, unless it is another option: "--scenario --prefs X" lacks the
    // scenario (a file whose name starts with "--" is given as --scenario=--FILE).
    auto takeValue = [&]() -> std::string {
      // A value joined with "=" wins, even an empty one: "--prefs=" returns an empty string and
      // does not take the next argument.
      if (value) return *value;
      if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--"))
        throw UsageError(fmt::format("{} needs a value", name));
      // Moves the loop's own index, so the argument used as a value is not read again as an
      // option. Because of that, takeValue must be called once per option. A single dash does not
      // stop it: in "--dt -1" the "-1" is taken here and then refused by number().
      return argv[++i];
    };
    // Without this check "--headless=no" would quietly turn headless on, since the flag branches
    // do not look at `value`.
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
      const std::string text = takeValue();
      // number() refuses text that is not a number, zero and negatives; the next check narrows the
      // rest to the range a run may take. "--dt 2" passes the first and fails the second. The text
      // is kept so that the message can quote what was typed.
      o.dt = number(name, text, false, "a frame time in seconds");
      if (!frameTimeAllowed(*o.dt)) throw UsageError(fmt::format("--dt needs {}, not '{}'", frameTimeBounds(), text));
    } else if (name == "--width" || name == "--height") {
      double size = number(name, takeValue(), false, "a size in pixels");
      // The upper bound is checked while the size is still a double, so the cast to int below
      // cannot overflow. The test is on the value and not the spelling: "1280.0" and "1.28e3" both
      // give 1280, while "1280.5" is refused.
      if (size != std::floor(size) || size > 16384)
        throw UsageError(fmt::format("{} needs a whole number of pixels", name));
      (name == "--width" ? o.width : o.height) = static_cast<int>(size);
    } else if (name == "--fullscreen") {
      noValue();
      o.fullscreen = true;
    } else if (name == "--screenshot") {
      o.screenshot = takeValue();
    } else if (name == "--at") {
      // Zero is a valid time here, so the checks after the loop ask whether `at` is set and not
      // whether it is above 0.
      o.at = number(name, takeValue(), true, "a game time in seconds");
    } else if (name == "--close-ads-after") {
      o.closeAdsAfter = number(name, takeValue(), true, "a time in seconds");
    } else if (name == "--list") {
      o.list = takeValue();
      // Refused here because listText prints the whole reference page for a name it does not know;
      // a misspelt list would otherwise pass unnoticed.
      if (!isListName(*o.list))
        throw UsageError(fmt::format("--list needs one of {}, not '{}'", listNames(), *o.list));
    } else if (name == "--frame-cost") {
      double n = number(name, takeValue(), false, "a number of frames");
      if (n != std::floor(n) || n > 100000) throw UsageError("--frame-cost needs a whole number of frames");
      o.frameCost = static_cast<int>(n);
    } else if (name == "--quality") {
      o.quality = takeValue();
      if (*o.quality != "low" && *o.quality != "normal" && *o.quality != "high" && *o.quality != "auto")
        throw UsageError(fmt::format("--quality is low, normal, high or auto, not '{}'", *o.quality));
    } else if (name == "--gallery") {
      o.gallery = takeValue();
    } else {
      throw UsageError(fmt::format("unknown option '{}'", arg));
    }
  }
  // These checks wait until the loop has ended so that the order of the options does not matter:
  // "--at 5 --screenshot a.png" is as good as the reverse.
  if (o.gallery && (o.screenshot || o.scenario || o.at))
    throw UsageError("--gallery takes its views from its own scenarios: no --screenshot, --scenario or --at with it");
  if (o.at && !o.screenshot && !o.frameCost) throw UsageError("--at goes with --screenshot or --frame-cost");
  // --gallery brings its own moments, so --frame-cost needs no time with it: "--gallery out
  // --frame-cost 5" passes, while "--frame-cost 5" alone is refused. A screenshot needs a time in
  // any case.
  if ((o.screenshot || (o.frameCost && !o.gallery)) && !o.at) throw UsageError("--screenshot and --frame-cost need --at SECONDS");
  return o;
}

// The raw text is split around one formatted number so that the help follows kScenePlaySeconds;
// {:g} prints 10 without decimals. Only that number goes through fmt, so braces in the surrounding
// text need no escaping. A closing parenthesis directly followed by a double quote would end the
// literal early.
std::string usageText() {
  return R"(Usage: stopline [--headless] [--scenario FILE] [--scene FILE] [--prefs PATH] [--dt SECONDS] [--log FILE]
                [--verbose] [--width W] [--height H] [--fullscreen] [--screenshot FILE --at SECONDS]
       stopline --list types|tags|prefs|reference
       stopline --help
From the source tree, ./play builds what is missing and runs it with the same options.

Stopline, a 3D bus and taxi driving and parking game.

  (no options)      play in a window when there is a display, else play the demo headless
  --headless        play without a window: the scenario, else the --scene for a while, else the
                    demo scenario
  --scenario FILE   the scenario file to play (in the window: on screen, at real speed)
  --scene FILE      start in this scene file instead of the splash (a test town, a scene
                    being built); its assets are the game's. Headless without a scenario, the
                    scene plays )" + fmt::format("{:g}", kScenePlaySeconds) + R"( s of game time on its own and the run says so
  --prefs PATH      the preference store to use (headless default: a fresh temporary one;
                    window default: $STOPLINE_PREFS, else the player's own store)
  --dt SECONDS      the frame time of a scenario, 0.001 to 1 (default: the file's dt, else 1/30)
  --log FILE        write the game's log to FILE instead of standard output
  --verbose         with a scenario: print each step with its game time as it starts
  --list WHAT       print what scenarios and scenes can name, from the game itself: types
                    (script and component types, their fields and operations), tags (the
                    marker tags scripts react to), prefs (the stored keys), or reference (all
                    three as the Markdown page docs/reference.md)
  --width W         the window's width in pixels (default 1280)
  --height H        the window's height in pixels (default 720)
  --fullscreen      play full screen (F11 switches)
  --screenshot FILE render the frame at game time --at SECONDS to a PNG file and exit
  --at SECONDS      with --screenshot: when
  --close-ads-after SECONDS
                    in the window, with --screenshot or --scenario: close each full-screen
                    test ad after that long on screen
  --frame-cost N    with --at: draw the view at that time N times and print the CPU time and
                    the wall time per frame (LP_NUM_THREADS=2 for a two-core software renderer)
  --quality Q       how much the window draws: low (coarser shadows, the 3D view at half
                    size), normal (shadows, the 3D view at two thirds of the window's size,
                    scaled up), high (the 3D view at full size, sharper shadows further out)
                    or auto (the default: low on a software renderer, normal on a graphics card)
  --gallery DIR     write screenshots of the main menu, the showrooms and every kind of level
                    (its start and its key moment) into DIR; with --frame-cost N, also each
                    view's drawing cost and its CPU use at 30 fps
  --help            show this help

The game's log goes to standard output (or --log FILE); the run's own lines (a failure, the
passed: line) to standard error, in the window as headless.

Exit status: 0 every step held (or the player quit); 1 a step fell short (one line on standard
error: FILE:LINE: step N (KIND): expected ..., got ...); 2 the file is not a valid scenario
(FILE:LINE: message) or the command line is wrong; 3 the game could not start (no window could
be opened: play without one with --headless).
)";
}

std::filesystem::path demoScenarioPath() {
  // Installed: share/stopline/scenarios/demo.yaml beside share/stopline/assets; in the source
  // tree: tests/scenarios/demo.yaml beside assets/.
  const auto base = scene::defaultAssetsDir().parent_path();
  // The overload with an error code makes a missing or unreadable path count as "not installed"
  // instead of throwing. Where both files exist the installed one wins; the source tree's path is
  // returned without looking for the file.
  std::error_code ec;
  if (auto installed = base / "scenarios" / "demo.yaml"; std::filesystem::is_regular_file(installed, ec)) return installed;
  return base / "tests" / "scenarios" / "demo.yaml";
}

int reportRun(const RunResult& result, std::chrono::steady_clock::time_point started, std::ostream& err) {
  if (!result.message.empty()) err << result.message << "\n";
  if (result.exitCode == kExitPassed)
    err << fmt::format("passed: {} steps, {:.1f} s of game time in {:.2f} s\n", result.steps, result.frameSeconds,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return result.exitCode;
}

int runHeadless(const LaunchOptions& options, std::ostream& err) {
  // Comes before the run, so the setting is in place when the run's threads make their heaps.
  allocateInLargeSteps();
  try {
    // The log's destination is chosen before the game starts, so its first lines go there too. A
    // failure here is written to `err` and ends the run with nothing played.
    if (options.logFile)
      engine::log::toFile(*options.logFile);
    else
      engine::log::toStdout();
  } catch (const std::exception& e) {
    err << "stopline: " << e.what() << "\n";
    return kExitInvalid;
  }
  // A headless run starts from a fresh store, so that a scenario plays the same on every
  // machine; only --prefs plays against a store file.
  if (const char* env = std::getenv("STOPLINE_PREFS"); env && *env && !options.prefsPath)
    err << "stopline: STOPLINE_PREFS is the window's store; this headless run starts from a fresh one (--prefs "
        << env << " plays against it)\n";
  RunOptions run;
  run.prefsPath = options.prefsPath;
  run.dt = options.dt;
  run.startScene = options.scene;
  // Asked for even with --scene, though bootGame reads ahead only when no start scene is set.
  run.readAhead = true;
  // The callback holds a reference to `err`, which is sound because `run` does not outlive this
  // call.
  if (options.verbose) run.onStep = [&err](const std::string& line) { err << line << "\n"; };
  const auto started = std::chrono::steady_clock::now();
  // With both --scene and --scenario this branch is skipped: the scenario is played, and the scene
  // still goes along as run.startScene.
  if (options.scene && !options.scenario) {
    // A scene and no scenario: the scene plays on its own for a while, and the run says so.
    Scenario alone;
    alone.file = options.scene->string();
    alone.name = "the scene on its own";
    Step wait;
    wait.kind = Step::Kind::Wait;
    wait.seconds = kScenePlaySeconds;
    wait.line = 1;
    wait.number = 1;
    alone.steps.push_back(wait);
    RunResult result = runScenario(alone, run);
    // Only a failure takes the common report. A pass gets a line of its own, since "passed: 1
    // steps" would suggest that something had been tested.
    if (result.exitCode != kExitPassed) return reportRun(result, started, err);
    err << fmt::format("played the scene {} headless for {:.1f} s of game time in {:.2f} s, with nobody at the wheel "
                       "(a scenario drives it: --scenario FILE)\n",
                       options.scene->string(), result.frameSeconds,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return kExitPassed;
  }
  return reportRun(runScenarioFile(options.scenario ? *options.scenario : demoScenarioPath(), run), started, err);
}

}  // namespace stopline::app
