#pragma once
// Test-only scripts and a data asset that exercise every field kind of the scene loader, and
// helpers that load YAML text as a scene through the engine. Registered in
// scene_loader_test.cpp.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/scene/scene_loader.h"

namespace stopline::scenetest {

// Holds one field of every kind and records the operations buttons call.
class Probe : public engine::Script {
 public:
  enum class Mode { Off, Slow, Fast };
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label = "unset";
  Mode mode = Mode::Off;
  engine::Colour tint{0, 0, 0, 0};
  engine::Vec3 offset;
  engine::ObjectRef panel;
  engine::Ref<engine::Text> caption;
  engine::Ref<Probe> partner;
  engine::ResRef<engine::Material> paint;
  engine::ResRef<engine::Template> model;
  engine::Array<engine::ObjectRef> panels;
  engine::Array<int> steps;
  engine::Array<engine::ResRef<engine::Material>> paints;
  engine::Array<Mode> modes;

  std::vector<std::string> calls;
  bool createdHere = false;

  void onCreate() override { createdHere = true; }
  void Ping() { calls.push_back("Ping"); }
  void Step(int n) { calls.push_back("Step " + std::to_string(n)); }
  void Volume(float v) { calls.push_back("Volume " + std::to_string(v)); }
  void Open(std::string url) { calls.push_back("Open " + url); }

  static void describe(engine::TypeBuilder<Probe>& t) {
    t.field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("flag", &Probe::flag)
        .field("label", &Probe::label)
        .field("mode", &Probe::mode)
        .field("tint", &Probe::tint)
        .field("offset", &Probe::offset)
        .field("panel", &Probe::panel)
        .field("caption", &Probe::caption)
        .field("partner", &Probe::partner)
        .field("paint", &Probe::paint)
        .field("model", &Probe::model)
        .field("panels", &Probe::panels)
        .field("steps", &Probe::steps)
        .field("paints", &Probe::paints)
        .field("modes", &Probe::modes)
        .op("Ping", &Probe::Ping)
        .op("Step", &Probe::Step)
        .op("Volume", &Probe::Volume)
        .op("Open", &Probe::Open);
  }
};

// A family: a reference to the base takes any member of it.
class BaseProbe : public engine::Script {
 public:
  int level = 0;
  void Reset() { level = 0; }
  static void describe(engine::TypeBuilder<BaseProbe>& t) { t.field("level", &BaseProbe::level).op("Reset", &BaseProbe::Reset); }
};

class DerivedProbe : public BaseProbe {
 public:
  static void describe(engine::TypeBuilder<DerivedProbe>& t) {
    t.field("level", static_cast<int DerivedProbe::*>(&DerivedProbe::level))
        .op("Reset", static_cast<void (DerivedProbe::*)()>(&DerivedProbe::Reset));
  }
};

// A member of the family that declares no operation of its own.
class BareProbe : public BaseProbe {
 public:
  static void describe(engine::TypeBuilder<BareProbe>&) {}
};

class FamilyUser : public engine::Script {
 public:
  engine::Ref<BaseProbe> member;
  static void describe(engine::TypeBuilder<FamilyUser>& t) { t.field("member", &FamilyUser::member); }
};

// A catalogue entry, like the showroom's.
class Catalogue : public engine::Resource {
 public:
  std::string title;
  int price = 0;
  float speed = 0;
  bool locked = true;
  engine::ResRef<engine::Template> model;
  engine::ResRef<engine::Material> body;
  engine::ObjectRef sheet;
  engine::Array<int> tiers;
  static void describe(engine::ResourceBuilder<Catalogue>& t) {
    t.field("title", &Catalogue::title)
        .field("price", &Catalogue::price)
        .field("speed", &Catalogue::speed)
        .field("locked", &Catalogue::locked)
        .field("model", &Catalogue::model)
        .field("body", &Catalogue::body)
        .field("sheet", &Catalogue::sheet)
        .field("tiers", &Catalogue::tiers);
  }
};

// Resources and templates the tests' scenes use.
inline constexpr const char* kTestAssets = R"(resources:
  - Texture: {name: Wheel, generate: colour-wheel, size: 256, wrap: Clamp}
  - Texture: {name: Pixels, file: four_pixels.png}
  - Material: {name: Red, color: [1, 0, 0], mainTexture: Pixels}
  - Material: {name: Blue, color: [0, 0, 1, 0.5], colours: {_EmissionColor: [0.1, 0.2, 0.3]}}
  - Catalogue: {name: CityBus, title: City Bus, price: 1500, speed: 7.5, locked: false, model: BusModel, body: Red, tiers: [1, 2, 3]}
templates:
  - name: BusModel
    components:
      - MeshRenderer: {mesh: box, sharedMaterials: [Red, Blue]}
    children:
      - name: Body
        components:
          - MeshRenderer: {mesh: cylinder, sharedMaterials: [Red]}
  - name: Marker
    tag: busstop
    components:
      - TriggerVolume: {size: [4, 2, 4]}
      - Probe: {panel: Marker/Light, caption: Marker/Sign}
    children:
      - name: Light
        active: false
      - name: Sign
        components:
          - UIRect: {x: 10, y: 20, width: 30, height: 40}
          - Text: {text: "Stop", fontSize: 20}
  - name: LevelButton
    components:
      - Probe: {}
      - Button:
          onClick: [{target: LevelButton, call: Probe.Ping}]
  - name: MarkerPair
    children:
      - copy: Marker
        name: First
      - copy: Marker
        name: Second
        position: [10, 0, 0]
)";

// A library with the test assets, and a loader reading against it.
struct TestAssets {
  std::shared_ptr<scene::AssetLibrary> library = std::make_shared<scene::AssetLibrary>();
  std::shared_ptr<scene::SceneLoader> loader;
  TestAssets();
};

inline std::filesystem::path fixtures() { return std::filesystem::path(__FILE__).parent_path() / "fixtures"; }

inline TestAssets::TestAssets() {
  library->loadText(kTestAssets, "test_assets.yaml", fixtures());
  loader = std::make_shared<scene::SceneLoader>(library);
}

// Loads `text` as the current scene (roots live, creation handlers run), the way the engine
// loads a scene file.
inline void loadSceneText(const scene::SceneLoader& loader, std::string text, const std::string& name = "test.yaml") {
  auto parsed = loader.parseText(text, name);
  engine::engine().setSceneList({{name, {}, [&loader, parsed](engine::Engine& e) { loader.instantiate(*parsed, e); }}});
  engine::engine().loadFirstScene(0);
}

// The component of type T on the live object at `path`.
template <typename T>
T& at(std::string_view path) {
  engine::Object* o = engine::engine().findByPath(path);
  if (!o) throw std::runtime_error("no object at " + std::string(path));
  T* c = o->getComponent<T>();
  if (!c) throw std::runtime_error("no component on " + std::string(path));
  return *c;
}

}  // namespace stopline::scenetest

STOPLINE_ENUM(stopline::scenetest::Probe::Mode, "Off", "Slow", "Fast")
