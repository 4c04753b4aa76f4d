// The 3D view drawn in this process into an offscreen framebuffer (under a display: xvfb-run
// with Mesa's software renderer in ./test): the screen is cleared once a frame and shows the
// top screen camera; below the horizon the view shows ground or its haze, never the sky; the
// sun's shadows fall on the ground at every quality, the same from the kept static scenery's
// map as from every caster drawn afresh.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/gl.h"
#include "app/window/gl_textures.h"
#include "app/window/meshes.h"
#include "app/window/offscreen.h"
#include "app/window/scene_renderer.h"
#include "gl_test_window.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace stopline::window {
namespace {

using engine::Vec3;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = gl_.open("renderer test", kWidth, kHeight); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(gl_.target().ok());
    fbo_ = gl_.target().framebuffer();
    engine::engine().reset();
    grey_->color = {0.6f, 0.6f, 0.6f, 1};
  }

  void TearDown() override {
    engine::engine().reset();
    gl_.close();
  }

  engine::Camera& camera(const char* name, Vec3 at, Vec3 euler, float depth = 0) {
    engine::Object& o = engine::engine().createObject(name);
    o.localPosition = at;
    o.setEulerAngles(euler);
    auto& c = o.addComponent<engine::Camera>();
    c.depth = depth;
    engine::engine().enterWorld(o);
    return c;
  }

  // A camera drawing a 64² map from high above, as the HUD's is.
  void mapCamera() {
    auto target = std::make_shared<engine::Texture>();
    target->name = "Map";
    target->renderTarget = true;
    target->width = target->height = 64;
    camera("Map", {0, 50, 0}, {90, 0, 0}).targetTexture = engine::ResRef<engine::Texture>(target);
  }

  void box(Vec3 at, Vec3 size) {
    engine::Object& o = engine::engine().createObject("Box");
    o.localPosition = at;
    o.localScale = size;
    o.addComponent<engine::MeshRenderer>().setMaterial(engine::ResRef<engine::Material>(grey_));
    engine::engine().enterWorld(o);
  }

  // Draws the frame and reads it back (row 0 at the top).
  std::vector<unsigned char> draw(SceneRenderer& renderer, View view = View::Shown,
                                  const std::optional<engine::Colour>& dim = std::nullopt) {
    renderer.render(engine::engine(), kWidth, kHeight, textures_, fbo_, view, dim);
    return gl_.read();
  }

  static Rgb at(const std::vector<unsigned char>& p, int x, int y) {
    const unsigned char* c = &p[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
    return {c[0], c[1], c[2]};
  }

  // Where a world point lands on the screen (top-left origin), for a camera drawn at this size.
  static bool project(const engine::Camera& c, Vec3 p, int& x, int& y) {
    const Mat4 vp = Mat4::perspective(c.fieldOfView, static_cast<float>(kWidth) / kHeight, c.nearClip, c.farClip) *
                    viewMatrix(c.object());
    const float cx = vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3);
    const float cy = vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3);
    const float w = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
    if (w <= 0) return false;
    x = static_cast<int>((cx / w * 0.5f + 0.5f) * kWidth);
    y = static_cast<int>((0.5f - cy / w * 0.5f) * kHeight);
    return true;
  }

  GlTestWindow gl_;  // what the frames are drawn into and read back from
  GLuint fbo_ = 0;
  GlTextures textures_;
  std::shared_ptr<engine::Material> grey_ = std::make_shared<engine::Material>();
};

TEST_F(SceneRendererTest, TheScreenIsClearedOnceAFrameAndShowsTheTopScreenCamera) {
  SceneRenderer renderer;
  ASSERT_TRUE(renderer.ready());
  // No camera: an empty frame, cleared once.
  draw(renderer);
  EXPECT_EQ(renderer.lastFrame().screenClears, 1);

  box({0, 1, 0}, {2, 2, 2});
  camera("Below", {0, 2, -10}, {0, 0, 0}, 0).background = {0.2f, 0.9f, 0.2f, 1};
  camera("Top", {0, 2, -10}, {-30, 0, 0}, 5).background = {0.9f, 0.3f, 0.2f, 1};  // looking up: sky above
  mapCamera();
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const auto pixels = draw(renderer);
    EXPECT_EQ(renderer.lastFrame().screenClears, 1);
    // The sky at the top is the top camera's: reddish, not the green of the one below it.
    const Rgb sky = at(pixels, kWidth / 2, 2);
    EXPECT_GT(sky.r, sky.g) << sky.r << " " << sky.g << " " << sky.b;
  }
}

