#pragma once
// Trigger volumes and rigid bodies. The vehicle physics steps Bullet in the physics phase;
// trigger entries are buffered during the step and dispatched after it.
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace stopline::engine {

// A box that reports what enters it (a marker); not solid.
class TriggerVolume : public Component {
 public:
  Vec3 center;
  Vec3 size{1, 1, 1};
  static void describe(TypeBuilder<TriggerVolume>& t) {
    t.field("center", &TriggerVolume::center).field("size", &TriggerVolume::size);
  }
};

class RigidBody : public Component {
 public:
  bool isKinematic = false;
  float mass = 1;
  Vec3 velocity;
  static void describe(TypeBuilder<RigidBody>& t) {
    t.field("isKinematic", &RigidBody::isKinematic).field("mass", &RigidBody::mass).field("velocity", &RigidBody::velocity);
  }
};

}  // namespace stopline::engine
