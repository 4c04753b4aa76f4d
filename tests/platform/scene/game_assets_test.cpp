// The game's own asset files, scene list and scenes load without a mistake.
#include <string>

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

}  // namespace
}  // namespace stopline::scene
