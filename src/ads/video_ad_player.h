#pragma once
// The test video ad that the video button makes a copy of: it covers the screen, counts its
// seconds down on its label (the text at child 0) in real time and then removes itself.
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class VideoAdPlayer : public engine::Script {
 public:
  float seconds = 5;

  void onCreate() override;

  static void describe(engine::TypeBuilder<VideoAdPlayer>& t) { t.field("seconds", &VideoAdPlayer::seconds); }

 private:
  engine::Sequence play();
};

}  // namespace stopline
