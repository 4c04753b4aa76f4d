// The complete examples of docs/scene-format.md load against the game's registered scripts, so
// the page other authors write scenes from stays true.
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/scene_loader.h"

namespace stopline::scene {
namespace {

// Pulls the fenced YAML blocks out of a Markdown page, sorts them by the key each one begins with
// and loads them as the game would. Blocks come back in page order, and one whose closing fence is
// missing ends the search and is dropped. The asset blocks fill a library first, because the scene
// block is then parsed against that same library. The list block is written to a temporary folder
// beside small scene files, so that readSceneList can read it and its names can be compared with
// the game's own list.
std::vector<std::string> yamlBlocks(const std::filesystem::path& page) {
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

// Searching backwards from position 0 can match only at index 0, so the rest of a long block is
// not scanned.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST(SceneFormatPage, ItsCompleteExamplesLoad) {
  const auto page = defaultAssetsDir().parent_path() / "docs" / "scene-format.md";
  const auto blocks = yamlBlocks(page);
  ASSERT_FALSE(blocks.empty()) << page;

  const auto folder = std::filesystem::path(::testing::TempDir()) / "scene_format_page";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path() / "fixtures" / "four_pixels.png",
                             folder / "lock.png", std::filesystem::copy_options::overwrite_existing);

  std::vector<AssetLibrary::Source> assetFiles;
  std::vector<std::string> scenes, lists;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The number counts every YAML block on the page, also those that fit no branch below, so
    // "example 3" in an error is the third block a reader meets.
    const std::string name = "scene-format.md example " + std::to_string(i + 1);
    if (startsWith(blocks[i], "templates:") || startsWith(blocks[i], "resources:"))
      assetFiles.push_back({name, blocks[i], folder});
    else if (startsWith(blocks[i], "scene:") || startsWith(blocks[i], "objects:"))
      scenes.push_back(blocks[i]);
    else if (startsWith(blocks[i], "scenes:"))
      lists.push_back(blocks[i]);
  }
  // These counts have to change along with the page. They also guard the indexing of scenes[0] and
  // lists[0] below, which needs one element in each.
  ASSERT_EQ(assetFiles.size(), 2u);
  ASSERT_EQ(scenes.size(), 1u);
  ASSERT_EQ(lists.size(), 1u);

  auto library = std::make_shared<AssetLibrary>();
  try {
    library->loadSources(assetFiles);
    SceneLoader(library).parseText(scenes[0], "scene-format.md scene example");
  } catch (const SceneError& e) {
    FAIL() << e.what();
  }
  auto wheel = library->get<engine::Texture>("ColourWheel");
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->width, 256);

  // The page's scene list is the game's.
  for (const char* file : {"splash.yaml", "main_menu.yaml", "game_scene.yaml"}) std::ofstream(folder / file) << "objects: []\n";
  std::ofstream(folder / "scenes.yaml") << lists[0];
  std::vector<std::string> pageNames, gameNames;
  for (auto& s : readSceneList(folder / "scenes.yaml")) pageNames.push_back(s.name);
  for (auto& s : readSceneList(defaultAssetsDir() / "scenes" / "scenes.yaml")) gameNames.push_back(s.name);
  EXPECT_EQ(pageNames, gameNames);
}

}  // namespace
}  // namespace stopline::scene
