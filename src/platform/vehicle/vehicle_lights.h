#pragma once
// A drivable vehicle's lamps and doors, switched by how it is driven: brake lamps while it
// brakes, reverse lamps in reverse, the indicators of the side it steers to, the hazard lights
// (both indicators) while it is held at a stop, and the doors' clip played each time it is held.
//
// The lit lamps are objects of their own (lamps drawn bright over the unlit ones); each is
// switched on while its lamp is lit. Indicators blink with `blinkPeriod`. A door is an object
// with an animation controller whose clip opens and closes it; a hold plays it from its start.
// The indicators' relay ticks through `indicatorSound` each time their lamps light.
#include "platform/engine/audio.h"
#include "platform/engine/handles.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline::vehicle {

class VehicleLights : public engine::Script {
 public:
  engine::ObjectRef brakeLights;
  engine::ObjectRef reverseLights;
  engine::ObjectRef indicatorLeft;
  engine::ObjectRef indicatorRight;
  engine::Array<engine::ObjectRef> doors;
  engine::Ref<engine::AudioSource> indicatorSound;  // fires its clip once each time the indicators light
  float blinkPeriod = 0.7f;     // seconds of one on-off cycle of the indicators
  float indicateAbove = 0.3f;   // steering input (of 1) from which the indicator of that side blinks

  // What the lamps show now.
  bool braking() const { return braking_; }
  bool reversing() const { return reversing_; }
  bool hazards() const { return hazards_; }
  int indicating() const { return indicating_; }  // -1 left, 0 none, 1 right (hazards: 0)

  void onActivate() override;
  void onFrame() override;

  static void describe(engine::TypeBuilder<VehicleLights>& t);

 private:
  void show(const engine::ObjectRef& lamp, bool lit);
  bool braking_ = false;
  bool reversing_ = false;
  bool hazards_ = false;
  int indicating_ = 0;
  bool held_ = false;
  bool blinkOn_ = false;  // the indicator lamps lit last frame
  float blink_ = 0;
};

}  // namespace stopline::vehicle