// In play the game draws each of its frames once and the maps and the shadow map skip every
// other one; a screenshot taken after frames that were not drawn must not show old ones.
TEST_F(SceneRendererTest, MapsAndShadowsSkipEveryOtherFrameButAreDrawnAfreshAfterUndrawnFrames) {
  SceneRenderer renderer(Quality::Normal);
  ASSERT_TRUE(renderer.ready());
  box({0, 1, 0}, {2, 2, 2});
  camera("Eye", {0, 3, -10}, {10, 0, 0});
  mapCamera();
  uint64_t& gameFrame = engine::engine().time().frameCount;
  draw(renderer);
  // Game frames begun before each draw: 1 is play, 0 the same frame drawn again (measuring a
  // frame's cost), more a gap; each kind after both parities of the frame before.
  for (const int begun : {1, 1, 0, 0, 5, 1, 5, 0, 1, 40}) {
    SCOPED_TRACE(begun);
    gameFrame += static_cast<uint64_t>(begun);
    draw(renderer);
    const FrameStats& f = renderer.lastFrame();
    if (begun > 1) {
      EXPECT_EQ(f.targetsDrawn, 1);
      EXPECT_TRUE(f.shadowPass);
    } else {
      // Every other frame: exactly one of this frame and the next draws them.
      EXPECT_EQ(f.targetsDrawn == 1, f.shadowPass);
    }
  }
  // Two frames of play in a row: one draws the map and the shadows, the other shows them again.
  int drawn = 0;
  for (int i = 0; i < 2; ++i) {
    ++gameFrame;
    draw(renderer);
    drawn += renderer.lastFrame().targetsDrawn;
    EXPECT_NE(renderer.lastFrame().shadowPass, renderer.lastFrame().shadowReused);
  }
  EXPECT_EQ(drawn, 1);
}

// Under a splash or a loading screen the UI hides the 3D view: it is not drawn, but the maps
// and mirrors the UI may show over it are, and the frame that shows the view again has
// shadows drawn for it, not the ones of the last frame shown.
TEST_F(SceneRendererTest, AViewTheUiHidesIsOnlyClearedAndShowsFreshShadowsWhenItComesBack) {
  SceneRenderer renderer(Quality::Normal);
  ASSERT_TRUE(renderer.ready());
  box({0, 1, 0}, {2, 2, 2});
  camera("Eye", {0, 3, -10}, {10, 0, 0}).background = {0.9f, 0.3f, 0.2f, 1};
  mapCamera();
  uint64_t& gameFrame = engine::engine().time().frameCount;
  draw(renderer);
  // Hidden for one frame or two, starting on either parity of the frame count.
  for (const int hiddenFrames : {1, 2, 1, 2, 3}) {
    SCOPED_TRACE(hiddenFrames);
    int mapsDrawn = 0;
    for (int i = 0; i < hiddenFrames; ++i) {
      ++gameFrame;
      const auto pixels = draw(renderer, View::HiddenByUi);
      const FrameStats& f = renderer.lastFrame();
      EXPECT_TRUE(f.viewHidden);
      EXPECT_EQ(f.meshDraws, f.targetsDrawn);  // the box, in the map only
      EXPECT_FALSE(f.shadowPass);
      EXPECT_EQ(f.screenClears, 1);
      mapsDrawn += f.targetsDrawn;
      // Cleared to the empty frame's dark grey, not the camera's background.
      const Rgb p = at(pixels, kWidth / 2, kHeight / 2);
      EXPECT_LT(p.r, 40);
    }
    if (hiddenFrames >= 2) {
      EXPECT_GE(mapsDrawn, 1);
    }
    ++gameFrame;
    draw(renderer);
    EXPECT_FALSE(renderer.lastFrame().viewHidden);
    EXPECT_GT(renderer.lastFrame().meshDraws, 0);
    EXPECT_TRUE(renderer.lastFrame().shadowPass);
  }
}

