#pragma once
// The 3D view: every active, enabled Camera draws the active objects' MeshRenderers, lit by a
// sun, in their materials' colours. Cameras with a render-target texture draw into it first
// (RawImages show it); then the screen cameras draw in increasing depth, the last on top.
// A screen camera clears to a sky that fades from its background colour at the horizon to a
// deeper blue overhead, over an endless grassy ground with a faint grid (just below y = 0, so a
// ground the scene brings itself stays on top); far things fade into the haze.
//
// Conventions: Y is up; a camera looks along its object's +Z with +Y up and +X to the right
// (the way vehicles face), its vertical field of view from Camera::fieldOfView; its pose is its
// object's world position and rotation.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window/gl.h"
#include "app/window/gl_math.h"
#include "app/window/gl_textures.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace stopline::window {

// Active, enabled cameras in drawing order: render-target cameras, then screen cameras, each
// by increasing depth (hierarchy order between equal depths).
std::vector<engine::Camera*> camerasInDrawOrder(const engine::Engine& engine);

// World to view space (OpenGL's, looking down -z) for a camera on `object`.
Mat4 viewMatrix(const engine::Object& object);

// Every MeshRenderer that shows, with its world transform; a static scenery subtree shows as
// one entry with its marker instead (drawn merged).
struct MeshDraw {
  const engine::MeshRenderer* renderer = nullptr;
  Mat4 world;
  const engine::StaticScenery* scenery = nullptr;
};
std::vector<MeshDraw> collectMeshes(const engine::Engine& engine);

// A mesh uploaded for drawing: its vertex array and the two buffers behind it.
struct GpuBuffers {
  GLuint vao = 0, vbo = 0, ebo = 0;
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool ready() const;
  // Draws the frame's 3D part into `screen` (0: the window's framebuffer) of width × height
  // pixels, and leaves it bound.
  void render(const engine::Engine& engine, int width, int height, GlTextures& textures, GLuint screen = 0);

 private:
  struct GpuMesh {
    GpuBuffers buffers;
    std::vector<std::pair<uint32_t, uint32_t>> parts;  // first index, count
  };
  const GpuMesh& mesh(const std::string& name);
  void drawCamera(const engine::Camera& camera, const std::vector<MeshDraw>& meshes, int width, int height,
                  bool toScreen, GlTextures& textures);
  // How a material is shaded: its colour alone, or with its texture over the mesh's UVs or
  // tiled over the ground plane (the texture is set when there is one).
  enum class Shading { Plain, UvTexture, WorldTexture };
  static Shading shadingOf(const engine::Material* material, GlTextures& textures, GLuint& texture);
  struct MeshProgram {
    GLuint id = 0;
    GLint model = -1, normal = -1, viewProjection = -1, sun = -1, camera = -1, colour = -1, worldTile = -1, haze = -1,
          hazeScale = -1, texture = -1;
  };

  // The opaque parts of the meshes, or the see-through ones (a colour's alpha below 1).
  void drawMeshes(const std::vector<MeshDraw>& meshes, GlTextures& textures, bool seeThrough);

  // A static scenery subtree merged into one mesh per material, in world space.
  struct Batch {
    engine::Ref<engine::StaticScenery> scenery;
    struct Group {
      std::shared_ptr<engine::Material> material;
      GpuBuffers buffers;
      GLsizei count = 0;
    };
    std::vector<Group> groups;
  };
  Batch& batch(const engine::StaticScenery& scenery);
  void dropGoneBatches();
  void drawBatch(const Batch& batch, GlTextures& textures, bool seeThrough, Shading shading);

  std::vector<std::unique_ptr<Batch>> batches_;
  std::array<MeshProgram, 3> meshPrograms_;  // by Shading
  GLuint skyProgram_ = 0;
  GLuint groundProgram_ = 0;
  GLuint emptyVao_ = 0;
  std::map<std::string, GpuMesh, std::less<>> meshes_;
};

}  // namespace stopline::window
