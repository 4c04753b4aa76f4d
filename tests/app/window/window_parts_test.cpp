// The window's parts that need no display: built-in meshes, the camera's view, the frame
// clock, the sound mixer and its bridge to the engine's audio, the full-screen ad's countdown,
// and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/headless/boot.h"
#include "app/window/ad_overlay.h"
#include "app/window/game_driver.h"
#include "app/window/audio_mixer.h"
#include "app/window/frame_clock.h"
#include "app/window/meshes.h"
#include "app/window/scene_renderer.h"
#include "app/window/window_app.h"
#include "platform/adsdk/banner_view.h"
#include "platform/adsdk/full_screen_ads.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

namespace stopline::window {
namespace {

using engine::Vec3;

TEST(MeshesTest, BuiltInMeshesHaveTheirSizesAndWellFormedTriangles) {
  struct Case {
    const char* name;
    Vec3 min, max;
    std::size_t parts;
  } cases[] = {
      {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1},
      {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 1},
      {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1},
      {"plane", {-5, 0, -5}, {5, 0, 5}, 1},
      {"wheel", {-0.2f, -0.5f, -0.5f}, {0.2f, 0.5f, 0.5f}, 2},  // axle along x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected answer, so the check fails if the function leaves it
    // untouched.
    bool known = false;
    MeshData m = makeBuiltinMesh(c.name, &known);
    EXPECT_TRUE(known);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // The bounds start inside out, so the first vertex replaces all six values.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& v : m.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
      EXPECT_NEAR(v.normal.length(), 1.0f, 1e-4);
    }
    EXPECT_NEAR(lo.x, c.min.x, 1e-4);
    EXPECT_NEAR(lo.y, c.min.y, 1e-4);
    EXPECT_NEAR(lo.z, c.min.z, 1e-4);
    EXPECT_NEAR(hi.x, c.max.x, 1e-4);
    EXPECT_NEAR(hi.y, c.max.y, 1e-4);
    EXPECT_NEAR(hi.z, c.max.z, 1e-4);
    // An index past the end would read outside the vertex array, so the first bad one ends the
    // test.
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    // The parts cover every index once, in order.
    ASSERT_EQ(m.parts.size(), c.parts);
    // Holds where the next part has to begin. For the wheel the first part starts at 0 and the
    // second exactly where the first ends; a gap would leave triangles undrawn and an overlap
    // would draw some twice.
    uint32_t next = 0;
    for (const auto& p : m.parts) {
      EXPECT_EQ(p.firstIndex, next);
      EXPECT_GT(p.indexCount, 0u);
      next += p.indexCount;
    }
    EXPECT_EQ(next, m.indices.size());
  }
  // Starts true this time, to show that an unknown name clears it. The mesh comes back empty and
  // the choice of a substitute is left to the caller.
  bool known = true;
  EXPECT_FALSE(makeBuiltinMesh("teapot", &known).vertices.empty());  // drawn as a box
  EXPECT_FALSE(known);
}

TEST(MeshesTest, AFlattenedMeshLightsEachTriangleByItsOwnFaceFacingOutwards) {
  for (const char* name : {"sphere", "cylinder", "wheel"}) {
    SCOPED_TRACE(name);
    const MeshData smooth = makeBuiltinMesh(name);
    const MeshData flat = flattened(smooth);
    ASSERT_EQ(flat.parts.size(), smooth.parts.size());
    ASSERT_EQ(flat.indices.size(), smooth.indices.size());
    // Flattening gives triangles their own corners but neither adds, drops nor moves triangles
    // between parts, so index ranges taken from the smooth mesh still fit.
    for (std::size_t p = 0; p < flat.parts.size(); ++p) EXPECT_EQ(flat.parts[p].indexCount, smooth.parts[p].indexCount);
    Vec3 lo, hi;
    meshBounds(flat, lo, hi);
    for (std::size_t i = 0; i + 2 < flat.indices.size(); i += 3) {
      const MeshVertex &a = flat.vertices[flat.indices[i]], &b = flat.vertices[flat.indices[i + 1]], &c = flat.vertices[flat.indices[i + 2]];
      // One normal for the three corners, square to the face, pointing away from the middle.
      EXPECT_NEAR((a.normal - b.normal).length() + (a.normal - c.normal).length(), 0, 1e-5);
      // Some triangles of a round mesh have two corners in one place, as at a sphere's poles. They
      // have no area and so no face direction; only the equality of their normals is checked.
      if ((b.position - a.position).cross(c.position - a.position).length() < 1e-6f) continue;
      EXPECT_NEAR(a.normal.dot(b.position - a.position), 0, 1e-4);
      EXPECT_NEAR(a.normal.dot(c.position - a.position), 0, 1e-4);
      // The sum of the corners is three times the triangle's middle, and (lo + hi) × 1.5 is three
      // times the mesh's middle. Their difference points outwards for these convex shapes, so a
      // negative product would mean a normal facing in. The small slack is for rounding.
      EXPECT_GE(a.normal.dot(a.position + b.position + c.position - (lo + hi) * 1.5f), -1e-4);
    }
  }
}

// Which triangles are of closed solids (their back faces can be left out), and which way round
// they run: whole solids, flat-shaded ones, a building without its floor, and surfaces that
// are not solids.
TEST(MeshesTest, TrianglesOfClosedSolidsAreFoundWithTheirWayRound) {
  // Only the sign tells the way round, and which sign a box has is not fixed here. The other
  // expectations are written relative to it.
  const int boxWay = solidWinding(makeBox());
  ASSERT_NE(boxWay, 0) << "a box is a closed solid";
  auto reversed = [](MeshData m) {
    // Swapping two corners of a triangle turns it the other way round and leaves its place and
    // shape alone. The mesh is taken by value, so the caller's copy stays as it was.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
    return m;
  };
  // The box's triangles facing down (its floor), or one side's, left out.
  auto without = [](MeshData m, Vec3 facing) {
    // Keeps the triangles whose normal does not point along the unit vector facing. The vertices
    // stay, even those no longer used; only the index list shrinks.
    std::vector<uint32_t> kept;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position, c = m.vertices[m.indices[i + 2]].position;
      Vec3 n = (b - a).cross(c - a);
      // Scaled to length 1 so that the product with facing is the cosine of the angle between
      // them. A box has no triangles without area, so the length is not zero.
      n = n * (1.0f / n.length());
      if (n.dot(facing) > 0.999f) continue;  // the face on that side (the box's faces face out)
      kept.insert(kept.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
    }
    m.indices = kept;
    // The old index count would reach past the shortened list, so the one part is made anew.
    m.parts = {{0, static_cast<uint32_t>(kept.size())}};
    return m;
  };
  // Two boxes in one mesh, the second turned the other way round.
  MeshData pair = makeBox();
  const MeshData other = reversed(makeBox());
  const auto offset = static_cast<uint32_t>(pair.vertices.size());
  // Moved by 5 along x, the second box spans 4.5 to 5.5 and shares no corner position with the
  // first, which ends at 0.5. Touching boxes could be taken for one piece.
  for (MeshVertex v : other.vertices) {
    v.position.x += 5;
    pair.vertices.push_back(v);
  }
  // The second box's indices count from its own first vertex, so they are raised by the number of
  // vertices already in the pair.
  for (uint32_t i : other.indices) pair.indices.push_back(offset + i);
  const auto boxTriangles = makeBox().indices.size() / 3;

  struct Case {
    const char* what;
    MeshData mesh;
    // A closed solid's triangles carry boxWay or its negative. Twice that value marks a shell open
    // only at its bottom, which is closed once it stands on something. Zero means the triangle
    // belongs to no solid, as when the top or a side is missing.
    std::vector<int> expected;  // per triangle; one entry: the same for all
  };
  const Case cases[] = {
      {"box", makeBox(), {boxWay}},
      {"box, flat-shaded (its corners unshared)", flattened(makeBox()), {boxWay}},
      {"box wound the other way round", reversed(makeBox()), {-boxWay}},
      {"box without its floor", without(makeBox(), {0, -1, 0}), {2 * boxWay}},
      {"box without its top", without(makeBox(), {0, 1, 0}), {0}},
      {"box without a side", without(makeBox(), {1, 0, 0}), {0}},
      {"plane", makePlane(), {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SolidTriangles solid = solidTriangles(c.mesh);
    // There is one entry per triangle, in the order of the index list.
    ASSERT_EQ(solid.winding.size(), c.mesh.indices.size() / 3);
    for (std::size_t t = 0; t < solid.winding.size(); ++t) EXPECT_EQ(solid.winding[t], c.expected.front()) << "triangle " << t;
  }
  EXPECT_EQ(solidWinding(makeSphere()), boxWay) << "its poles' triangles with two corners in one place go with the rest";
  EXPECT_EQ(solidWinding(flattened(makeBox())), boxWay);
  EXPECT_EQ(solidWinding(makePlane()), 0);
  // solidWinding gives one answer for the whole mesh, wherever it is placed, so it does not accept
  // the floorless box that solidTriangles marks with twice the value.
  EXPECT_EQ(solidWinding(without(makeBox(), {0, -1, 0})), 0) << "open at its base: not solid wherever it is put";
  // Each of two separate solids keeps its own way round; the floorless box's base is its bottom.
  const SolidTriangles both = solidTriangles(pair);
  for (std::size_t t = 0; t < both.winding.size(); ++t) EXPECT_EQ(both.winding[t], t < boxTriangles ? boxWay : -boxWay) << "triangle " << t;
  // Each box is closed, but they run opposite ways, so no single winding fits the whole mesh.
  EXPECT_EQ(solidWinding(pair), 0);
  // The pieces: the two boxes, each one whole, its corners shared or not.
  ASSERT_EQ(both.pieces, 2u);
  // Each triangle is compared with the first one of its own box, so the test does not depend on
  // how the pieces are numbered.
  for (std::size_t t = 0; t < both.piece.size(); ++t) EXPECT_EQ(both.piece[t], both.piece[t < boxTriangles ? 0 : boxTriangles]) << "triangle " << t;
  EXPECT_NE(both.piece.front(), both.piece.back());
  // In the flattened box no two triangles share a vertex, so pieces have to be joined by corner
  // position and not by index.
  EXPECT_EQ(solidTriangles(flattened(makeBox())).pieces, 1u);
  const SolidTriangles floorless = solidTriangles(without(makeBox(), {0, -1, 0}));
  // The base is the height of the piece's open bottom, here the box's lower side at y = -0.5,
  // given for each triangle.
  for (float base : floorless.base) EXPECT_NEAR(base, -0.5f, 1e-5);
}

TEST(CameraViewTest, ACameraLooksAlongItsObjectsForwardWithYUp) {
  engine::Engine& e = engine::engine();
  // These tests have no fixture, so they clear the shared engine themselves at both ends.
  e.reset();
  engine::Object& cam = e.createObject("Cam");
  // The view matrix needs only the object's placement; no camera component is added and the object
  // never enters the world.
  cam.localPosition = {0, 2, -10};
  // Looking along +z: the origin lies 10 ahead (OpenGL's view looks down -z), 2 below.
  Vec3 p = viewMatrix(cam).transformPoint({0, 0, 0});
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, -2, 1e-4);
  EXPECT_NEAR(p.z, -10, 1e-4);
  // Something to the camera's right (+x) is on the right of the view.
  EXPECT_GT(viewMatrix(cam).transformPoint({3, 2, 0}).x, 0);
  // Turned 90 degrees about y, it looks along +x, and +z is on its left.
  cam.setEulerAngles({0, 90, 0});
  p = viewMatrix(cam).transformPoint({10, 2, -10});
  EXPECT_NEAR(p.z, -10, 1e-3);
  EXPECT_NEAR(p.x, 0, 1e-3);
  // The point is 5 along +z from the camera. With the camera facing +x this lies to the left, so
  // its x in the view is negative.
  EXPECT_LT(viewMatrix(cam).transformPoint({0, 2, -5}).x, 0);
  e.reset();
}

TEST(CameraViewTest, CamerasDrawRenderTargetsFirstThenByDepth) {
  engine::Engine& e = engine::engine();
  e.reset();
  auto target = std::make_shared<engine::Texture>();
  target->name = "View";
  target->renderTarget = true;
  // The object is switched on or off before it enters the world, so an inactive camera is never
  // active there for a moment.
  auto add = [&](const char* name, float depth, bool toTexture, bool active = true) -> engine::Camera& {
    engine::Object& o = e.createObject(name);
    auto& c = o.addComponent<engine::Camera>();
    c.depth = depth;
    if (toTexture) c.targetTexture = engine::ResRef<engine::Texture>(target);
    o.setActive(active);
    e.enterWorld(o);
    return c;
  };
  add("Main", 0, false);
  add("Overlay", 5, false);
  add("Back", -1, false);
  add("Mirror", 10, true);
  add("Off", -5, false, false);
  // Off and Disabled have the lowest depths. If either were let through it would come before Back,
  // so the order below would show it.
  add("Disabled", -4, false).setEnabled(false);
  std::vector<std::string> order;
  for (auto* c : camerasInDrawOrder(e)) order.push_back(c->object().name());
  // Mirror has the greatest depth and still comes first, because its texture has to be filled
  // before a camera that shows it is drawn. The others follow from low depth to high: -1, 0, 5.
  EXPECT_EQ(order, (std::vector<std::string>{"Mirror", "Back", "Main", "Overlay"}));
  e.reset();
}

TEST(FrameClockTest, RealTimeBecomesFixedFramesAndLongStallsAreClamped) {
  // The first number is the length of a frame in seconds, the second the most time that one call
  // may add.
  FrameClock clock(0.01, 0.05);
  // Two frames use 0.02 of the 0.025 seconds, and the remaining 0.005 is kept for the next call.
  EXPECT_EQ(clock.advance(0.025), 2);
  EXPECT_EQ(clock.advance(0.005), 1);  // the half frame left over, and this one
  // The three seconds are cut to 0.05, which makes 0.05 / 0.01 = 5 frames and not 300. Without the
  // limit a stall would be followed by a long burst of catching up.
  EXPECT_EQ(clock.advance(3.0), 5);    // a stall counts as the clamp
  // A clock that runs backwards or gives no number must not yield a negative or undefined count of
  // frames.
  EXPECT_EQ(clock.advance(-1), 0);
  EXPECT_EQ(clock.advance(std::nan("")), 0);
}

TEST(MixerTest, VoicesMixAtTheirVolumeTimesTheListenerVolume) {
  auto clip = std::make_shared<SoundClip>();
  clip->samples = {0.1f, 0.1f, 0.1f, 0.1f};
  Mixer mixer;
  // Six stereo frames with left and right side by side, so frame n starts at index 2 × n. The clip
  // has four samples and ends before the buffer does.
  std::vector<float> out(2 * 6);

  const auto once = mixer.play(clip, 0.5f, false);
  // The volume is set after the voice has started and still applies, because it is read when
  // mixing.
  mixer.setMasterVolume(0.5f);
  mixer.mix(out.data(), 6);
  // The tanh curve keeps the sum of many voices between -1 and 1 and hardly changes quiet sound.
  EXPECT_NEAR(out[0], std::tanh(0.025f), 1e-6);  // 0.1 × 0.5 × 0.5, both channels
  EXPECT_NEAR(out[1], out[0], 1e-9);
  EXPECT_EQ(out[2 * 4], 0.0f) << "a sound that does not loop ends with its clip";
  EXPECT_FALSE(mixer.playing(once));

  const auto looped = mixer.play(clip, 1, true);
  mixer.setMasterVolume(1);
  mixer.mix(out.data(), 6);
  // Frame 5 is past the four samples, so the loop plays sample 5 - 4 = 1 there.
  EXPECT_NEAR(out[2 * 5], std::tanh(0.1f), 1e-6) << "a loop starts over";
  EXPECT_TRUE(mixer.playing(looped));
  mixer.setMasterVolume(0);
  mixer.mix(out.data(), 6);
  // The buffer still held the louder mix from before, so the zeros show that mix overwrites its
  // output and does not add to it.
  for (float s : out) EXPECT_EQ(s, 0.0f);
  mixer.stop(looped);
  // The first voice was already dropped when its clip ran out, so stopping the loop leaves none.
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(MixerTest, TheBridgePlaysWhatTheEngineSaysIsPlaying) {
  engine::Engine& e = engine::engine();
  e.reset();
  engine::Object& o = e.createObject("MusicPlayer");
  auto& music = o.addComponent<engine::AudioSource>();
  music.clip = "BackgroundMusic";
  music.loop = true;
  e.enterWorld(o);
  // The bank and the mixer are declared before the bridge, which keeps using both on each sync, so
  // they are destroyed after it.
  SoundBank bank;
  Mixer mixer;
  AudioBridge bridge(bank, mixer);

  music.play();
  e.audio().setListenerVolume(0.3f);
  // Playing and setting the volume only change the engine's state. The mixer learns of both here.
  bridge.sync(e.audio());
  EXPECT_EQ(mixer.voiceCount(), 1u);
  EXPECT_FLOAT_EQ(mixer.masterVolume(), 0.3f);
  bridge.sync(e.audio());
  EXPECT_EQ(mixer.voiceCount(), 1u) << "a source that goes on playing is one voice";

  // The one-shot is a voice of its own beside the music, even though the same source plays it.
  music.playOneShot("Horn", 0.5f);
  bridge.sync(e.audio());
  EXPECT_EQ(mixer.voiceCount(), 2u);
  bridge.sync(e.audio());
  EXPECT_EQ(mixer.voiceCount(), 2u) << "a one-shot plays once";

  music.stop();
  // Stopping the source ends its own clip only. The horn's voice is no longer tied to it.
  bridge.sync(e.audio());
  EXPECT_EQ(mixer.voiceCount(), 1u);  // the horn sounds on

  // A clip that does not loop ends with its sound: the bridge tells the engine its length.
  music.loop = false;
  music.clip = "Brake";
  music.play();
  bridge.sync(e.audio());
  // The length is unknown to the engine until a sync has met the clip, so the optional is checked
  // before it is read.
  ASSERT_TRUE(e.audio().clipLength("Brake"));
  EXPECT_NEAR(*e.audio().clipLength("Brake"), bank.forClip("Brake")->seconds(), 1e-9);
  e.reset();
}

// A sound is found by a word inside the clip's name, whatever the letter case: "BusHorn2" and
// "horn" reach the same one, and the "Bus" in it decides nothing.
TEST(SoundBankTest, ClipNamesFindTheirSounds) {
  SoundBank bank;
  EXPECT_EQ(bank.forClip("BGM_menu")->name, "music");
  EXPECT_EQ(bank.forClip("horn")->name, "horn");
  EXPECT_EQ(bank.forClip("BusHorn2")->name, "horn");
  EXPECT_EQ(bank.forClip("brake")->name, "brake");
  EXPECT_EQ(bank.forClip("click")->name, "chime");
  EXPECT_EQ(bank.forClip("ObstacleHit")->name, "hit");
  EXPECT_EQ(bank.forClip("BusDoors")->name, "doors");
  EXPECT_EQ(bank.forClip("ReverseBeeper")->name, "beeper");
  EXPECT_EQ(bank.forClip("Indicator")->name, "indicator");
  for (const auto& [name, clip] : bank.all()) {
    SCOPED_TRACE(name);
    EXPECT_GT(clip->seconds(), 0.1);
    float peak = 0;
    // The peak is taken over absolute values, since a wave can swing further down than up. The
    // limits below demand a sound loud enough to hear that does not exceed full scale.
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
  }
}

class AdPresenterTest : public ::testing::Test {
 protected:
  // Callbacks still waiting may refer to counters that lived in the test's body, so they are
  // dropped without being run.
  void TearDown() override { queue.clear(); }
  // The ad events arrive through the queue, so a test calls this before it looks at their effects.
  void run() {
    for (auto& c : queue.take()) c();
  }
  engine::MainThreadQueue queue;
};

TEST_F(AdPresenterTest, ARewardedAdCountsDownBeforeTheRewardAndTheClose) {
  adsdk::AdSdk sdk(queue);
  // With the driven clock a request stays open until completePendingRequests is called, so the
  // test decides when the ad has loaded.
  sdk.setNetwork({true, 0, adsdk::NetworkClock::Driven});
  auto ad = adsdk::RewardedAd::create(sdk, "ca-app-pub-3940256099942544/5224354917");
  int rewards = 0, closes = 0;
  ad->onUserEarnedReward += [&](adsdk::Reward) { ++rewards; };
  ad->onClosed += [&] { ++closes; };
  ad->load({});
  sdk.completePendingRequests();
  run();
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  run();

  // Five seconds of countdown, and no closing by itself.
  AdPresenter presenter(AdPresenter::Settings{5.0, std::nullopt});
  // The first update that meets the ad starts the countdown and its 0.1 seconds are not taken off.
  // That is why four more seconds leave 1.0 and not 0.9.
  presenter.update(sdk, 0.1);
  auto view = presenter.view(sdk);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->format, adsdk::AdFormat::Rewarded);
  EXPECT_FALSE(view->closable);
  EXPECT_FALSE(presenter.close(sdk)) << "no close before the countdown ends";
  for (int i = 0; i < 4 * 60; ++i) presenter.update(sdk, 1.0 / 60);
  EXPECT_NEAR(presenter.view(sdk)->secondsLeft, 1.0, 0.05);
  run();
  EXPECT_EQ(rewards, 0);
  // One second is 60 steps; the extra one carries the countdown past zero in spite of rounding.
  for (int i = 0; i < 61; ++i) presenter.update(sdk, 1.0 / 60);
  run();
  // The reward is earned when the countdown ends, while the ad is still open. The later check
  // shows that closing does not give it a second time.
  EXPECT_EQ(rewards, 1);
  EXPECT_TRUE(presenter.view(sdk)->closable);
  EXPECT_TRUE(presenter.close(sdk));
  run();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(presenter.view(sdk));
}

TEST_F(AdPresenterTest, AnInterstitialClosesAtOnceOrByItselfWhenAsked) {
  adsdk::AdSdk sdk(queue);
  sdk.setNetwork({true, 0, adsdk::NetworkClock::Driven});
  // Returns the ad so that the caller keeps hold of it while it is on the screen.
  auto show = [&] {
    auto ad = adsdk::InterstitialAd::create(sdk, "ca-app-pub-3940256099942544/1033173712");
    ad->load({});
    sdk.completePendingRequests();
    run();
    ad->show();
    run();
    return ad;
  };
  auto first = show();
  AdPresenter manual;
  // An update of no time at all is enough for an interstitial, as it has no countdown to wait for.
  manual.update(sdk, 0);
  ASSERT_TRUE(manual.view(sdk));
  EXPECT_TRUE(manual.view(sdk)->closable);
  EXPECT_TRUE(manual.close(sdk));
  // The SDK stops showing as soon as close returns, without the queue being run.
  EXPECT_FALSE(sdk.showing());

  auto second = show();
  AdPresenter automatic(AdPresenter::Settings{5.0, 0.5});
  // 29 steps are at most 29 / 60 = 0.483 seconds, just short of the 0.5 set for closing. Three
  // more pass it even if the first step only started the timing.
  for (int i = 0; i < 29; ++i) automatic.update(sdk, 1.0 / 60);
  EXPECT_TRUE(sdk.showing());
  for (int i = 0; i < 3; ++i) automatic.update(sdk, 1.0 / 60);
  EXPECT_FALSE(sdk.showing());
  run();
}

TEST(AdLayoutTest, BannersKeepTheirShareOfTheScreenAtAnyWindowSize) {
  // 2 pixels per dp at the 1920 × 1080 reference, scaled with the canvas.
  EXPECT_DOUBLE_EQ(screenMetricsFor(1920, 1080).density, 2.0);
  EXPECT_NEAR(screenMetricsFor(960, 540).density, 1.0, 1e-6);
  // The extra width becomes bars, so the height sets the scale and the density stays at 2.
  EXPECT_NEAR(screenMetricsFor(2560, 1080).density, 2.0, 1e-6);
  engine::MainThreadQueue queue;
  adsdk::AdSdk sdk(queue);
  // At this size one dp is one pixel, so the standard banner is 320 × 50 pixels. In the top right
  // corner its left edge is at 960 - 320 = 640. The y counts from the top.
  sdk.setScreen(screenMetricsFor(960, 540));
  auto banner = adsdk::BannerView::create(sdk, "banner", adsdk::AdSize::standard(), adsdk::AdPosition::TopRight);
  auto info = sdk.bannerAt(adsdk::AdPosition::TopRight);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rect, (adsdk::ScreenRect{640, 0, 320, 50}));
  banner->destroy();
  queue.clear();
}

// In a portrait or very wide window the canvas is letterboxed: the ad network is told the
// canvas's size, so its banners land in the canvas's corners (the overlay draws them there).
TEST(AdLayoutTest, InAWideOrTallWindowTheBannersKeepToTheCanvas) {
  engine::log::quiet(true);
  auto session = app::bootGame(engine::engine(), app::BootOptions{});
  struct Case {
    int width, height, canvasWidth, canvasHeight;
  };
  // The canvas keeps the shape 1920 : 1080 and is rounded to whole pixels: 700 × 1920 / 1080 =
  // 1244.4 gives 1244, and 700 × 1080 / 1920 = 393.75 gives 394.
  for (const Case& c : {Case{2400, 700, 1244, 700}, Case{700, 1200, 700, 394}, Case{1920, 1080, 1920, 1080}}) {
    setScreenSize(*session, c.width, c.height);
    EXPECT_EQ(session->ads().screen().widthPx, c.canvasWidth) << c.width << "x" << c.height;
    EXPECT_EQ(session->ads().screen().heightPx, c.canvasHeight) << c.width << "x" << c.height;
    EXPECT_EQ(session->engine().screen().width, c.width) << "the game's own screen is the window";
  }
  // The session ends while the log is still quiet, so its shutdown prints nothing into the test
  // output either.
  session.reset();
  engine::log::quiet(false);
}

TEST(WindowOptionsTest, TheCommandLineIsReadOrRefused) {
  WindowOptions o;
  std::string error;
  ASSERT_TRUE(parseWindowOptions({"--width", "800", "--height", "600", "--fullscreen", "--prefs", "/tmp/p.db",
                                  "--screenshot", "/tmp/s.png", "--at", "7.5", "--close-ads-after", "1"},
                                 o, error))
      << error;
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.prefsPath, std::filesystem::path("/tmp/p.db"));
  EXPECT_EQ(o.screenshot, std::filesystem::path("/tmp/s.png"));
  EXPECT_DOUBLE_EQ(o.at, 7.5);
  EXPECT_EQ(o.closeAdsAfter, 1.0);

  // In turn: a value missing, a word for a number, a width too small, a height that is not whole,
  // a time without a screenshot to take, a negative time, and an unknown option.
  const std::vector<std::vector<std::string>> bad = {
      {"--width"}, {"--width", "wide"}, {"--width", "10"}, {"--height", "600.5"}, {"--at", "3"},
      {"--screenshot", "x.png", "--at", "-1"}, {"--frobnicate"},
  };
  for (const auto& args : bad) {
    WindowOptions w;
    // Cleared for each case, so a message left by the one before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(parseWindowOptions(args, w, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace stopline::window
