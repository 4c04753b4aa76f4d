#pragma once
// Spins its object about the vertical axis at 100 degrees per second of game time (a vehicle
// on its showroom stand, say): a full turn in 3.6 s at the normal time scale, still while the
// game is paused. The tilt (x) and roll (z) the object starts with stay as they are.
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class Rotate : public engine::Script {
 public:
  static constexpr float kDegreesPerSecond = 100;

  // First frame: the spin starts from the object's current angles.
  void onFirstFrame() override;
  // Every frame: the heading moves on by this frame's game time.
  void onFrame() override;

  static void describe(engine::TypeBuilder<Rotate>&) {}

 private:
  engine::Vec3 angle;  // Euler degrees; the heading grows without wrapping
};

}  // namespace stopline
