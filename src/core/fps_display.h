#pragma once
// The frame-rate overlay: a smoothed frame time in real time, drawn as red "(60 fps)" at the
// left edge of the screen. It survives every scene change.
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class FPSDisplay : public engine::Script {
 public:
  float deltaTime = 0;  // smoothed frame time, seconds

  void onCreate() override;
  void onFrame() override;
  void onGui(engine::Gui& gui) override;

  // The label's text for a smoothed frame time: "(60 fps)"; "(-- fps)" before anything has
  // been measured (a frame time of 0).
  static std::string label(float smoothedDeltaTime);

  static void describe(engine::TypeBuilder<FPSDisplay>& t) { t.field("deltaTime", &FPSDisplay::deltaTime); }
};

}  // namespace stopline
