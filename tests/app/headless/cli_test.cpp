// The command line, and the real binary's exit status and output.
#include "app/headless/cli.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace stopline::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Checks the command line at two levels. The CommandLineTest cases call app::parseCommandLine in
// this process through parse() and look at the returned options or at the text of the UsageError.
// The BinaryTest cases start the program named by STOPLINE_TEST_BINARY through runBinary(), which
// passes a command to the shell and hands back the exit status and both output streams; they are
// skipped when that variable is unset. parse() puts a program name in front, as a real argv has
// one, so callers list only the options.
app::LaunchOptions parse(std::vector<const char*> args) {
  // The vector is a copy, so a row of the table below keeps its arguments as written.
  args.insert(args.begin(), "stopline");
  return app::parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, ReadsEveryOption) {
  // Here each value is an argument of its own; the next block gives values after an equals sign,
  // and both forms must read alike.
  auto o = parse({"--headless", "--scenario", "a.yaml", "--prefs", "p.db", "--dt", "0.05", "--log", "l.txt"});
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.scenario, fs::path("a.yaml"));
  EXPECT_EQ(o.prefsPath, fs::path("p.db"));
  // An exact comparison: the text must be read as a double, since 0.05 rounded to float is a
  // different number.
  EXPECT_EQ(o.dt, 0.05);
  EXPECT_EQ(o.logFile, fs::path("l.txt"));

  auto equals = parse({"--scenario=b.yaml", "--dt=0.1"});
  EXPECT_FALSE(equals.headless);
  EXPECT_EQ(equals.scenario, fs::path("b.yaml"));
  EXPECT_EQ(equals.dt, 0.1);
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_FALSE(parse({}).headless);
  // The gallery measures each of its views without an --at.
  const auto gallery = parse({"--gallery", "shots", "--frame-cost", "30", "--quality", "low"});
  EXPECT_EQ(gallery.gallery, std::filesystem::path("shots"));
  EXPECT_EQ(gallery.frameCost, 30);
  EXPECT_EQ(gallery.quality, "low");
}

