// The window front-end as a player meets it from the command line: a display that does not
// answer is "the game could not start" (exit 3) with a word about --headless and nothing else
// first; a scenario on screen reports as a headless one does (the game's log on standard
// output, "passed: ..." on standard error); without a sound card only the game's own line
// says so.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace stopline::window {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

class FrontDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("STOPLINE_TEST_BINARY");
    if (!binary || !fs::exists(binary)) GTEST_SKIP() << "STOPLINE_TEST_BINARY does not name the game binary";
    binary_ = binary;
    dir_ = fs::temp_directory_path() / ("stopline-front-door-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // `env` is what env(1) takes before the binary ("-u X DISPLAY=:999"); the window's GL leaks
  // are Mesa's. With `seconds`, the game is stopped then (SIGTERM: SDL makes it a closed window).
  Ran run(const std::string& env, const std::string& args, int seconds = 0) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string command = "env " + env + " ASAN_OPTIONS='" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                          "detect_leaks=0' '" + binary_ + "' " + args + " >'" + (dir_ / "out").string() + "' 2>'" +
                          (dir_ / "err").string() + "'";
    if (seconds > 0) command += " & sleep " + std::to_string(seconds) + "; kill -TERM $!; wait $!";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ / "out"), slurp(dir_ / "err")};
  }

  std::string binary_;
  fs::path dir_;
};

TEST_F(FrontDoorTest, ADisplayThatDoesNotAnswerIsAGameThatCouldNotStart) {
  Ran r = run("-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:999", "");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_THAT(r.err, ::testing::StartsWith("stopline: cannot open a window: "));
  EXPECT_THAT(r.err, HasSubstr("DISPLAY=:999"));
  EXPECT_THAT(r.err, HasSubstr("without one: stopline --headless\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("XDG_RUNTIME_DIR")));
  EXPECT_EQ(r.out, "");
}

TEST_F(FrontDoorTest, AScenarioOnScreenReportsAsHeadless) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const fs::path scenario = dir_ / "menu.yaml";
  std::ofstream(scenario) << "name: the splash on screen\nsteps:\n  - wait: 0.5\n  - frames: 2\n";
  // A damaged store: the game says at once, in its log, that it was set aside.
  std::ofstream(dir_ / "prefs.db") << "not a store";
  Ran r = run("", "--width 320 --height 180 --prefs '" + (dir_ / "prefs.db").string() +
                                        "' --scenario '" + scenario.string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, ::testing::ContainsRegex("passed: 2 steps, 0.6 s of game time in [0-9.]+ s\n"));
  EXPECT_THAT(r.out, HasSubstr("[error] The saved progress was damaged"));
  EXPECT_THAT(r.err, Not(HasSubstr("[error] "))) << "the game's log goes to standard output";
}

// Played for two seconds (then SIGTERM, which SDL turns into a closed window) with the sound
// driver SDL finds by itself: on a machine without a sound card, ALSA's own complaints must not reach
// the player before the game's one line.
TEST_F(FrontDoorTest, WithoutASoundCardOnlyTheGameSaysSo) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  Ran r = run("-u SDL_AUDIODRIVER", "--width 320 --height 180 --prefs '" + (dir_ / "prefs.db").string() + "'", 2);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("ALSA lib")));
  if (!r.err.empty()) {
    EXPECT_THAT(r.err, ::testing::MatchesRegex("stopline: no audio[^\n]*; playing silent\n"));
  }
}

}  // namespace
}  // namespace stopline::window
