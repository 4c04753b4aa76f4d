#pragma once
// The 3D view: every active, enabled Camera draws the active objects' MeshRenderers in their
// materials' colours, lit by a sun and by the sky above and the ground below (hemisphere light),
// each material flat- or smooth-shaded. The screen camera's shadow map is drawn first; then
// cameras with a render-target texture draw into it (RawImages show it; a map or a mirror is
// redrawn every other frame); then the screen camera of the greatest depth draws the screen
// (one drawn over the whole screen hides those below it).
// On the screen: shadows of everything opaque (vehicles, buildings, props, people) fall on the
// ground and on each other from a shadow map that follows the camera; far things fade into the
// haze; behind everything a sky that deepens from the horizon to the zenith with the sun in it,
// over an endless grassy ground (just below y = 0, so a ground the scene brings itself stays on
// top) that reaches the horizon: below the horizon the view only ever shows ground or haze.
// The screen is cleared once a frame (its depth: sky and ground cover every pixel the scene
// leaves). What would be less than a couple of the 3D view's pixels across on the screen (a
// far wheel, a bin or a lane's dash down the street) is left out there. A software renderer is
// handed the scene in runs of triangles as it is drawn, so its threads draw while the rest is
// prepared.
//
// Conventions: Y is up; a camera looks along its object's +Z with +Y up and +X to the right
// (the way vehicles face), its vertical field of view from Camera::fieldOfView; its pose is its
// object's world position and rotation.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/gl.h"
#include "app/window/gl_math.h"
#include "app/window/gl_textures.h"
#include "app/window/offscreen.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace stopline::window {

// A pass left out, for measuring what it costs: STOPLINE_DRAW_OFF names them, separated by
// commas (opaque, seethrough, ground, sky, shadows, shadowpass, textures, targets, screen; ui in
// the window; staticshadow: no kept map of the static scenery's shadows, every caster drawn each
// time; smallfar: what is small seen from afar drawn too).
bool drawingOff(std::string_view pass);

// The size the 3D view is drawn at for a screen of width × height at a render scale (0.25 to
// 1 of each side, at least a pixel); it is then scaled up to fill the screen.
struct ScreenSize {
  int width = 0, height = 0;
};
ScreenSize sceneSize(float renderScale, int width, int height);

// Active, enabled cameras in drawing order: render-target cameras, then screen cameras, each
// by increasing depth (hierarchy order between equal depths).
std::vector<engine::Camera*> camerasInDrawOrder(const engine::Engine& engine);

// The unit direction towards the sun (it lights the world from there, shadows fall away from it).
engine::Vec3 towardsTheSun();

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

// How much the view draws, for machines that cannot afford it all: Low a 512² shadow map 64 m
// across round the camera and the 3D view at half the screen's width and height; Normal a 1024²
// shadow map as wide and the 3D view at two thirds of each side; High a 2048² shadow map 100 m
// across and the 3D view at the screen's full size. The UI is always drawn at full size. Auto
// (the default) is Low on a software renderer and Normal on a graphics card.
enum class Quality { Low, Normal, High, Auto };
struct QualitySettings {
  bool shadows = true;
  int shadowMapSize = 1024;
  float shadowReach = 32;  // metres from the shadow map's centre to its edge
  // Texels kept round the shadow map on each side in the static scenery's own depth map, which
  // is only redrawn when the shadow map has moved further than that (0: no such map, every
  // caster drawn each time).
  int staticShadowMargin = 0;
  float renderScale = 1;   // the 3D view's size, as a share of the screen's width and height
  // A software renderer's threads only start on what it is handed at a flush (or a change of
  // framebuffer). Handed the scene in runs of this many triangles, they draw one run while the
  // next is prepared, instead of all of it after. 0: at the frame's end, as a graphics card
  // takes it.
  long handOverTriangles = 0;
};
QualitySettings settingsFor(Quality quality);
// "low", "normal", "high", "auto"; false for anything else.
bool parseQuality(std::string_view text, Quality& quality);
// The quality drawn for a chosen one on the GL renderer of that name (GL_RENDERER): Auto becomes
// Low on a software rasteriser (Mesa's llvmpipe, softpipe or swrast; SwiftShader in a browser
// without a graphics card) and Normal otherwise; the others stay as chosen.
Quality resolveQuality(Quality chosen, std::string_view glRenderer);
// Whether the GL renderer of that name draws on the processor.
bool softwareRenderer(std::string_view glRenderer);

