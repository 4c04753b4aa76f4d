// The examples of docs/scenarios.md are scenarios the runner reads and plays to the end, so the
// page other authors write scenarios from stays true.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/headless/runner.h"
#include "app/headless/scenario.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(STOPLINE_ASSETS_DIR).parent_path();

std::vector<std::string> yamlBlocks(const fs::path& page) {
  std::ifstream in(page);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  std::vector<std::string> blocks;
  const std::string open = "```yaml\n", close = "```";
  for (auto start = all.find(open); start != std::string::npos; start = all.find(open, start)) {
    start += open.size();
    auto end = all.find(close, start);
    if (end == std::string::npos) break;
    blocks.push_back(all.substr(start, end - start));
    start = end + close.size();
  }
  return blocks;
}

TEST(ScenariosPage, ItsExamplesAreScenariosThatPass) {
  engine::log::quiet(true);
  const auto blocks = yamlBlocks(kRoot / "docs" / "scenarios.md");
  ASSERT_GE(blocks.size(), 4u);  // every example the page shows, the repeat: one included
  for (const auto& yaml : blocks) {
    SCOPED_TRACE(yaml.substr(0, 60));
    app::RunOptions o;
    if (yaml.find("--scene") != std::string::npos || yaml.find("busstop") != std::string::npos)
      o.startScene = kRoot / "tests" / "fixtures" / "drive_loop.yaml";
    auto r = app::runScenarioText(yaml, "scenarios.md", o);
    EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
  }
  engine::engine().reset();
  engine::log::quiet(false);
}

}  // namespace
}  // namespace stopline::test
