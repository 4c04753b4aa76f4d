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

app::LaunchOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "stopline");
  return app::parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, ReadsEveryOption) {
  auto o = parse({"--headless", "--scenario", "a.yaml", "--prefs", "p.db", "--dt", "0.05", "--log", "l.txt"});
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.scenario, fs::path("a.yaml"));
  EXPECT_EQ(o.prefsPath, fs::path("p.db"));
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
  const std::vector<std::pair<std::vector<const char*>, const char*>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"play"}, "unknown option 'play'"},
      {{"--scenario"}, "--scenario needs a value"},
      {{"--dt", "0"}, "--dt needs a frame time in seconds above 0, not '0'"},
      {{"--dt", "fast"}, "not 'fast'"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--width", "12.5"}, "--width needs a whole number of pixels"},
      {{"--screenshot", "x.png"}, "--screenshot and --frame-cost need --at SECONDS"},
      {{"--frame-cost", "30"}, "--screenshot and --frame-cost need --at SECONDS"},
      {{"--frame-cost", "2.5", "--at", "1"}, "--frame-cost needs a whole number of frames"},
      {{"--at", "3"}, "--at goes with --screenshot or --frame-cost"},
      {{"--quality", "ultra"}, "--quality is low, normal or high, not 'ultra'"},
      {{"--gallery", "shots", "--at", "3"}, "--gallery takes its views from its own scenarios"},
      {{"--gallery", "shots", "--scenario", "a.yaml"}, "--gallery takes its views from its own scenarios"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    try {
      parse(args);
      ADD_FAILURE() << "accepted";
    } catch (const app::UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
}

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

// Runs the stopline binary with the arguments; standard output and error into files.
Ran runBinary(const std::string& args) {
  const char* binary = std::getenv("STOPLINE_TEST_BINARY");
  if (!binary) return {};
  fs::path dir = fs::temp_directory_path() / ("stopline-cli-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + binary + "' " + args + " >" +
                        (dir / "out").string() + " 2>" + (dir / "err").string();
  int status = std::system(command.c_str());
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Ran r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  fs::remove_all(dir);
  return r;
}

TEST(BinaryTest, HelpAndExitStatusOfAnInvalidScenario) {
  if (!std::getenv("STOPLINE_TEST_BINARY")) GTEST_SKIP() << "STOPLINE_TEST_BINARY is not set";
  Ran help = runBinary("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--headless", "--scenario FILE", "--prefs PATH", "--dt SECONDS", "--log FILE"})
    EXPECT_THAT(help.out, HasSubstr(option));

  fs::path file = fs::temp_directory_path() / ("stopline-bad-" + std::to_string(::getpid()) + ".yaml");
  {
    std::ofstream out(file);
    out << "name: bad\nsteps:\n  - wait: 1\n  - jump: 2\n";
  }
  Ran bad = runBinary("--headless --scenario " + file.string());
  fs::remove(file);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, file.string() + ":4: step 2: unknown step 'jump' (steps: wait, frames, until, press, slider, pick, "
                                     "touch, drive_to, drive, fingers, app, ad, set_pref, screenshot, expect)\n");
  EXPECT_EQ(bad.out, "");

  Ran usage = runBinary("--frobnicate");
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, "./play: unknown option '--frobnicate'\nTry './play --help'.\n");

  // A passing run ends with its summary; --verbose tells each step as it starts.
  fs::path good = fs::temp_directory_path() / ("stopline-good-" + std::to_string(::getpid()) + ".yaml");
  {
    std::ofstream out(good);
    out << "name: good\nsteps:\n  - wait: 1\n  - frames: 3\n";
  }
  Ran passed = runBinary("--headless --verbose --scenario " + good.string());
  EXPECT_EQ(passed.exitCode, 0);
  EXPECT_THAT(passed.err, ::testing::MatchesRegex("step 1 \\(wait\\) at 0.00 s, line 3\n"
                                                  "step 2 \\(frames\\) at 1.0[0-9] s, line 4\n"
                                                  "passed: 2 steps, 1.1 s of game time in [0-9.]+ s\n"));
  Ran folder = runBinary("--headless --scenario " + fs::temp_directory_path().string());
  EXPECT_EQ(folder.exitCode, 2);
  EXPECT_THAT(folder.err, HasSubstr("is a folder, not a scenario file"));
  Ran windowOnly = runBinary("--headless --fullscreen");
  EXPECT_EQ(windowOnly.exitCode, 2);
  EXPECT_THAT(windowOnly.err, HasSubstr("are for the window, and this run is headless"));
  fs::remove(good);
}

}  // namespace
}  // namespace stopline::test
