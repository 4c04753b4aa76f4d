#pragma once
// Scene files (docs/scene-format.md): the engine's scene source, and the start-up entry point
// that loads the game's assets and scene list.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/asset_library.h"
#include "platform/scene/scene_error.h"

namespace stopline::scene {

// A scene file as read and checked: every kind, field, value and path is known good.
class ParsedFileScene : public engine::ParsedScene {
 public:
  std::string file;
  Tree tree;
  std::shared_ptr<const AssetLibrary> assets;  // keeps the resources it names alive
};

class SceneLoader : public engine::SceneSource {
 public:
  explicit SceneLoader(std::shared_ptr<const AssetLibrary> assets);

  // Any thread: reads and checks the entry's file. Throws SceneError.
  std::shared_ptr<const engine::ParsedScene> parse(const engine::SceneEntry& entry) const override;
  std::shared_ptr<const ParsedFileScene> parseFile(const std::filesystem::path& file) const;
  std::shared_ptr<const ParsedFileScene> parseText(std::string_view text, const std::string& fileName) const;
  // Main thread: creates the scene's objects as roots of the current scene, not yet live.
  void instantiate(const engine::ParsedScene& scene, engine::Engine& engine) const override;

  const AssetLibrary& assets() const { return *assets_; }

 private:
  std::shared_ptr<const AssetLibrary> assets_;
};

// The scene list: `scenes:` entries {name, file}, files relative to the list's folder.
// Throws SceneError (unknown keys, repeated names, files that do not exist).
std::vector<engine::SceneEntry> readSceneList(const std::filesystem::path& file);

struct GameAssets {
  std::shared_ptr<AssetLibrary> library;
  std::shared_ptr<SceneLoader> loader;
  std::vector<engine::SceneEntry> scenes;
};

// The game's assets folder: the installed one beside the binary when there is one
// (installedAssetsDir), else assets/ of the source tree this build was made from.
std::filesystem::path defaultAssetsDir();
// Where an installed game keeps its assets: bin/stopline -> share/stopline/assets.
std::filesystem::path installedAssetsDir(const std::filesystem::path& executable);

// Start-up: loads every asset file of `assetsDir`/resources and `assetsDir`/templates, adds
// the resources to the engine, and sets the engine's scene list (`assetsDir`/scenes/scenes.yaml)
// and scene source. Then `engine.loadFirstScene()` starts the game. Throws SceneError.
GameAssets loadGameAssets(engine::Engine& engine, const std::filesystem::path& assetsDir = defaultAssetsDir());

}  // namespace stopline::scene
