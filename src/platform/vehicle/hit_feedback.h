#pragma once
// What a hit feels like: the view jolts, the vehicle in play knocks (a one-shot "hit" on its
// engine's source) and a light obstacle marked Knockable (a cone) is knocked over, out of the
// way. The levels' obstacle handlers call feelHit when a vehicle touches an obstacle.
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace stopline::vehicle {

class Knockable : public engine::Component {
 public:
  // How high its centre rests once knocked over, in metres (a cone on its side).
  float lyingHeight = 0.25f;

  bool knockedOver() const { return knocked_; }

  static void describe(engine::TypeBuilder<Knockable>& t) {
    t.field("lyingHeight", &Knockable::lyingHeight).readOnly("knockedOver", &Knockable::knockedOver);
  }

 private:
  friend void feelHit(engine::Engine& engine, engine::Object& obstacle);
  bool knocked_ = false;
};

void feelHit(engine::Engine& engine, engine::Object& obstacle);

}  // namespace stopline::vehicle
