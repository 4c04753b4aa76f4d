#include "core/frame_rate_handler.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline {

void FrameRateHandler::onCreate() { engine().keepAcrossScenes(object()); }

void FrameRateHandler::onFrame() {
  const auto touches = engine().input().touches;  // a copy: the overlay's handlers run inside the loop
  if (touches.empty()) return;
  engine::log::info("touched");
  if (static_cast<int>(touches.size()) != kGestureFingers) return;
  engine::log::info("3 Finger touched");
  // Each finger lifted flips the overlay, so two lifted in the same frame leave it as it was.
  for (const auto& touch : touches)
    if (touch.phase == engine::Touch::Phase::Ended) FPS->setActive(!FPS->activeInHierarchy());
}

STOPLINE_REGISTER_SCRIPT(FrameRateHandler)

}  // namespace stopline