// What the last frame did, for tests and measures.
struct FrameStats {
  int screenClears = 0;     // clears of the screen's framebuffer
  int meshDraws = 0;        // draw calls of meshes on the screen
  long triangles = 0;       // the triangles those draws hand over
  int culled = 0;           // meshes and scenery chunks left out as outside the view
  long leftOutSmall = 0;    // triangles left out as too small to see from where they are
  bool shadowPass = false;  // the shadow map was drawn
  bool shadowReused = false;  // the last frame's shadow map was shown again
  bool staticShadowDrawn = false;  // the static scenery's depth map was drawn afresh
  bool scaledUp = false;      // the 3D view was drawn smaller and scaled up to the screen
  bool screenDimmed = false;  // the dimming layer asked for was laid over the 3D view
  int targetsDrawn = 0;       // maps and mirrors drawn
  bool viewHidden = false;    // the UI hid the 3D view: only its maps and mirrors were drawn
  int handOvers = 0;          // flushes that handed a run of triangles to a software renderer
};

// Whether the UI leaves any of the screen's 3D view to be seen (ui_scene.h: hidesScreen).
enum class View { Shown, HiddenByUi };

class SceneRenderer {
 public:
  explicit SceneRenderer(Quality quality = Quality::Normal);  // Auto: by the context's renderer
  explicit SceneRenderer(const QualitySettings& settings);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool ready() const;
  // Draws the frame's 3D part into `screen` (0: the window's framebuffer) of width × height
  // pixels, and leaves it bound. A view the UI hides is only cleared; the maps and mirrors the
  // UI may show over it are drawn as ever. `dim`, a see-through colour over the whole screen,
  // is laid over the 3D view when it is drawn smaller and scaled up (the 3D view then covers
  // the screen, and the layer costs a quarter of its pixels there); lastFrame().screenDimmed
  // says whether it was, else the UI must draw it.
  void render(const engine::Engine& engine, int width, int height, GlTextures& textures, GLuint screen = 0,
              View view = View::Shown, const std::optional<engine::Colour>& dim = std::nullopt);
  const FrameStats& lastFrame() const { return stats_; }
  const QualitySettings& quality() const { return quality_; }

 private:
  struct GpuMesh {
    GpuBuffers buffers;
    std::vector<std::pair<uint32_t, uint32_t>> parts;  // first index, count
    engine::Vec3 lo, hi;                                // model-space bounds
    int winding = 0;  // a closed solid's (meshes.h: solidWinding): its back faces are left out
  };
  const GpuMesh& mesh(const std::string& name, bool flat);
  void drawCamera(const engine::Camera& camera, const std::vector<MeshDraw>& meshes, int width, int height,
                  bool toScreen, GlTextures& textures);
  // The sun's depth over the area round the camera, for the screen's shadows.
  void drawShadowMap(const engine::Camera& camera, const std::vector<MeshDraw>& meshes);
  static const engine::Material* materialOf(const engine::MeshRenderer& r, std::size_t part);
  // How a material is shaded: its colour alone, or with its texture over the mesh's UVs or
  // tiled over the ground plane (the texture is set when there is one).
  enum class Shading { Plain, UvTexture, WorldTexture };
  static Shading shadingOf(const engine::Material* material, GlTextures& textures, GLuint& texture);
  struct MeshProgram {
    GLuint id = 0;
    GLint model = -1, normal = -1, viewProjection = -1, sun = -1, camera = -1, worldTile = -1, haze = -1,
          hazeScale = -1, texture = -1, skyLight = -1, groundLight = -1, sunLight = -1, shadowMatrix = -1, shadowMap = -1;
    bool built = false;
    unsigned long cameraPass = 0;  // the camera it has the values of
  };
  const MeshProgram& program(Shading shading, bool shadowed);
  // What every mesh program takes from the camera drawing.
  struct CameraUniforms {
    Mat4 viewProjection;
    engine::Vec3 sun, eye, haze;
    float hazeScale = 0;
  };
  CameraUniforms cameraUniforms_;
  unsigned long cameraPass_ = 0;  // counts the cameras drawn
  bool failed_ = false;           // a program did not build

  // A box in world space, and the planes of a view's frustum (inside: a·p + d ≥ 0).
  struct Bounds {
    engine::Vec3 lo, hi;
  };
  using Frustum = std::array<std::array<float, 4>, 6>;
  static Frustum frustumOf(const Mat4& viewProjection);
  static bool visible(const Frustum& f, const Bounds& b);
  static Bounds worldBounds(const Mat4& world, engine::Vec3 lo, engine::Vec3 hi);

  // The opaque parts of the meshes, or the see-through ones (a colour's alpha below 1), of
  // those in the frustum, but for what is less than `smallest` across per metre away (a mesh,
  // a piece of static scenery).
  void drawMeshes(const std::vector<MeshDraw>& meshes, GlTextures& textures, bool seeThrough, bool shadowed,
                  const Frustum& frustum, engine::Vec3 eye, float smallest);
  // Draws the casters among `meshes` in the frustum into the bound depth map: the static
  // scenery's, the rest's, or both.
  enum class Casters { Static, Moving, All };
  void drawShadowCasters(const std::vector<MeshDraw>& meshes, const Frustum& frustum, Casters which);