TEST_F(SceneRendererTest, BelowTheHorizonTheViewShowsGroundOrHazeNeverSky) {
  SceneRenderer renderer;
  ASSERT_TRUE(renderer.ready());
  struct Case {
    float height, pitch, farClip;
  } cases[] = {{0.5f, 0, 2000}, {2, 5, 2000}, {2, -20, 2000}, {30, 25, 2000}, {300, 40, 2000},
               {2, 0, 120},     {40, 10, 150}, {1, -60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", pitch " + std::to_string(c.pitch) + ", far " +
                 std::to_string(c.farClip));
    engine::engine().reset();
    engine::Camera& cam = camera("Eye", {3, c.height, -7}, {c.pitch, 30, 0});
    cam.farClip = c.farClip;
    const auto pixels = draw(renderer);
    // The horizon's row: any point at eye height straight ahead lies on it.
    const Vec3 eye = cam.object().position();
    const float yaw = 30 * 3.14159265f / 180;
    int hx = 0, hy = 0;
    ASSERT_TRUE(project(cam, {eye.x + std::sin(yaw) * 50, eye.y, eye.z + std::cos(yaw) * 50}, hx, hy));
    // The haze at the horizon is the background lightened by a quarter towards white.
    const engine::Colour bg = cam.background;
    const int hazeBlueness = static_cast<int>(std::lround(0.75f * (bg.b - bg.g) * 255));
    int below = 0;
    for (int y = std::max(hy + 2, 0); y < kHeight; ++y)
      for (int x = 0; x < kWidth; x += 8) {
        const Rgb p = at(pixels, x, y);
        // The sky deepens to blue above the horizon; nothing under it is bluer than the haze.
        EXPECT_LE(p.b - p.g, hazeBlueness + 3) << "at (" << x << ", " << y << ") below the horizon row " << hy;
        ++below;
      }
    if (hy < kHeight - 4) {
      EXPECT_GT(below, 0);
    }
    if (hy > 4) {
      // Above the horizon it is sky, bluer than at the horizon.
      const Rgb up = at(pixels, kWidth / 2, 0);
      EXPECT_GT(up.b - up.g, hazeBlueness + 10);
    }
  }
}

TEST_F(SceneRendererTest, TheSunsShadowsFallOnTheGroundAtEveryQualityAndNoneWithoutThem) {
  // (Below high the 3D view is drawn smaller and scaled up: the shadows survive it.)
  // A tower on the ground seen from above; its shadow falls away from the sun.
  box({0, 2, 0}, {1, 4, 1});
  engine::Camera& cam = camera("Eye", {0, 22, -14}, {55, 0, 0});
  const Vec3 sun = towardsTheSun();
  const Vec3 shade{-sun.x / sun.y * 2.5f, 0, -sun.z / sun.y * 2.5f};  // under the shadow of the tower's middle
  int sx = 0, sy = 0, lx = 0, ly = 0;
  ASSERT_TRUE(project(cam, shade, sx, sy));
  ASSERT_TRUE(project(cam, {-shade.x, 0, -shade.z}, lx, ly));  // the sunny side
  ASSERT_TRUE(sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight);

  QualitySettings none = settingsFor(Quality::Low);
  none.shadows = false;
  struct Level {
    const char* name;
    QualitySettings settings;
    bool shadows, scaled;  // the 3D view drawn smaller and scaled up
  } qualities[] = {{"low", settingsFor(Quality::Low), true, true},
                   {"normal", settingsFor(Quality::Normal), true, true},
                   {"high", settingsFor(Quality::High), true, false},
                   {"low without shadows", none, false, true}};
  for (const auto& q : qualities) {
    SCOPED_TRACE(q.name);
    SceneRenderer renderer(q.settings);
    ASSERT_TRUE(renderer.ready());
    EXPECT_EQ(renderer.quality().shadows, q.shadows);
    const auto pixels = draw(renderer);
    EXPECT_EQ(renderer.lastFrame().shadowPass, q.shadows);
    EXPECT_EQ(renderer.lastFrame().scaledUp, q.scaled);
    const Rgb shaded = at(pixels, sx, sy), sunny = at(pixels, lx, ly);
    const int s = shaded.r + shaded.g + shaded.b, l = sunny.r + sunny.g + sunny.b;
    if (q.shadows)
      EXPECT_LT(s * 10, l * 7) << "no shadow: " << s << " against " << l << " in the sun";
    else
      EXPECT_NEAR(s, l, l / 20 + 3) << "a shadow without shadows";
  }
}

