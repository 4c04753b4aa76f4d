#pragma once
// Turns its object steadily about its own vertical axis, `Speed` degrees per second of game
// time (a finish camera circling the vehicle); it stands still while the time scale is 0.
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class FinCam : public engine::Script {
 public:
  float Speed = 0;

  void onFrame() override;

  static void describe(engine::TypeBuilder<FinCam>& t) { t.field("Speed", &FinCam::Speed); }
};

}  // namespace stopline
