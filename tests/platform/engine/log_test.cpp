// The log as a reader of a run's output sees it: each line tagged with its level, the game's
// own trace lines set apart from faults while every reader in the process still sees them as
// error-level lines.
#include "platform/engine/log.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace stopline::test {
namespace {

namespace fs = std::filesystem;

TEST(LogTest, TraceLinesAreErrorLinesWrittenAsTrace) {
  const fs::path file = fs::temp_directory_path() / ("stopline-log-test-" + std::to_string(::getpid()) + ".txt");
  {
    engine::LogCapture capture;
    engine::log::keepHistory(true);
    engine::log::clearHistory();
    engine::log::toFile(file);
    engine::log::info("the main menu is up");
    engine::log::error("GamePlayManager on 'Game', first frame: CarCam is not set");
    engine::log::trace("busdriv");
    engine::log::tracef("{}", 7.5);
    engine::log::toStderr();

    EXPECT_EQ(capture.errors(), (std::vector<std::string>{"GamePlayManager on 'Game', first frame: CarCam is not set",
                                                          "busdriv", "7.5"}));
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[1].trace);
    EXPECT_TRUE(lines[2].trace);
    auto history = engine::log::history();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_TRUE(history[3].trace);
    engine::log::keepHistory(false);
    engine::log::clearHistory();
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(file);
  EXPECT_EQ(text.str(),
            "[info] the main menu is up\n"
            "[error] GamePlayManager on 'Game', first frame: CarCam is not set\n"
            "[trace] busdriv\n"
            "[trace] 7.5\n");
}

}  // namespace
}  // namespace stopline::test
