#pragma once
// What the window draws: materials, textures, mesh renderers and cameras.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace stopline::engine {

// An image readable pixel by pixel (the colour wheel), or the target a camera renders into.
class Texture : public Resource {
 public:
  enum class Wrap { Repeat, Clamp };
  int width = 0;
  int height = 0;
  Wrap wrap = Wrap::Repeat;
  bool renderTarget = false;        // drawn into by a camera; its pixels are the window's
  std::vector<Colour> pixels;       // row 0 is the bottom row; width × height entries

  // Coordinates outside the texture are resolved by the wrap mode (repeat or clamp).
  Colour getPixel(int x, int y) const;
  void setPixel(int x, int y, const Colour& c);
};

// A shared material: every renderer that uses it shows its colour, and painting it paints
// them all. Materials stay loaded for the whole run.
class Material : public Resource {
 public:
  Colour color{1, 1, 1, 1};         // the main colour, "_Color"
  ResRef<Texture> mainTexture;
  std::map<std::string, Colour, std::less<>> colours;  // other colour properties by name
  // Above 0: the texture is laid on from above in world space, one copy every `worldTile`
  // metres along x and z, whatever the mesh (road markings that line up across road pieces).
  float worldTile = 0;
  // Lit face by face (each triangle one shade: the low-poly look) instead of by the mesh's own
  // normals, which round off curved shapes.
  bool flatShading = false;

  Colour getColor(std::string_view property) const;
  void setColor(std::string_view property, const Colour& c);
};

// A visible mesh: a built-in shape (box, cylinder, sphere, plane, wheel) with its materials
// by slot.
class MeshRenderer : public Component {
 public:
  std::string mesh = "box";
  Array<ResRef<Material>> sharedMaterials;

  // The material of slot 0; setting it replaces slot 0 (adding a slot when there is none).
  ResRef<Material> material() const;
  void setMaterial(const ResRef<Material>& m);
  // This renderer's own material in slot 0: a copy of the shared one, made on first use, so
  // that changing it (tinting one obstacle red) leaves every other user of the shared one alone.
  Material& ownMaterial();

  static void describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh).field("sharedMaterials", &MeshRenderer::sharedMaterials);
  }

 private:
  std::shared_ptr<Material> own_;
};

// Marks a subtree of scenery that never moves, switches on or off, or changes its renderers'
// materials once it is in the world (the town's roads and buildings). The window draws it
// merged, a few draws per square of ground instead of one per object; a material's colour
// still shows as it changes.
class StaticScenery : public Component {
 public:
  static void describe(TypeBuilder<StaticScenery>&) {}
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float depth = 0;         // cameras draw in increasing depth; the last one is on top
  float nearClip = 0.3f;
  float farClip = 2000;
  Colour background{0.55f, 0.72f, 0.92f, 1};
  ResRef<Texture> targetTexture;  // set: draws into that texture instead of the screen

  static void describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("depth", &Camera::depth)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background)
        .field("targetTexture", &Camera::targetTexture);
  }
};


}  // namespace stopline::engine