  // A static scenery subtree merged in world space into one mesh per square of ground (so what
  // is out of view is left out a square at a time) and per way of drawing it: its texture and
  // tiling, opaque or see-through, casting shadows or lying flat. The materials' colours are
  // the corners', rewritten when a material's colour changes.
  struct Batch {
    engine::Ref<engine::StaticScenery> scenery;
    struct Run {  // the corners of one material
      std::shared_ptr<engine::Material> material;
      uint32_t first = 0, count = 0;
      engine::Colour colour;  // what the corners hold
      bool flat = false;      // lit face by face when merged
    };
    struct Group {
      std::shared_ptr<engine::Material> material;  // one of them: all share its texture and tiling
      const engine::Texture* texture = nullptr;
      float worldTile = 0;
      GpuBuffers buffers;
      GLuint colours = 0;  // a buffer of a colour per corner
      GLsizei count = 0;
      Bounds bounds;
      bool seeThrough = false, casts = false;
      int winding = 0;  // of closed solids all wound one way, in world space (0: not all solids)
      std::vector<Run> runs;
      // Its triangles run from those of its largest pieces to those of its smallest, by class
      // of size: per class, the largest piece's size and the count of indices up to its end.
      struct Level {
        float largest = 0;
        GLsizei count = 0;
      };
      std::vector<Level> levels;
      // The indices to draw (from the first) for every piece at least `smallest` across.
      GLsizei countFor(float smallest) const;
    };
    std::vector<Group> groups;
  };
  Batch& batch(const engine::StaticScenery& scenery);
  static void mergeScenery(Batch& b);
  static void uploadColours(Batch::Group& g);  // the runs' colours into the group's buffer
  static void releaseGroup(Batch::Group& g);
  void dropGoneBatches();
  // Brings the merged corners' colours up to their materials'; a batch whose materials changed
  // their texture, tiling or opacity is merged again.
  void refreshBatches();
  unsigned long batchesChanged_ = 0;  // counts the batches made, merged again and dropped
  QualitySettings quality_;
  FrameStats stats_;
  std::vector<std::unique_ptr<Batch>> batches_;
  std::array<MeshProgram, 6> meshPrograms_;  // by Shading, then the same with shadows
  GLuint skyProgram_ = 0, sunProgram_ = 0;
  std::array<GLuint, 2> groundPrograms_{};  // without and with shadows
  struct Shape {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  Shape skyDome_, groundRings_;
  GLuint depthProgram_ = 0;
  GLuint emptyVao_ = 0;
  GLuint dimProgram_ = 0;  // the screen's dimming layer over the 3D view
  GLuint shadowFramebuffer_ = 0, shadowTexture_ = 0;
  GLint depthModel_ = -1, depthViewProjection_ = -1;  // the depth program's uniforms
  // The static scenery's shadow casters, seen from the sun over the shadow map's square and a
  // margin round it, kept while the shadow map stays inside it: each shadow map starts as a copy
  // of its part of it. Both share one light space (the same texels, the same depths), so the copy
  // holds exactly what drawing the scenery again would.
  struct StaticShadow {
    GLuint framebuffer = 0, depth = 0;
    int size = 0;           // texels on a side: the shadow map's and a margin on each side
    bool ready = false;
    long x = 0, y = 0;      // its centre in whole texels across and up the sun's view
    float along = 0;        // and along the sun: the depth both maps measure from
    std::vector<const engine::StaticScenery*> sceneries;  // what it was drawn from
    unsigned long batches = 0;  // and when: the count of merged batches made and dropped then
  };
  StaticShadow staticShadow_;
  // The screen camera's picture at the render scale, before it is scaled up onto the screen.
  std::unique_ptr<Offscreen> sceneTarget_;
  bool sceneTarget(int width, int height);
  // Counts triangles just handed over, and flushes them to a software renderer once a run is
  // full; handOverNow flushes what there is.
  void handOver(long triangles);
  void handOverNow();
  long unflushed_ = 0;  // triangles drawn since the last hand-over
  Mat4 shadowMatrix_;  // world to the shadow map's texture coordinates and depth
  Frustum shadowFrustum_{};  // the box the shadow map covers
  unsigned long frame_ = 0;
  uint64_t gameFrame_ = 0;  // the game's frame count at the last frame drawn
  const engine::Camera* shadowCamera_ = nullptr;  // the camera the shadow map was drawn for (compared only)
  bool shadowReady_ = false;
  std::map<std::string, GpuMesh, std::less<>> meshes_;
};

}  // namespace stopline::window
