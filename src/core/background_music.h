#pragma once
// The music player: the audio source on the same object plays the music; this script keeps
// the object alive across scene changes and unique for the whole run.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class BackgroundMusic : public engine::Script {
 public:
  static engine::Ref<BackgroundMusic> bgm;

  void onCreate() override;

  static void describe(engine::TypeBuilder<BackgroundMusic>&) {}
};

}  // namespace stopline
