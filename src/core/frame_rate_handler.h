#pragma once
// Shows or hides the frame-rate overlay when the player lifts a finger during a three-finger
// touch. It survives every scene change.
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class FrameRateHandler : public engine::Script {
 public:
  // Fingers on the screen that make the gesture.
  static constexpr int kGestureFingers = 3;

  engine::ObjectRef FPS;

  void onCreate() override;
  void onFrame() override;

  static void describe(engine::TypeBuilder<FrameRateHandler>& t) { t.field("FPS", &FrameRateHandler::FPS); }
};

}  // namespace stopline
