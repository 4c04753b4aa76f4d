/*
 * Tests audio playback through the one shared engine: the listener volume, looping and finite
 * clips, one-shots, and the objects that may not play. The fixture resets the engine around each
 * test, and start() loads a scene whose "Speaker" plays looping music, so most expected counts
 * include that one sound. Tests then change objects or scenes and run frames, since clip endings
 * and scene changes take effect as frames pass.
 */
#include "platform/engine/audio.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace stopline::engine {
namespace {

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { engine().reset(); }
  void TearDown() override { engine().reset(); }
  Engine& e() { return engine(); }

  // Both pointers are filled by the scene builder in start() and are null before it. They must not
  // be used once scene 1 has replaced scene 0.
  AudioSource* music = nullptr;
  Object* speaker = nullptr;

  // Scene 0: a looping music source that starts when its object is on; scene 1: empty.
  void start() {
    e().setSceneList({{"Splash", {}, [&](Engine& e) {
                         speaker = &e.createObject("Speaker");
                         music = &speaker->addComponent<AudioSource>();
                         music->clip = "music";
                         music->loop = true;
                         music->playOnActivate = true;
                         music->volume = 0.8f;
                       }},
                      {"MainMenu", {}, [](Engine& e) { e.createObject("Menu"); }}});
    e().loadFirstScene(0);
  }
};

TEST_F(AudioTest, TheListenerVolumeStartsFullIsKeptAcrossScenesAndResetWithTheEngine) {
  start();
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 1.0f);
  e().audio().setListenerVolume(0.25f);
  e().loadScene(1);
  // loadScene only requests the change, and the frame carries it out, so the scene name is checked
  // after it.
  e().frame(0.1);
  EXPECT_EQ(e().activeSceneName(), "MainMenu");
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 0.25f);

  struct Case {
    float set, reads;
  };
  // Volumes are clamped to 0 to 1: -0.5 reads 0 and 1.5 reads 1. NaN, which ordinary comparisons
  // would let through, reads 0.
  for (Case c : {Case{-0.5f, 0}, Case{1.5f, 1}, Case{0.4f, 0.4f}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    e().audio().setListenerVolume(c.set);
    EXPECT_FLOAT_EQ(e().audio().listenerVolume(), c.reads) << c.set;
  }

  e().reset();
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 1.0f);
}

TEST_F(AudioTest, ASourcePlaysWhileItsObjectIsOn) {
  start();
  auto playing = e().audio().playing();
  ASSERT_EQ(playing.size(), 1u) << "plays from its creation";
  EXPECT_EQ(playing[0].clip, "music");
  EXPECT_TRUE(playing[0].loop);
  EXPECT_FLOAT_EQ(playing[0].volume, 0.8f);
  EXPECT_EQ(playing[0].source, "Speaker");
  // The id is copied out because the list is replaced below. A restart is told from a continued
  // play by its new id.
  const uint64_t firstPlay = playing[0].id;

  speaker->setActive(false);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(e().audio().playing().empty());
  music->play();
  EXPECT_TRUE(e().audio().playing().empty()) << "an inactive source does not play";

  speaker->setActive(true);
  playing = e().audio().playing();
  ASSERT_EQ(playing.size(), 1u) << "switched on again, it starts again";
  EXPECT_NE(playing[0].id, firstPlay);

  e().loadScene(1);  // its scene goes, and its music with it
  e().frame(0.1);
  EXPECT_TRUE(e().audio().playing().empty());
}

TEST_F(AudioTest, ASoundThatDoesNotLoopEndsAfterItsClip) {
  start();
  Object& horn = e().createObject("Horn");
  auto& source = horn.addComponent<AudioSource>();
  source.clip = "horn";
  e().enterWorld(horn);
  e().audio().setClipLength("horn", 0.5);
  source.play();
  EXPECT_EQ(e().audio().playing().size(), 2u);
  // Four frames bring the 0.5 s clip to 0.4 s, still playing. Two more bring it to 0.6 s, so the
  // check does not depend on rounding at exactly 0.5.
  for (int i = 0; i < 4; ++i) e().frame(0.1);
  EXPECT_TRUE(source.isPlaying());
  e().frame(0.1);
  e().frame(0.1);
  EXPECT_FALSE(source.isPlaying());
  ASSERT_EQ(e().audio().playing().size(), 1u);
  EXPECT_EQ(e().audio().playing()[0].clip, "music") << "looping music goes on";
}

TEST_F(AudioTest, OneShotsAreRecordedWithTheirVolumeAndTheHistoryIsBounded) {
  start();
  music->playOneShot("brake", 0.5f);
  ASSERT_EQ(e().audio().recentOneShots().size(), 1u);
  const OneShot& shot = e().audio().recentOneShots().back();
  EXPECT_EQ(shot.clip, "brake");
  // A one-shot's volume is the source's volume times its own, here 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(shot.volume, 0.8f * 0.5f);
  EXPECT_EQ(shot.serial, 1u);
  EXPECT_EQ(e().audio().playing().size(), 1u) << "a one-shot plays over the source's own clip";

  for (int i = 0; i < 40; ++i) music->playOneShot("horn" + std::to_string(i));
  const auto& shots = e().audio().recentOneShots();
  ASSERT_EQ(shots.size(), Audio::kOneShotHistory);
  EXPECT_EQ(shots.back().clip, "horn39");
  EXPECT_EQ(shots.back().serial, 41u);
  // Serials count on when old entries drop out. After 1 + 40 shots the newest is 41, and the
  // oldest kept lies kOneShotHistory - 1 below it.
  EXPECT_EQ(shots.front().serial, 41u - Audio::kOneShotHistory + 1);
  EXPECT_EQ(e().audio().oneShotCount(), 41u);

  speaker->setActive(false);
  music->playOneShot("horn");
  EXPECT_EQ(e().audio().oneShotCount(), 41u) << "an inactive source fires nothing";
}

TEST_F(AudioTest, AClipOnAnObjectAboutToBeDestroyedDoesNotStart) {
  start();
  Object& copy = e().createObject("Copy");
  auto& source = copy.addComponent<AudioSource>();
  source.clip = "music";
  // Destruction is only pending here, so the object still exists and play() can be called on it.
  // The single sound counted below is the speaker's music.
  e().destroy(copy);
  e().enterWorld(copy);
  source.play();
  EXPECT_EQ(e().audio().playing().size(), 1u);
}

}  // namespace
}  // namespace stopline::engine
