#include "core/sound_manager.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/startup_fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"

namespace stopline {
namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::Slider;

class SoundManagerTest : public testing::StartupTest {
 protected:
  fs::path dir;
  SoundManager* sound = nullptr;
  Slider* slider = nullptr;

  void SetUp() override {
    StartupTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "stopline-sound-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
  }
  void TearDown() override {
    StartupTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A start of the game on the player's store file: a fresh engine, the same prefs.
  void start() {
    e().reset();
    e().setPrefs(engine::PreferenceStore::open(dir / "prefs.db"));
    scenes({{"MainMenu",
             [&](Engine& e) {
               auto& settings = e.createObject("SettingPnl");
               auto& bar = e.createObject("Volume", &settings);
               slider = &bar.addComponent<Slider>();
               slider->setValueSilently(0.6f);  // whatever the scene says
               sound = &settings.addComponent<SoundManager>();
               sound->volumeSlider = slider;
               slider->onValueChanged.bindings.push_back({engine::Ref<engine::Component>(sound), "ChangeVolume", {}});
             }},
            {"GameScene", [](Engine& e) { e.createObject("Level"); }}});
  }
};

TEST_F(SoundManagerTest, FreshInstallStoresAndShowsFullVolume) {
  start();
  EXPECT_FALSE(e().prefs().hasKey("musicvolume"));
  frames(1);
  EXPECT_FLOAT_EQ(e().prefs().getFloat("musicvolume"), 1.0f);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 1.0f);
}

TEST_F(SoundManagerTest, TheSliderSetsTheListenerAndTheChoiceSurvivesARestart) {
  start();
  frames(1);
  e().queueUiEvent([&] { slider->setValue(0.25f); });  // the player drags the slider
  frames(1);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 0.25f);
  EXPECT_FLOAT_EQ(e().prefs().getFloat("musicvolume"), 0.25f);

  e().loadScene(1);
  frames(1);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 0.25f) << "the volume stays in force in the game scene";

  start();  // the player quits and starts again
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 1.0f) << "a new process starts at full volume";
  frames(1);
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 0.25f);
  EXPECT_FLOAT_EQ(e().prefs().getFloat("musicvolume"), 0.25f);
}

// The stored value reaches the listener only when the slider's value changes: a slider that
// already shows it leaves the listener where it is.
TEST_F(SoundManagerTest, LoadAppliesTheStoredVolumeOnlyThroughAChange) {
  start();
  e().prefs().setFloat("musicvolume", 0.6f);  // what the slider already shows
  frames(1);
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
  EXPECT_FLOAT_EQ(e().audio().listenerVolume(), 1.0f);
}

}  // namespace
}  // namespace stopline
