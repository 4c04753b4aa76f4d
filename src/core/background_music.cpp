#include "core/background_music.h"

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"

namespace stopline {

engine::Ref<BackgroundMusic> BackgroundMusic::bgm;

void BackgroundMusic::onCreate() {
  // The first player plays on through every scene; a copy in a later scene removes itself,
  // music included.
  if (bgm && bgm.get() != this) {
    engine().destroy(object());
    return;
  }
  bgm = engine::Ref<BackgroundMusic>(this);
  engine().keepAcrossScenes(object());
  // The music starts at the volume the player chose last time, not at full volume until the
  // settings panel is first opened.
  auto& prefs = engine().prefs();
  if (prefs.hasKey("musicvolume")) engine().audio().setListenerVolume(prefs.getFloat("musicvolume", 1.0f));
}

STOPLINE_REGISTER_SCRIPT(BackgroundMusic)

}  // namespace stopline
