/*
 * Checks that background music plays at the stored volume and that a single player lives on
 * through scene loads. The tests build scenes from one shared builder, then read the audio
 * listener, the prefs and the static BackgroundMusic::bgm, which points to the surviving player.
 * Loading the player's scene twice is what produces a copy, and resetting the engine is what must
 * clear the static pointer.
 */
#include "core/background_music.h"

#include <gtest/gtest.h>

#include "core/startup_fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/prefs.h"

namespace stopline {
namespace {

using engine::AudioSource;
using engine::Engine;

class BackgroundMusicTest : public testing::StartupTest {
 protected:
  static void musicPlayer(Engine& e) {
    auto& o = e.createObject("MusicPlayer");
    o.addComponent<BackgroundMusic>();
    auto& source = o.addComponent<AudioSource>();
    source.clip = "music";
    source.loop = true;
    source.playOnActivate = true;
  }

  // Counts the components themselves instead of trusting bgm, so a second copy that bgm does not
  // point to would still be noticed.
  int musicPlayers() {
    int n = 0;
    e().forEachObject([&](engine::Object& o) { n += static_cast<int>(o.getComponents<BackgroundMusic>().size()); });
    return n;
  }
};

TEST_F(BackgroundMusicTest, TheMusicStartsAtTheStoredVolume) {
  e().prefs().setFloat("musicvolume", 0.25f);  // turned down in an earlier run
  scenes({{"Splash", musicPlayer}});
  frames(1);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 0.25f);
}

TEST_F(BackgroundMusicTest, OnAFreshInstallTheMusicPlaysAtFullVolume) {
  scenes({{"Splash", musicPlayer}});
  frames(1);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 1.0f);
  EXPECT_FALSE(e().prefs().hasKey("musicvolume"));  // written by the settings' script, not here
}

TEST_F(BackgroundMusicTest, TheFirstPlayerPlaysOnAndStaysUniqueWhenItsSceneIsLoadedAgain) {
  scenes({{"Splash", musicPlayer}, {"MainMenu", [](Engine& e) { e.createObject("Menu"); }}});
  frames(2);
  ASSERT_TRUE(BackgroundMusic::bgm);
  BackgroundMusic* first = BackgroundMusic::bgm.get();
  ASSERT_EQ(e().audio().playing().size(), 1u);
  // The id belongs to one play of the clip, so comparing it later tells music that went on from
  // music that was started again.
  const uint64_t firstPlay = e().audio().playing()[0].id;

  e().loadScene(1);
  frames(2);
  EXPECT_EQ(musicPlayers(), 1) << "the player survives the scene change";

  e().loadScene(0);  // the scene that holds the player, a second time
  frames(2);
  EXPECT_EQ(musicPlayers(), 1);
  EXPECT_EQ(BackgroundMusic::bgm.get(), first);
  auto playing = e().audio().playing();
  ASSERT_EQ(playing.size(), 1u) << "the copy's music went with it";
  EXPECT_EQ(playing[0].id, firstPlay) << "the music was not restarted";
  EXPECT_EQ(playing[0].clip, "music");
}

TEST_F(BackgroundMusicTest, AFreshEngineStartsWithoutAPlayer) {
  scenes({{"Splash", musicPlayer}});
  // No frame has run yet, so the player must register itself while the scene is being loaded.
  ASSERT_TRUE(BackgroundMusic::bgm);
  e().reset();
  EXPECT_FALSE(BackgroundMusic::bgm);
  scenes({{"Splash", musicPlayer}});
  EXPECT_EQ(musicPlayers(), 1);
  EXPECT_TRUE(BackgroundMusic::bgm);
}

}  // namespace
}  // namespace stopline
