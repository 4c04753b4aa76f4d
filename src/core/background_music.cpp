#include "core/background_music.h"

#include "platform/engine/engine.h"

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
}

STOPLINE_REGISTER_SCRIPT(BackgroundMusic)

}  // namespace stopline
