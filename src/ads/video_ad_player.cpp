/*
 * Runs one sequence from the object's creation to its destruction; without a label it still waits
 * out the time.
 */
#include "ads/video_ad_player.h"

#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace stopline {

void VideoAdPlayer::onCreate() { startSequence("play", play()); }

engine::Sequence VideoAdPlayer::play() {
  engine::Text* label = object().childCount() > 0 ? object().child(0).getComponent<engine::Text>() : nullptr;
  // Rounded up: 2.5 shows 3, 2, 1 and takes three waits.
  for (int left = static_cast<int>(std::ceil(seconds)); left > 0; --left) {
    if (label) label->text = "Video ad - " + std::to_string(left);
    co_await engine::waitRealSeconds(1);
  }
  engine().destroy(object());
}

STOPLINE_REGISTER_SCRIPT(VideoAdPlayer)

}  // namespace stopline
