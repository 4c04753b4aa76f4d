#pragma once
// The settings panel's volume: the slider sets the listener volume, which scales every sound
// of the game, and the choice is stored under "musicvolume".
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

class SoundManager : public engine::Script {
 public:
  engine::Ref<engine::Slider> volumeSlider;

  void onFirstFrame() override;

  void Load();
  // Bound to the slider's value change.
  void ChangeVolume();
  void save();

  static void describe(engine::TypeBuilder<SoundManager>& t) {
    t.field("volumeSlider", &SoundManager::volumeSlider)
        .op("Load", &SoundManager::Load)
        .op("ChangeVolume", &SoundManager::ChangeVolume)
        .op("save", &SoundManager::save);
  }
};

}  // namespace stopline