TEST_F(SceneRendererTest, ShadowsFromTheKeptStaticSceneryMapAreThoseOfEveryCasterDrawnAfresh) {
  // A town of static towers and a box that moves, watched by a camera that moves a little (the
  // shadow map stays inside the static scenery's kept map), then far (it must be drawn again).
  // A small map (25 cm texels, a kept margin of 8 m) makes a texel's misplacement show.
  auto tower = [&](engine::Object& parent, Vec3 at, float height) {
    engine::Object& o = engine::engine().createObject("Tower", &parent);
    o.localPosition = {at.x, height / 2, at.z};
    o.localScale = {1.5f, height, 1.5f};
    o.addComponent<engine::MeshRenderer>().setMaterial(engine::ResRef<engine::Material>(grey_));
  };
  auto makeTown = [&](float shift) -> engine::Object& {
    engine::Object& town = engine::engine().createObject("Town");
    town.addComponent<engine::StaticScenery>();
    for (Vec3 at : {Vec3{6, 0, 0}, Vec3{-7, 0, 4}, Vec3{2, 0, 12}, Vec3{-3, 0, -20}, Vec3{9, 0, 30}})
      tower(town, {at.x + shift, 0, at.z}, 6);
    engine::engine().enterWorld(town);
    return town;
  };
  engine::Object* town = &makeTown(0);
  engine::Object& mover = engine::engine().createObject("Bus");
  mover.localScale = {2, 3, 5};
  mover.addComponent<engine::MeshRenderer>().setMaterial(engine::ResRef<engine::Material>(grey_));
  engine::engine().enterWorld(mover);
  engine::Camera& cam = camera("Eye", {0, 22, -14}, {55, 0, 0});

  QualitySettings kept{.shadows = true, .shadowMapSize = 256, .shadowReach = 32, .staticShadowMargin = 32, .renderScale = 1.0f};
  QualitySettings fresh = kept;
  fresh.staticShadowMargin = 0;
  SceneRenderer keptRenderer(kept), freshRenderer(fresh);
  ASSERT_TRUE(keptRenderer.ready() && freshRenderer.ready());
  // Drawn until the frame draws its shadow map (it is redrawn every other frame).
  auto drawShadowed = [&](SceneRenderer& r) {
    auto pixels = draw(r);
    if (!r.lastFrame().shadowPass) pixels = draw(r);
    EXPECT_TRUE(r.lastFrame().shadowPass);
    return pixels;
  };
  struct Step {
    const char* what;
    Vec3 camera, mover;
    bool addScenery, replaceTown;  // a second scenery added; the town gone, another in its place
    bool staticRedrawn;
  } steps[] = {
      {"the first frame", {0, 22, -14}, {-2, 1.5f, 2}, false, false, true},
      {"the bus moves", {0, 22, -14}, {-1.3f, 1.5f, 3.1f}, false, false, false},
      {"the camera moves a few centimetres", {0.07f, 22, -13.9f}, {-1, 1.5f, 4}, false, false, false},
      {"the camera moves a few metres", {-3.2f, 22, -9.6f}, {-0.5f, 1.5f, 6}, false, false, false},
      {"the camera moves further than the margin", {1.1f, 22, 1.3f}, {0, 1.5f, 9}, false, false, true},
      {"a street of scenery arrives", {1.1f, 22, 1.3f}, {0, 1.5f, 9}, true, false, true},
      {"the camera comes back", {0.2f, 22, -13}, {0, 1.5f, 9}, false, false, true},
      {"the town is replaced by one laid out further east", {0.2f, 22, -13}, {0, 1.5f, 9}, false, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    cam.object().localPosition = step.camera;
    mover.localPosition = step.mover;
    if (step.addScenery) {
      engine::Object& street = engine::engine().createObject("Street");
      street.addComponent<engine::StaticScenery>();
      tower(street, {-4, 0, 10}, 9);
      engine::engine().enterWorld(street);
    }
    if (step.replaceTown) {
      engine::engine().destroy(*town);
      engine::engine().frame(0);  // the destruction happens at the frame's end
      town = &makeTown(2.5f);
    }
    const auto expected = drawShadowed(freshRenderer);
    const auto got = drawShadowed(keptRenderer);
    EXPECT_EQ(keptRenderer.lastFrame().staticShadowDrawn, step.staticRedrawn);
    EXPECT_FALSE(freshRenderer.lastFrame().staticShadowDrawn);
    int differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != expected[i];
    EXPECT_EQ(differ, 0) << "pixels differ from the shadows of every caster drawn afresh";
  }
  // The static towers do cast: the first tower's shadow lies darker than the ground near it.
  cam.object().localPosition = {0, 22, -14};
  const auto pixels = drawShadowed(keptRenderer);
  const Vec3 sun = towardsTheSun();
  const Vec3 shade{8.5f - sun.x / sun.y * 3, 0, -sun.z / sun.y * 3};
  int sx = 0, sy = 0, lx = 0, ly = 0;
  ASSERT_TRUE(project(cam, shade, sx, sy));
  ASSERT_TRUE(project(cam, {11.5f, 0, -3}, lx, ly));  // in the sun, on the camera's side of the tower
  const Rgb shaded = at(pixels, sx, sy), sunny = at(pixels, lx, ly);
  EXPECT_LT((shaded.r + shaded.g + shaded.b) * 10, (sunny.r + sunny.g + sunny.b) * 7);
}

// A solid's back faces are left out: from outside what is inside it stays hidden behind its
// front, from inside its walls still show. The same for a moving mesh and for static scenery
// (merged, its materials' colours in its corners): a material's new colour shows at once.
TEST_F(SceneRendererTest, SolidsHideWhatIsInsideFromOutsideAndShowTheirWallsFromInside) {
  auto red = std::make_shared<engine::Material>();
  red->color = {0.9f, 0.1f, 0.1f, 1};
  for (const bool scenery : {false, true}) {
    SCOPED_TRACE(scenery ? "static scenery" : "a mesh of its own");
    engine::engine().reset();
    engine::Object& root = engine::engine().createObject("Town");
    if (scenery) root.addComponent<engine::StaticScenery>();
    auto add = [&](Vec3 at, Vec3 size, const std::shared_ptr<engine::Material>& m) {
      engine::Object& o = engine::engine().createObject("Box", &root);
      o.localPosition = at;
      o.localScale = size;
      o.addComponent<engine::MeshRenderer>().setMaterial(engine::ResRef<engine::Material>(m));
    };
    add({0, 3, 0}, {6, 6, 6}, grey_);
    add({0, 3, 0}, {1, 1, 1}, red);  // inside the grey one
    engine::engine().enterWorld(root);
    engine::Camera& eye = camera("Eye", {0, 3, -12}, {0, 0, 0});
    grey_->color = {0.6f, 0.6f, 0.6f, 1};
    SceneRenderer renderer(window::Quality::High);
    ASSERT_TRUE(renderer.ready());
    auto looks = [&](const char* when) {
      SCOPED_TRACE(when);
      const Rgb c = at(draw(renderer), kWidth / 2, kHeight / 2);
      EXPECT_LT(std::abs(c.r - c.g), 30) << "the red box shows: " << c.r << " " << c.g << " " << c.b;
      return c;
    };
    const Rgb outside = looks("from outside");
    EXPECT_GT(outside.r, 30) << "nothing drawn";
    // Repainted blue: merged or not, the next frame shows it.
    grey_->color = {0.2f, 0.3f, 0.9f, 1};
    const Rgb blue = at(draw(renderer), kWidth / 2, kHeight / 2);
    EXPECT_GT(blue.b, blue.r + 40) << "still " << blue.r << " " << blue.g << " " << blue.b;
    grey_->color = {0.6f, 0.6f, 0.6f, 1};
    // From inside, between the boxes' walls, looking away from the red one: the grey box's far
    // wall, not the sky behind it.
    eye.object().localPosition = {0, 3, -2};
    eye.object().setEulerAngles({0, 180, 0});
    const Rgb inside = looks("from inside");
    EXPECT_LT(std::abs(inside.r - inside.b), 30) << "not the grey wall: " << inside.r << " " << inside.g << " " << inside.b;
  }
}

// On the screen what is only a pixel or two across from where it is is left out: a far square
// of static scenery keeps its big pieces and loses its small ones, a near square stays whole,
// a small mesh far away is not drawn, one near by is; a map draws everything.
TEST_F(SceneRendererTest, WhatIsTooSmallToSeeFromAfarIsLeftOutAndNothingElse) {
  auto red = std::make_shared<engine::Material>();
  red->color = {0.9f, 0.1f, 0.1f, 1};
  engine::Object& town = engine::engine().createObject("Town");
  town.addComponent<engine::StaticScenery>();
  auto piece = [&](engine::Object& parent, const char* mesh, Vec3 at, Vec3 size, const std::shared_ptr<engine::Material>& m) {
    engine::Object& o = engine::engine().createObject("Piece", &parent);
    o.localPosition = at;
    o.localScale = size;
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = mesh;
    r.setMaterial(engine::ResRef<engine::Material>(m));
    return &o;
  };
  // Far down the view (its own square of ground): a tall building with a bin at its foot.
  piece(town, "box", {0, 6, 400}, {10, 12, 10}, grey_);
  piece(town, "box", {7, 0.4f, 396}, {0.5f, 0.8f, 0.5f}, red);
  // Near the camera (another square): a bin.
  piece(town, "box", {2, 0.4f, 12}, {0.5f, 0.8f, 0.5f}, red);
  engine::engine().enterWorld(town);
  // Wheels of their own (not scenery): one by the far building, one near.
  engine::Object& wheels = engine::engine().createObject("Wheels");
  piece(wheels, "wheel", {-7, 0.3f, 396}, {0.6f, 0.6f, 0.6f}, grey_);
  piece(wheels, "wheel", {-2, 0.3f, 14}, {0.6f, 0.6f, 0.6f}, grey_);
  engine::engine().enterWorld(wheels);
  const long box = 12, wheel = static_cast<long>(makeMesh("wheel").indices.size() / 3);

  engine::Camera& eye = camera("Eye", {0, 2, 0}, {0, 0, 0});
  QualitySettings settings{.shadows = false, .renderScale = 1.0f};
  SceneRenderer renderer(settings);
  ASSERT_TRUE(renderer.ready());
  struct Case {
    const char* what;
    float z;  // the camera's place along the street
    long drawn, leftOut;  // triangles
  } cases[] = {
      // At 400 m (a 320 × 180 view) a bin or a wheel is a fraction of a pixel, the building 30.
      {"from the street's start", 0, box + box + wheel, box + wheel},
      // Near the far building all of it is drawn; the bin and wheel behind the camera are out
      // of view.
      {"by the far building", 380, box + box + wheel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eye.object().localPosition = {0, 2, c.z};
    const auto pixels = draw(renderer);
    EXPECT_EQ(renderer.lastFrame().triangles, c.drawn);
    EXPECT_EQ(renderer.lastFrame().leftOutSmall, c.leftOut);
    // The far building still shows.
    int x = 0, y = 0;
    ASSERT_TRUE(project(eye, {0, 6, 395}, x, y));
    const Rgb wall = at(pixels, x, y);
    EXPECT_LT(std::abs(wall.r - wall.b), 30) << "not the grey building: " << wall.r << " " << wall.g << " " << wall.b;
  }
  // The near bin is drawn as it was.
  eye.object().localPosition = {0, 2, 0};
  int x = 0, y = 0;
  ASSERT_TRUE(project(eye, {2, 0.4f, 11.75f}, x, y));
  const Rgb bin = at(draw(renderer), x, y);
  EXPECT_GT(bin.r, bin.g + 60) << "not the red bin: " << bin.r << " " << bin.g << " " << bin.b;
  // A map looking down from high above the far building draws its bin and wheel too.
  auto map = std::make_shared<engine::Texture>();
  map->width = map->height = 64;
  map->renderTarget = true;
  engine::Camera& above = camera("Map", {0, 300, 396}, {90, 0, 0});
  above.targetTexture = engine::ResRef<engine::Texture>(map);
  above.farClip = 400;
  renderer.render(engine::engine(), kWidth, kHeight, textures_, fbo_);
  EXPECT_EQ(renderer.lastFrame().leftOutSmall, box + wheel) << "only the screen's far bin and wheel are left out";
}

TEST(SceneSize, TheViewIsDrawnAtItsShareOfEachSideAndNeverEmpty) {
  struct Case {
    float scale;
    int width, height, expectedWidth, expectedHeight;
  } cases[] = {
      {1.0f, 1280, 720, 1280, 720}, {0.75f, 1280, 720, 960, 540}, {0.5f, 1281, 721, 641, 361},
      {0.05f, 1280, 720, 320, 180},  // no smaller than a quarter of each side
      {3.0f, 1280, 720, 1280, 720},  // never larger than the screen
      {0.25f, 2, 1, 1, 1},           // at least a pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " of " + std::to_string(c.width) + " x " + std::to_string(c.height));
    const ScreenSize s = sceneSize(c.scale, c.width, c.height);
    EXPECT_EQ(s.width, c.expectedWidth);
    EXPECT_EQ(s.height, c.expectedHeight);
  }
}

TEST(Quality, AutoIsLowOnASoftwareRendererAndNormalOnAGraphicsCardAndAChosenOneStays) {
  struct Case {
    Quality chosen;
    const char* renderer;
    Quality drawn;
    bool software;
  } cases[] = {
      {Quality::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", Quality::Low, true},
      {Quality::Auto, "softpipe", Quality::Low, true},
      {Quality::Auto, "Mesa swrast", Quality::Low, true},
      {Quality::Auto, "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", Quality::Low, true},
      {Quality::Auto, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", Quality::Normal, false},
      {Quality::Auto, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Quality::Normal, false},
      {Quality::Auto, "", Quality::Normal, false},
      {Quality::High, "llvmpipe (LLVM 15.0.6, 256 bits)", Quality::High, true},
      {Quality::Normal, "llvmpipe (LLVM 15.0.6, 256 bits)", Quality::Normal, true},
      {Quality::Low, "NVIDIA GeForce RTX 3060/PCIe/SSE2", Quality::Low, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveQuality(c.chosen, c.renderer), c.drawn) << c.renderer;
    EXPECT_EQ(softwareRenderer(c.renderer), c.software) << c.renderer;
  }
  Quality parsed = Quality::Normal;
  EXPECT_TRUE(parseQuality("auto", parsed));
  EXPECT_EQ(parsed, Quality::Auto);
  EXPECT_FALSE(parseQuality("Auto", parsed));
}

TEST_F(SceneRendererTest, AViewDrawnSmallerFillsTheScreenAsTheFullSizedOneDoes) {
  // A box on the ground left of the middle, the horizon across the screen: drawn at half size
  // and scaled up, every part of the screen shows what the full-sized view shows there.
  box({-2, 1, 0}, {2, 2, 2});
  camera("Eye", {0, 3, -10}, {8, 0, 0});
  QualitySettings full = settingsFor(Quality::Low), half = full;
  full.renderScale = 1;
  half.renderScale = 0.5f;
  SceneRenderer fullRenderer(full), halfRenderer(half);
  ASSERT_TRUE(fullRenderer.ready() && halfRenderer.ready());
  const auto expected = draw(fullRenderer);
  EXPECT_FALSE(fullRenderer.lastFrame().scaledUp);
  const auto scaled = draw(halfRenderer);
  EXPECT_TRUE(halfRenderer.lastFrame().scaledUp);
  EXPECT_EQ(halfRenderer.lastFrame().screenClears, 1);
  int far = 0, samples = 0;
  for (int y = 2; y < kHeight; y += 7)
    for (int x = 2; x < kWidth; x += 7) {
      const Rgb a = at(expected, x, y), b = at(scaled, x, y);
      ++samples;
      // Edges blur a little when scaled up; the corners and the rims must still be drawn.
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 40) ++far;
    }
  EXPECT_LT(far * 20, samples) << far << " of " << samples << " samples differ";
  for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
    const Rgb a = at(expected, x, y), b = at(scaled, x, y);
    EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 40) << "corner " << x << ", " << y;
  }
}

// A panel's screen-wide dimming: over a view drawn smaller it is laid over the picture before
// it is scaled up, and the screen shows what the layer blended over the screen would; at full
// size it is left to the UI and the view is drawn as it is.
TEST_F(SceneRendererTest, ADimmingLayerIsLaidOverAViewDrawnSmallerAndLeftToTheUiAtFullSize) {
  box({-2, 1, 0}, {2, 2, 2});
  camera("Eye", {0, 3, -10}, {8, 0, 0});
  const engine::Colour dim{0.02f, 0.03f, 0.05f, 0.7f};
  for (float scale : {0.5f, 1.0f}) {
    SCOPED_TRACE(scale);
    QualitySettings settings = settingsFor(Quality::Low);
    settings.renderScale = scale;
    SceneRenderer renderer(settings);
    ASSERT_TRUE(renderer.ready());
    const auto plain = draw(renderer);
    EXPECT_FALSE(renderer.lastFrame().screenDimmed);
    const auto dimmed = draw(renderer, View::Shown, dim);
    EXPECT_EQ(renderer.lastFrame().screenDimmed, scale < 1);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb a = at(plain, x, y), b = at(dimmed, x, y);
        auto over = [&](int c, float d) { return scale < 1 ? static_cast<int>(std::lround(d * 255 * dim.a + c * (1 - dim.a))) : c; };
        worst = std::max({worst, std::abs(over(a.r, dim.r) - b.r), std::abs(over(a.g, dim.g) - b.g),
                          std::abs(over(a.b, dim.b) - b.b)});
      }
    // Scaled up after the layer, not before: a level or two of rounding apart.
    EXPECT_LE(worst, 2);
  }
}

