#pragma once
// The game's resources and templates, read from asset files (docs/scene-format.md). They are
// loaded at start-up, on the main thread, and stay loaded for the whole run; after that the
// library is only read (scene files are parsed against it on worker threads).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/scene/scene_error.h"
#include "platform/scene/scene_tree.h"

namespace stopline::scene {

class AssetLibrary : public AssetLookup {
 public:
  AssetLibrary() = default;
  ~AssetLibrary() override;  // waits for the last batch's YAML to be freed
  AssetLibrary(const AssetLibrary&) = delete;
  AssetLibrary& operator=(const AssetLibrary&) = delete;

  struct Source {
    std::string fileName;            // as errors name it
    std::string text;
    std::filesystem::path folder;    // where image files named in it are found
  };

  // Loads asset files together: they may refer to each other and to what is loaded already.
  // Throws SceneError listing every mistake; nothing of the batch is kept then.
  void loadFiles(const std::vector<std::filesystem::path>& files);
  void loadText(std::string_view text, const std::string& fileName, const std::filesystem::path& folder = {});
  void loadSources(const std::vector<Source>& sources);

  // A resource made in code (tests). Throws std::invalid_argument when the name is taken.
  void add(std::shared_ptr<engine::Resource> resource);

  std::shared_ptr<engine::Resource> find(std::string_view name) const;
  template <typename T>
  std::shared_ptr<T> get(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(find(name));
  }
  std::shared_ptr<const engine::Template> findTemplate(std::string_view name) const;
  // Every resource (templates too), in the order loaded.
  const std::vector<std::shared_ptr<engine::Resource>>& resources() const { return order_; }
  // Registers every resource with the engine, so that scripts find them by name.
  void addTo(engine::Engine& engine) const;

  // AssetLookup
  std::shared_ptr<engine::Resource> resource(std::string_view name) const override { return find(name); }
  const Tree* templateTree(std::string_view name, std::string& whyNot) const override;
  std::vector<std::string> names() const override;

 private:
  std::map<std::string, std::shared_ptr<engine::Resource>, std::less<>> byName_;
  std::map<std::string, std::shared_ptr<FileTemplate>, std::less<>> templates_;
  std::vector<std::shared_ptr<engine::Resource>> order_;
  std::thread freeing_;  // frees the last batch's YAML; joined before the next batch and at the end
};

// The colour wheel (docs/scene-format.md): a size × size HSV wheel.
void makeColourWheel(engine::Texture& texture, int size);
// A size × size steering wheel for the driving HUD: rim, hub, three spokes, a mark at the top.
void makeSteeringWheel(engine::Texture& texture, int size);
// A size × size guide arrow for the HUD: pointing up, yellow with a dark rim, on transparent.
void makeGuideArrow(engine::Texture& texture, int size);
// A road tile's lane markings (see the scene-format page).
void makeRoadLines(engine::Texture& texture, int size, bool northSouth);
// Reads a PNG or JPEG file into the texture (row 0 at the bottom); false with a reason.
bool loadImage(engine::Texture& texture, const std::filesystem::path& file, std::string& whyNot);

}  // namespace stopline::scene
