/*
 * Moves a vehicle along a closed loop of waypoints by setting its pose once per step, with no
 * forces. The first step on the road copies the waypoints' positions, so one moved later counts
 * only after the vehicle has been off the road. Each step then casts three rays ahead, settles the
 * speed from the nearest hit, advances the distance along the loop and turns that distance into a
 * position and heading.
 */
#include "platform/vehicle/traffic.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"

namespace stopline::vehicle {

namespace {
constexpr float kDegrees = engine::kDegreesPerRadian;
constexpr float kAccel = 2.5f;   // m/s² pulling away
constexpr float kBrake = 7.0f;   // m/s² stopping
}  // namespace

void TrafficVehicle::start() {
  points_.clear();
  lengths_.clear();
  if (engine::Object* r = route.get())
    for (engine::Object* wp : r->children()) points_.push_back(wp->position());
  loop_ = 0;
  // The last waypoint joins back to the first: a square with 10 m sides gives lengths 0, 10, 20,
  // 30 and a loop of 40.
  for (std::size_t i = 0; i < points_.size(); ++i) {
    lengths_.push_back(loop_);
    loop_ += (points_[(i + 1) % points_.size()] - points_[i]).length();
  }
  halfLength_ = 2;
  for (auto* c : object().getComponents<engine::BoxCollider>())
    halfLength_ = std::max(halfLength_, c->center.z + std::fabs(c->size.z) / 2);
  s_ = points_.empty() ? 0 : lengths_[static_cast<std::size_t>(std::clamp(startAt, 0, static_cast<int>(points_.size()) - 1))];
  v_ = speed;
  onRoad_ = true;
}

engine::Vec3 TrafficVehicle::at(float s) const {
  if (points_.empty()) return object().position();
  if (loop_ <= 0) return points_[0];
  s = std::fmod(s, loop_);
  if (s < 0) s += loop_;
  // The last waypoint at or before s: on that square 25 gives index 2, half way along its side.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), s) - lengths_.begin()) - 1;
  const engine::Vec3& a = points_[i];
  const engine::Vec3& b = points_[(i + 1) % points_.size()];
  float seg = (b - a).length();
  float f = seg > 0 ? (s - lengths_[i]) / seg : 0;
  return a + (b - a) * f;
}

void TrafficVehicle::drive(float dt) { drive(dt, engine::PhysicsWorld::of(object().engine())); }

void TrafficVehicle::drive(float dt, engine::PhysicsWorld* physics) {
  engine::Object& o = object();
  if (!enabled() || !o.activeInHierarchy()) {
    onRoad_ = false;  // off the road: it starts again from its start
    return;
  }
  if (!onRoad_) {
    start();
    if (points_.size() < 2) return;
  }
  if (points_.size() < 2 || loop_ <= 0) return;

  // Whatever is ahead within stopping distance: slow down, stop behind it.
  engine::Vec3 fwd = o.rotation().rotate({0, 0, 1});
  // At 8 m/s with a 3 m gap: 3 + 64 / 14 + 2, about 9.6 m.
  float look = gap + v_ * v_ / (2 * kBrake) + 2;
  engine::Vec3 from = o.position() + fwd * (halfLength_ + 0.1f) + engine::Vec3{0, 0.8f, 0};
  float ahead = look;
  blocked_ = false;
  if (physics) {
    engine::PhysicsWorld::Ray rays[3];
    std::optional<engine::RayHit> hits[3];
    const float sides[3] = {-0.7f, 0.0f, 0.7f};
    for (int i = 0; i < 3; ++i) {
      engine::Vec3 lateral = engine::Vec3{fwd.z, 0, -fwd.x} * sides[i];
      rays[i] = {from + lateral, from + lateral + fwd * look};
    }
    physics->raycast(rays, hits, engine::kGroupBody, &o);
    for (const auto& hit : hits)
      if (hit) {
        ahead = std::min(ahead, hit->distance);
        blocked_ = true;
      }
  }
  // The speed from which kBrake can still stop in the room left: a hit at 5 m with a gap of 3
  // leaves 2 m and allows the root of 28, about 5.3 m/s.
  float room = std::max(0.0f, ahead - gap);
  float allowed = blocked_ ? std::sqrt(2 * kBrake * room) : speed;
  if (blocked_ && room < 0.05f) allowed = 0;
  float target = std::min(speed, allowed);
  v_ = v_ < target ? std::min(target, v_ + kAccel * dt) : std::max(target, v_ - kBrake * dt);

  s_ = std::fmod(s_ + v_ * dt, loop_);
  engine::Vec3 p = at(s_);
  // Facing a point further along the loop, not along the current segment, turns the vehicle
  // gradually through a corner.
  engine::Vec3 next = at(s_ + std::max(3.0f, halfLength_));
  engine::Vec3 d = next - p;
  float heading = std::atan2(d.x, d.z) * kDegrees;
  o.setPosition(p);
  o.setRotation(engine::Quat::fromEuler({0, heading, 0}));

  spin_ = std::fmod(spin_ + v_ * dt / std::max(wheelRadius, 0.05f) * kDegrees, 360.0f);
  for (long long i = 0; i < static_cast<long long>(wheels.size()); ++i)
    if (engine::Object* w = wheels[i].get()) w->localRotation = engine::Quat::axisAngle({1, 0, 0}, spin_);
}

STOPLINE_REGISTER_COMPONENT(TrafficVehicle)

}  // namespace stopline::vehicle