TEST(CommandLineTest, RefusesWhatItDoesNotKnow) {
  // Each row pairs arguments with a part of the expected message. A frame time of 0 gets a message
  // of its own, while positive values outside 0.001 to 1, such as 1e-6 or 1.0001, get the one with
  // the bounds. The value is quoted as it was typed, so 1e-45 must come back as 1e-45.
  const std::vector<std::pair<std::vector<const char*>, const char*>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"play"}, "unknown option 'play'"},
      {{"--scenario"}, "--scenario needs a value"},
      // The next option is not the value: the scenario is missing, not "X" unknown.
      {{"--headless", "--scenario", "--prefs", "X"}, "--scenario needs a value"},
      {{"--list", "levels"}, "--list needs one of types, tags, prefs, reference, not 'levels'"},
      {{"--dt", "0"}, "--dt needs a frame time in seconds above 0, not '0'"},
      // One set of bounds with the scenario file's dt: a day of waits stays a finite run.
      {{"--dt", "1e-6"}, "--dt needs a frame time from 0.001 to 1 s, not '1e-6'"},
      {{"--dt", "1e-45"}, "--dt needs a frame time from 0.001 to 1 s, not '1e-45'"},
      {{"--dt", "1.0001"}, "--dt needs a frame time from 0.001 to 1 s, not '1.0001'"},
      {{"--dt", "2"}, "--dt needs a frame time from 0.001 to 1 s, not '2'"},
      {{"--dt", "fast"}, "not 'fast'"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--width", "12.5"}, "--width needs a whole number of pixels"},
      {{"--screenshot", "x.png"}, "--screenshot and --frame-cost need --at SECONDS"},
      {{"--frame-cost", "30"}, "--screenshot and --frame-cost need --at SECONDS"},
      {{"--frame-cost", "2.5", "--at", "1"}, "--frame-cost needs a whole number of frames"},
      {{"--at", "3"}, "--at goes with --screenshot or --frame-cost"},
      {{"--quality", "ultra"}, "--quality is low, normal, high or auto, not 'ultra'"},
      {{"--gallery", "shots", "--at", "3"}, "--gallery takes its views from its own scenarios"},
      {{"--gallery", "shots", "--scenario", "a.yaml"}, "--gallery takes its views from its own scenarios"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    // Only UsageError is caught; another exception type leaves the loop and fails the test, so a
    // refusal must use this type.
    try {
      parse(args);
      // Reached only when parse() returned, since a throw skips it.
      ADD_FAILURE() << "accepted";
    } catch (const app::UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
}

// An exitCode of -1 means that no binary was run or that it did not exit normally; real exit
// statuses run from 0 to 255, so the two cannot be confused.
struct Ran {
  int exitCode = -1;
  std::string out, err;
};

// Runs the stopline binary with the arguments, without a display (and with `env`, such as
// "STOPLINE_PREFS=/x"); standard output and error into files.
Ran runBinary(const std::string& args, const std::string& env = "") {
  const char* binary = std::getenv("STOPLINE_TEST_BINARY");
  if (!binary) return {};
  // Every call in this process uses the same folder. That works because calls follow one another
  // and each removes the folder at its end.
  fs::path dir = fs::temp_directory_path() / ("stopline-cli-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The shell splits args into words, so "--list tags" arrives as two arguments and a path in args
  // must hold no spaces. The binary's path is quoted and may have them. The env string comes
  // before the program, where the env command takes NAME=value pairs.
  std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + env + " '" + binary + "' " + args + " >" +
                        (dir / "out").string() + " 2>" + (dir / "err").string();
  // Waits for the command to end, so both output files are complete when they are read.
  int status = std::system(command.c_str());
  // A file that cannot be opened reads as an empty string.
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Ran r;
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
  // 512, from which WEXITSTATUS takes the 2.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  fs::remove_all(dir);
  return r;
}

TEST(BinaryTest, HelpAndExitStatusOfAnInvalidScenario) {
  // GTEST_SKIP returns only from the function it stands in, so each test makes this check itself
  // and does not leave it to runBinary().
  if (!std::getenv("STOPLINE_TEST_BINARY")) GTEST_SKIP() << "STOPLINE_TEST_BINARY is not set";
  Ran help = runBinary("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--headless", "--scenario FILE", "--prefs PATH", "--dt SECONDS", "--log FILE"})
    EXPECT_THAT(help.out, HasSubstr(option));

  fs::path file = fs::temp_directory_path() / ("stopline-bad-" + std::to_string(::getpid()) + ".yaml");
  {
    std::ofstream out(file);
    // The unknown step is on the fourth line of the file and is the second step, hence ":4: step
    // 2" in the message below.
    out << "name: bad\nsteps:\n  - wait: 1\n  - jump: 2\n";
  }
  Ran bad = runBinary("--headless --scenario " + file.string());
  fs::remove(file);
  EXPECT_EQ(bad.exitCode, 2);
  // The whole of standard error is compared, list of steps included, so a new kind of step in that
  // list changes this text too.
  EXPECT_EQ(bad.err, file.string() + ":4: step 2: unknown step 'jump' (steps: wait, frames, until, press, slider, pick, "
                                     "touch, drive_to, drive, fingers, app, ad, set_pref, screenshot, expect)\n");
  EXPECT_EQ(bad.out, "");

  Ran usage = runBinary("--frobnicate");
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, "stopline: unknown option '--frobnicate'\nTry 'stopline --help'.\n");

  // A passing run ends with its summary; --verbose tells each step as it starts.
  fs::path good = fs::temp_directory_path() / ("stopline-good-" + std::to_string(::getpid()) + ".yaml");
  {
    std::ofstream out(good);
    out << "name: good\nsteps:\n  - wait: 1\n  - frames: 3\n";
  }
  Ran passed = runBinary("--headless --verbose --scenario " + good.string());
  EXPECT_EQ(passed.exitCode, 0);
  // MatchesRegex must match the whole text, so no other line may appear. The second step may start
  // anywhere from 1.00 to 1.09 s of game time; the real time at the end differs from run to run
  // and is left open.
  EXPECT_THAT(passed.err, ::testing::MatchesRegex("step 1 \\(wait\\) at 0.00 s, line 3\n"
                                                  "step 2 \\(frames\\) at 1.0[0-9] s, line 4\n"
                                                  "passed: 2 steps, 1.1 s of game time in [0-9.]+ s\n"));
  // The temporary folder exists, so the refusal is about what the path is and not about a missing
  // file.
  Ran folder = runBinary("--headless --scenario " + fs::temp_directory_path().string());
  EXPECT_EQ(folder.exitCode, 2);
  EXPECT_THAT(folder.err, HasSubstr("is a folder, not a scenario file"));
  Ran windowOnly = runBinary("--headless --fullscreen");
  EXPECT_EQ(windowOnly.exitCode, 2);
  EXPECT_THAT(windowOnly.err, HasSubstr("are for the window, and this run is headless"));
  fs::remove(good);
}

// Without a display: the command line is refused before anything else is said; a scene without
// a scenario plays that scene (never the demo), and says what it did.
TEST(BinaryTest, WithoutADisplayTheCommandLineComesFirstAndASceneIsPlayedOnItsOwn) {
  if (!std::getenv("STOPLINE_TEST_BINARY")) GTEST_SKIP() << "STOPLINE_TEST_BINARY is not set";
  // None of these reaches the question of a display. Three of them lack --headless, and still only
  // the usage error may be printed.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"--bogus", "stopline: unknown option '--bogus'\n"},
      {"--width abc", "stopline: --width needs a size in pixels above 0, not 'abc'\n"},
      {"--screenshot x.png", "stopline: --screenshot and --frame-cost need --at SECONDS\n"},
      {"--headless --scenario --prefs X", "stopline: --scenario needs a value\n"},
  };
  for (const auto& [args, first] : refused) {
    SCOPED_TRACE(args);
    Ran r = runBinary(args);
    EXPECT_EQ(r.exitCode, 2);
    // Compared in full, so a line about the missing display, before or after, would fail the test.
    EXPECT_EQ(r.err, first + "Try 'stopline --help'.\n");
    EXPECT_EQ(r.out, "");
  }
  // This option is well formed, so the refusal comes from the missing display and ends without the
  // "Try" line.
  Ran windowOnly = runBinary("--width 800");
  EXPECT_EQ(windowOnly.exitCode, 2);
  EXPECT_EQ(windowOnly.err, "stopline: --width, --height, --fullscreen and --quality are for the window, and no display (the "
                            "window needs DISPLAY or WAYLAND_DISPLAY)\n");

  // The assets folder is expected to lie beside tests. parent_path() drops only what follows the
  // last slash, so STOPLINE_ASSETS_DIR must not end in one.
  const fs::path town = fs::path(STOPLINE_ASSETS_DIR).parent_path() / "tests" / "fixtures" / "drive_loop.yaml";
  // Both forms play the same scene. The trailing space keeps --headless apart from the --scene
  // that is appended to it.
  for (const char* headless : {"", "--headless "}) {
    SCOPED_TRACE(headless);
    Ran scene = runBinary(std::string(headless) + "--scene " + town.string());
    EXPECT_EQ(scene.exitCode, 0) << scene.err;
    // The first character of an empty string is the terminating zero, so the line about playing
    // headless is expected only when --headless was not given.
    EXPECT_THAT(scene.err, ::testing::MatchesRegex(
                               std::string(*headless ? "" : "stopline: no display \\(the window needs DISPLAY or "
                                                            "WAYLAND_DISPLAY\\): playing headless\n") +
                               "played the scene .*drive_loop.yaml headless for 10.0 s of game time in [0-9.]+ s, "
                               "with nobody at the wheel \\(a scenario drives it: --scenario FILE\\)\n"));
    EXPECT_THAT(scene.out, ::testing::Not(HasSubstr("Splash")));
  }
  Ran missing = runBinary("--headless --scene /nonexistent/town.yaml");
  // The command line is valid and only the scene is missing, so the status is 3 and not the 2 of a
  // refused command line.
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_THAT(missing.err, HasSubstr("/nonexistent/town.yaml: no such scene file"));
}

