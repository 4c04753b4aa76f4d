#pragma once
// Keyframed animation of a scene object's local pose: a door swinging open, a passenger
// walking from the kerb into the bus, a lifter rising.
//
// While the controller is enabled and its object active in the hierarchy it plays; when it
// starts to play (enabled, or its object switched on) it plays from its start. Disabling it
// stops it where it is; disabling and enabling it again at once plays it again from the start.
// Clips run in game time at the fixed physics step, so they freeze while the time scale is 0
// and move solid scenery in step with the physics.
#include <string>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline::engine {

class Engine;

class AnimationController : public Script {
 public:
  std::string clip;          // a name, for readers of the scene
  Array<float> times;        // seconds from the start, increasing
  Array<Vec3> positions;     // local positions at those times (empty: the position is left alone)
  Array<Vec3> rotations;     // local Euler angles at those times (empty: the rotation is left alone)
  bool loop = false;
  float speed = 1;

  // Seconds into the clip; the clip's length.
  float playhead() const { return playhead_; }
  float length() const;
  bool finished() const { return !loop && playhead_ >= length(); }

  // One step of `dt` game seconds (the engine runs it for every controller).
  void advance(float dt);

  static void describe(TypeBuilder<AnimationController>& t) {
    t.field("clip", &AnimationController::clip)
        .field("times", &AnimationController::times)
        .field("positions", &AnimationController::positions)
        .field("rotations", &AnimationController::rotations)
        .field("loop", &AnimationController::loop)
        .field("speed", &AnimationController::speed);
  }

  // Enabled, or its object switched on: the next step plays it from the start.
  void onActivate() override { restart_ = true; }

 private:
  void apply();
  float playhead_ = 0;
  bool restart_ = true;
  bool playing_ = false;
};

// Runs every animation controller once per fixed step (installed with the physics).
void installAnimation(Engine& engine);

}  // namespace stopline::engine
