// The game's own asset files, scene list and scenes load without a mistake.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/scene/scene_loader.h"

namespace stopline::scene {
namespace {

using engine::engine;

TEST(GameAssets, EveryAssetFileAndEverySceneLoads) {
  engine().reset();
  GameAssets game;
  try {
    game = loadGameAssets(engine(), defaultAssetsDir());
  } catch (const SceneError& e) {
    FAIL() << e.what();
  }
  std::vector<std::string> names;
  for (auto& s : engine().sceneList()) names.push_back(s.name);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "Splash");
  EXPECT_EQ(names[1], "MainMenu");
  EXPECT_EQ(names[2], "GameScene");
  // The other names the game's buttons load are in the list too.
  EXPECT_THAT(names, ::testing::IsSupersetOf({"Main Menu", "GamePlay"}));

  // Every scene file of the folder, also one the list does not name yet.
  for (const auto& file : std::filesystem::directory_iterator(defaultAssetsDir() / "scenes")) {
    if (file.path().extension() != ".yaml" || file.path().filename() == "scenes.yaml") continue;
    try {
      game.loader->parseFile(file.path());
    } catch (const SceneError& e) {
      ADD_FAILURE() << e.what();
    }
  }

  for (std::size_t i = 0; i < names.size(); ++i) {
    engine::LogCapture log;
    try {
      engine().loadFirstScene(static_cast<int>(i));
    } catch (const std::exception& e) {
      ADD_FAILURE() << names[i] << ": " << e.what();
      continue;
    }
    // A second name of a scene reports the scene's own name.
    const std::string own = names[i] == "Main Menu" ? "MainMenu" : names[i] == "GamePlay" ? "GameScene" : names[i];
    EXPECT_EQ(engine().activeSceneName(), own);
    EXPECT_FALSE(engine().roots().empty()) << names[i];
    for (const auto& line : log.errors()) EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr(".yaml:"))) << names[i];
  }
  engine().reset();
}

// What a scene file reads as, node by node: names, places in the tree, lines, components.
std::vector<std::string> outline(const Tree& tree) {
  std::vector<std::string> lines;
  for (const NodePlan& n : tree.nodes) {
    std::string line = n.name + " " + n.tag + " parent " + std::to_string(n.parent) + " line " + std::to_string(n.line) +
                       (n.active ? "" : " inactive");
    for (const ComponentPlan& c : n.components) {
      line += " " + c.type->name + ":" + std::to_string(c.line);
      for (const FieldPlan& f : c.fields) line += " " + f.field->name + "@" + std::to_string(f.line);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The game's scenes read ahead from the start (their YAML beside the asset files) read as
// they do one at a time when asked for.
TEST(GameAssets, TheScenesReadAheadFromTheStartReadAsTheyDoWhenAskedFor) {
  const GameAssets plain = readGameAssets(defaultAssetsDir());
  const GameAssets ahead = readGameAssets(defaultAssetsDir(), 0);
  const std::vector<std::filesystem::path> after = scenesAfter(ahead.scenes, 0);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(std::find(after.begin(), after.end(), ahead.scenes[0].file), after.end());
  for (const auto& file : after) {
    SCOPED_TRACE(file.string());
    const auto want = plain.loader->parseFile(file), got = ahead.loader->parseFile(file);
    EXPECT_EQ(outline(got->tree), outline(want->tree));
    EXPECT_EQ(got->tree.roots, want->tree.roots);
  }
}

// A mistake in an asset file is said before one in the scene list, read ahead or not.
TEST(GameAssets, AnAssetFilesMistakeIsSaidBeforeTheSceneLists) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "stopline_assets_mistakes";
  std::filesystem::remove_all(dir);
  for (const char* sub : {"resources", "templates", "scenes"}) std::filesystem::create_directories(dir / sub);
  std::ofstream(dir / "resources" / "paint.yaml") << "resources:\n  - Material: {name: paint, colr: [1, 0, 0]}\n";
  std::ofstream(dir / "scenes" / "scenes.yaml") << "scenes:\n  - {name: Splash, file: nowhere.yaml}\n";
  for (const std::optional<int> readAheadAfter : {std::optional<int>(), std::optional<int>(0)}) {
    std::string said;
    try {
      readGameAssets(dir, readAheadAfter);
    } catch (const SceneError& e) {
      said = e.what();
    }
    EXPECT_THAT(said, ::testing::HasSubstr("paint.yaml:2")) << readAheadAfter.has_value();
  }
  std::filesystem::remove(dir / "resources" / "paint.yaml");
  try {
    readGameAssets(dir, 0);
    ADD_FAILURE() << "the scene list names a file that is not there";
  } catch (const SceneError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("nowhere.yaml"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace stopline::scene
