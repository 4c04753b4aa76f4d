#include "core/sound_manager.h"

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"

namespace stopline {

void SoundManager::onFirstFrame() {
  auto& prefs = engine().prefs();
  if (!prefs.hasKey("musicvolume")) prefs.setFloat("musicvolume", 1.0f);
  Load();
}

// The stored volume reaches the listener only through the slider's change event, so it is
// applied when it differs from the slider's current value.
void SoundManager::Load() { volumeSlider->setValue(engine().prefs().getFloat("musicvolume")); }

void SoundManager::ChangeVolume() {
  engine().audio().setListenerVolume(volumeSlider->value());
  save();
}

void SoundManager::save() { engine().prefs().setFloat("musicvolume", volumeSlider->value()); }

STOPLINE_REGISTER_SCRIPT(SoundManager)

}  // namespace stopline
