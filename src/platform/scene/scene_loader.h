#pragma once
// Scene files (docs/scene-format.md): the engine's scene source, and the start-up entry point
// that loads the game's assets and scene list.
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

// Scene files read as YAML on threads of their own before the assets are there: the YAML read
// of a big scene is most of what reading it costs and needs only the file's text, while what
// the text means is checked against the assets (SceneLoader). Each file is read once, for the
// loader given it; a file that cannot be read or is not YAML says so when it is parsed.
class SceneDocuments {
 public:
  explicit SceneDocuments(const std::vector<std::filesystem::path>& files);
  ~SceneDocuments();  // waits for the readings under way
  SceneDocuments(const SceneDocuments&) = delete;
  SceneDocuments& operator=(const SceneDocuments&) = delete;

  struct Document {
    bool readable = false;
    std::string text;
    YAML::Node yaml;
    int errorLine = 0;  // 1-based; 0: the text is YAML
    std::string error;
  };
  // The reading of `file` if it was read from this very text (waiting for it when it is under
  // way), else null. Either way the reading is handed over: it is not kept.
  std::unique_ptr<Document> take(const std::string& file, std::string_view text);

 private:
  std::mutex mutex_;
  std::map<std::string, std::future<std::unique_ptr<Document>>> reading_;
};

class SceneLoader : public engine::SceneSource {
 public:
  // `documents`: files already being read as YAML (readGameAssets reads the scenes after the
  // first so while it reads the assets).
  explicit SceneLoader(std::shared_ptr<const AssetLibrary> assets, std::shared_ptr<SceneDocuments> documents = nullptr);
  ~SceneLoader() override;  // waits for the files being read ahead
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  // Any thread: reads and checks the entry's file. Throws SceneError. A file read again with the
  // same text (the game scene loaded again for the next level) gives the scene read the last
  // time: what a file reads as depends on its text alone.
  std::shared_ptr<const engine::ParsedScene> parse(const engine::SceneEntry& entry) const override;
  std::shared_ptr<const ParsedFileScene> parseFile(const std::filesystem::path& file) const;
  std::shared_ptr<const ParsedFileScene> parseText(std::string_view text, const std::string& fileName) const;
  // Starts reading these files, each on a thread of its own, so that the parse that asks for
  // one later finds it read, or waits for the reading under way instead of reading it again
  // (the game reads its next scenes while the splash plays). A file that cannot be read or
  // has mistakes says so only when it is parsed for a load. A file read ahead already is not
  // started again.
  void readAhead(const std::vector<std::filesystem::path>& files) const;
  // Any thread: frees the scenes read (a scene still in use stays with its user) after waiting
  // for the readings ahead; a file parsed after it is read again.
  void forget() const;
  // Main thread: creates the scene's objects as roots of the current scene, not yet live.
  void instantiate(const engine::ParsedScene& scene, engine::Engine& engine) const override;

  const AssetLibrary& assets() const { return *assets_; }

 private:
  void waitForReadsAhead() const;
  // The scene of a file's text; `yaml` is left holding the text's YAML, for the caller to free.
  std::shared_ptr<const ParsedFileScene> readText(std::string_view text, const std::string& fileName, YAML::Node& yaml) const;

  std::shared_ptr<const AssetLibrary> assets_;
  std::shared_ptr<SceneDocuments> documents_;
  struct Read {
    std::string text;
    std::shared_future<std::shared_ptr<const ParsedFileScene>> scene;  // read, or being read
  };
  mutable std::mutex readMutex_;
  mutable std::map<std::string, Read> read_;  // by file, the last text read and what it gave
  mutable std::vector<std::future<void>> ahead_;  // the readings ahead (under readMutex_)
  mutable std::set<std::string> aheadFiles_;       // the files they read (under readMutex_)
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
// The same in two halves: reading the files (any thread, no engine needed: the window reads
// them while it opens), then putting what was read into the engine (its thread).
// With `readAheadAfter` (the first scene's index in the list), the files of the scenes after it
// are read ahead from the start (scenesAfter): their YAML beside the asset files, what they mean
// as soon as the assets are there.
GameAssets readGameAssets(const std::filesystem::path& assetsDir = defaultAssetsDir(),
                          std::optional<int> readAheadAfter = std::nullopt);
// The files of the scenes of the list other than the first scene's, each once, in list order
// (none when `first` is not in the list).
std::vector<std::filesystem::path> scenesAfter(const std::vector<engine::SceneEntry>& scenes, int first);
void addGameAssets(engine::Engine& engine, const GameAssets& assets);

}  // namespace stopline::scene
