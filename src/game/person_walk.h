#pragma once
// A walking person: as its object moves (a clip carries it from the kerb to the bus door), the
// legs and arms swing about their pivots in step with the distance covered, and the person
// turns to face the way it goes. Standing, the limbs ease back to rest and the person keeps its
// last facing. A person inside a vehicle's body (a passenger who has boarded through the door,
// or one waiting to alight) is not drawn.
#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class PersonWalk : public engine::Script {
 public:
  engine::ObjectRef legLeft, legRight, armLeft, armRight;
  float stride = 1.3f;   // metres walked in one full step cycle (left and right)
  float swing = 30;      // degrees the legs swing forward and back at a walk (the arms 2/3 of it)
  float turnSpeed = 540; // degrees per second the person turns towards its way

  float phase() const { return phase_; }
  bool inside() const { return inside_; }
  float amplitude() const { return amplitude_; }

  void onActivate() override;
  bool insideAVehicle() const;
  void onFrame() override;

  static void describe(engine::TypeBuilder<PersonWalk>& t) {
    t.field("legLeft", &PersonWalk::legLeft)
        .field("legRight", &PersonWalk::legRight)
        .field("armLeft", &PersonWalk::armLeft)
        .field("armRight", &PersonWalk::armRight)
        .field("stride", &PersonWalk::stride)
        .field("swing", &PersonWalk::swing)
        .field("turnSpeed", &PersonWalk::turnSpeed)
        .readOnly("phase", &PersonWalk::phase)
        .readOnly("amplitude", &PersonWalk::amplitude)
        .readOnly("inside", &PersonWalk::inside);
  }

 private:
  engine::Vec3 last_;
  bool placed_ = false;
  float phase_ = 0;      // radians through the step cycle
  float amplitude_ = 0;  // 0 standing .. 1 walking
  float heading_ = 0;    // degrees about y, +z = 0
  bool headingKnown_ = false;
  bool inside_ = false;
};

}  // namespace stopline