// A headless run starts from a fresh store whatever STOPLINE_PREFS says (it says so), and
// plays against a store only when --prefs names one.
TEST(BinaryTest, AHeadlessRunLeavesTheStoreOfStoplinePrefsAlone) {
  if (!std::getenv("STOPLINE_TEST_BINARY")) GTEST_SKIP() << "STOPLINE_TEST_BINARY is not set";
  const fs::path dir = fs::temp_directory_path() / ("stopline-prefs-env-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path scenario = dir / "coins.yaml";
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // binary reads it.
  std::ofstream(scenario) << "name: coins\nsteps:\n  - set_pref: {CoinNo: 900}\n";
  // The variable is set for this one command only; the environment of the test process stays as it
  // was.
  Ran r = runBinary("--headless --scenario " + scenario.string(), "STOPLINE_PREFS=" + (dir / "env.db").string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("stopline: STOPLINE_PREFS is the window's store; this headless run starts from a fresh "
                               "one (--prefs " + (dir / "env.db").string() + " plays against it)\n"));
  // The scenario writes a pref, so a run that used this store would have left the file behind, as
  // the run with --prefs below does.
  EXPECT_FALSE(fs::exists(dir / "env.db"));
  Ran named = runBinary("--headless --prefs " + (dir / "named.db").string() + " --scenario " + scenario.string());
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_TRUE(fs::exists(dir / "named.db"));
  fs::remove_all(dir);
}

// The reference comes from the game: --list prints the types with their operations and tags,
// the tags with the scripts that react to them, and the stored keys with their types.
TEST(BinaryTest, ListPrintsTheReferenceFromTheGameItself) {
  if (!std::getenv("STOPLINE_TEST_BINARY")) GTEST_SKIP() << "STOPLINE_TEST_BINARY is not set";
  Ran types = runBinary("--list types");
  EXPECT_EQ(types.exitCode, 0);
  // The line breaks on both sides make the name and its kind a whole line, not a part of a longer
  // one.
  EXPECT_THAT(types.out, HasSubstr("\nUIManager (script)\n"));
  EXPECT_THAT(types.out, HasSubstr("  op    BusParkingLvlOn()\n"));
  EXPECT_THAT(types.out, HasSubstr("\nTriggerVolume (component)\n"));
  Ran tags = runBinary("--list tags");
  // A space followed by a plus matches padding of any width, so the columns may move. The closing
  // line break pins the list of scripts: one more script after the last would fail.
  EXPECT_THAT(tags.out, ::testing::ContainsRegex("\nbusparkinglevelend +GameLevelsManager\n"));
  EXPECT_THAT(tags.out, ::testing::ContainsRegex("\nParkingCollision +GameLevelsManager, ParkingLevelsManager, "
                                                 "ParkingLevelsSenario\n"));
  Ran prefs = runBinary("--list prefs");
  EXPECT_THAT(prefs.out, ::testing::ContainsRegex("\nmusicvolume +float +the music volume"));
  EXPECT_THAT(prefs.out, ::testing::ContainsRegex("\nisBusPurchased<N> +int "));
  // Joining the three texts checks in one go that none of the runs wrote to standard error.
  EXPECT_EQ(types.err + tags.err + prefs.err, "");
}

}  // namespace
}  // namespace stopline::test