// On a software renderer the scene is flushed to its threads in runs of triangles as it is
// drawn, and once more after the scaled-up copy: the picture is the same as drawn in one go.
TEST_F(SceneRendererTest, AViewHandedOverInRunsOfTrianglesDrawsTheSamePicture) {
  for (int i = 0; i < 40; ++i) box({static_cast<float>(i % 8) * 2.5f - 9, 1, static_cast<float>(i / 8) * 3}, {1.5f, 2, 1.5f});
  camera("Eye", {0, 6, -14}, {18, 0, 0});
  for (float scale : {0.5f, 1.0f}) {
    SCOPED_TRACE(scale);
    QualitySettings oneGo = settingsFor(Quality::Low), inRuns = oneGo;
    oneGo.renderScale = inRuns.renderScale = scale;
    inRuns.handOverTriangles = 50;
    SceneRenderer whole(oneGo), runs(inRuns);
    ASSERT_TRUE(whole.ready() && runs.ready());
    const auto expected = draw(whole);
    EXPECT_EQ(whole.lastFrame().handOvers, 0);
    const auto drawn = draw(runs);
    const FrameStats& f = runs.lastFrame();
    // A run is handed over at the draw that fills it, each five boxes of 12 triangles here; then
    // the scaled-up copy.
    EXPECT_GT(f.triangles, 300);
    EXPECT_EQ(f.handOvers, f.triangles / 60 + (scale < 1 ? 1 : 0));
    EXPECT_TRUE(drawn == expected);
  }
}

}  // namespace
}  // namespace stopline::window
