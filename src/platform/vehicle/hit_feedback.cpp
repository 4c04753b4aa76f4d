/*
 * Plays out a vehicle hitting an obstacle: the cameras shake and the nearest vehicle sounds on
 * each call, while a Knockable obstacle is tipped over just once.
 */
#include "platform/vehicle/hit_feedback.h"

#include <cmath>

#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_package.h"

namespace stopline::vehicle {

namespace {
constexpr float kHitShake = 0.3f;  // metres
}  // namespace

void feelHit(engine::Engine& engine, engine::Object& obstacle) {
  bumpCameras(engine, kHitShake);
  VehicleController* v = nearestVehicle(engine, obstacle.position());
  if (v) v->playOneShot("hit");
  auto* k = obstacle.getComponent<Knockable>();
  if (!k || k->knocked_) return;
  k->knocked_ = true;
  // It falls away from the vehicle, onto its side, and no longer stands in the way.
  engine::Vec3 away = v ? obstacle.position() - v->object().position() : engine::Vec3{0, 0, 1};
  // With no vehicle found, the fallback direction gives a yaw of 0.
  const float yaw = std::atan2(away.x, away.z) * engine::kDegreesPerRadian;
  const engine::Vec3 p = obstacle.position();
  // Half the scaled height is taken off to get from the centre to the base: a centre at 0.5 with
  // scale 1 and lyingHeight 0.25 ends at 0.25.
  obstacle.setPosition({p.x, p.y - obstacle.lossyScale().y * 0.5f + k->lyingHeight, p.z});
  obstacle.setRotation(engine::Quat::fromEuler({90, yaw, 0}));
  for (auto* c : obstacle.getComponents<engine::BoxCollider>()) c->setEnabled(false);
}

STOPLINE_REGISTER_COMPONENT(Knockable)

}  // namespace stopline::vehicle
