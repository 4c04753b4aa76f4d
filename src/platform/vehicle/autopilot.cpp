#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"

namespace stopline::vehicle {

namespace {
constexpr float kDegrees = engine::kDegreesPerRadian;
constexpr float kComfortBrake = 2.5f;  // m/s² it plans its slowing-down with

engine::Vec3 flat(engine::Vec3 v) {
  v.y = 0;
  return v;
}
float flatLength(const engine::Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

Autopilot::Autopilot(const VehicleController& vehicle, Route route) : route_(std::move(route)) {
  along_.push_back(0);
  for (std::size_t i = 1; i < route_.points.size(); ++i)
    along_.push_back(along_.back() + flatLength(route_.points[i] - route_.points[i - 1]));
  length_ = along_.back();
  halfLength_ = 1;
  for (auto* c : vehicle.object().getComponentsInChildren<engine::BoxCollider>())
    halfLength_ = std::max(halfLength_, std::fabs(c->center.z) + std::fabs(c->size.z) / 2);
  // The cusps: a waypoint after which the route is driven the other way.
  const auto& back = route_.reverse;
  for (std::size_t i = 1; i + 1 < route_.points.size() && i + 1 < back.size(); ++i)
    if (back[i] != back[i + 1]) cusps_.push_back(along_[i]);
  legEnd_ = cusps_.empty() ? length_ : cusps_.front();
  project(vehicle.object().position());
  progress_ = std::min(progress_, 1.0f);
}

bool Autopilot::backwards() const {
  const auto& back = route_.reverse;
  if (back.empty()) return false;
  // The leg's first segment says which way it goes.
  for (std::size_t i = 0; i + 1 < route_.points.size(); ++i)
    if (along_[i + 1] > legStart_ + 1e-3f) return i + 1 < back.size() && back[i + 1];
  return back.back();
}

void Autopilot::nextLeg() {
  ++leg_;
  legStart_ = legEnd_;
  legEnd_ = leg_ < cusps_.size() ? cusps_[leg_] : length_;
  progress_ = legStart_;
  stuck_ = held_ = reversing_ = 0;
}

engine::Vec3 Autopilot::goalAt(float s) const {
  if (s <= legEnd_ || legEnd_ >= length_) return pointAt(s);
  // Beyond the cusp: on along the way it arrives there.
  const engine::Vec3 c = pointAt(legEnd_);
  engine::Vec3 in = flat(c - pointAt(legEnd_ - 1));
  const float il = flatLength(in);
  return il > 0 ? c + in * ((s - legEnd_) / il) : c;
}

engine::Vec3 Autopilot::pointAt(float s) const {
  if (route_.points.size() == 1 || s <= 0) return route_.points.front();
  if (s >= length_) return route_.points.back();
  std::size_t i = static_cast<std::size_t>(std::upper_bound(along_.begin(), along_.end(), s) - along_.begin()) - 1;
  float seg = along_[i + 1] - along_[i];
  float f = seg > 0 ? (s - along_[i]) / seg : 0;
  return route_.points[i] + (route_.points[i + 1] - route_.points[i]) * f;
}

void Autopilot::project(const engine::Vec3& p) {
  // The nearest point of the route a little behind to well ahead of where it was.
  float best = progress_, bestD = 1e30f;
  for (std::size_t i = 0; i + 1 < route_.points.size(); ++i) {
    if (along_[i + 1] < progress_ - 3 || along_[i] > progress_ + 40) continue;
    if (along_[i + 1] <= legStart_ || along_[i] >= legEnd_) continue;  // another leg's
    engine::Vec3 a = route_.points[i], ab = flat(route_.points[i + 1] - a);
    float len2 = ab.dot(ab);
    float t = len2 > 0 ? std::clamp(flat(p - a).dot(ab) / len2, 0.0f, 1.0f) : 0;
    float d = flatLength(flat(p - (a + ab * t)));
    if (d < bestD) {
      bestD = d;
      best = along_[i] + t * (along_[i + 1] - along_[i]);
    }
  }
  progress_ = std::max(progress_ - 3, best);
}

DriverInput Autopilot::driveBackwards(VehicleController& vehicle, float dt) {
  engine::Object& o = vehicle.object();
  const engine::Vec3 pos = o.position();
  engine::Vec3 fwd = flat(vehicle.forward());
  if (float fl = flatLength(fwd); fl > 0) fwd = fwd * (1 / fl);
  const float v = vehicle.speed() / 3.6f;  // negative backwards
  const float wheelbase = vehicle.wheelbase();

  DriverInput in;
  if (reversing_ > 0) {
    // Pulling forward out of where it got stuck, turned the other way.
    reversing_ -= dt;
    in.throttle = 0.5f;
    in.steer = -lastSteer_;
    return in;
  }
  // Pure pursuit of the rear axle, which leads going backwards, towards a point a little way
  // along the route: the point behind and to the right wants the wheels turned right.
  const engine::Vec3 rear = pos - fwd * (wheelbase / 2);
  const float lookahead = std::clamp(0.6f * wheelbase + 0.5f * std::fabs(v), 2.5f, 8.0f);
  const engine::Vec3 d = flat(pointAt(std::min(progress_ + lookahead, legEnd_)) - rear);
  const float dl = std::max(flatLength(d), 0.1f);
  const float alpha = std::atan2(fwd.z * d.x - fwd.x * d.z, -fwd.dot(d));
  const float wheelAngle = std::atan(2 * wheelbase * std::sin(alpha) / dl) * kDegrees;
  const float steer = std::clamp(wheelAngle / std::max(vehicle.maxSteerAngle, 1.0f), -1.0f, 1.0f);
  lastSteer_ = steer;
  in.steer = steer;

  // Slowly, and to a stop at the leg's end (the tail arrives first).
  float target = std::min(vehicle.reverseSpeed / 3.6f * 0.5f, 2.5f);
  target = std::min(target, std::sqrt(0.8f * 0.8f + 2 * 1.5f * std::max(0.0f, legEnd_ - progress_ - halfLength_)));
  if (legEnd_ - progress_ < 0.3f) target = 0;  // there: it stops
  if (auto* physics = engine::PhysicsWorld::of(o.engine())) {
    const engine::Vec3 from = pos - fwd * (halfLength_ + 0.1f) + engine::Vec3{0, 0.7f, 0};
    if (auto hit = physics->raycast(from, from + d * (1 / dl) * 2.5f, engine::kGroupBody, &o); hit && hit->distance < 1.2f)
      target = 0;
  }
  if (target < 0.3f) {
    in.handbrake = std::fabs(v) < 0.5f;
    in.throttle = v < -0.3f ? 1 : 0;
    return in;
  }
  const float err = target + v;  // how much faster backwards it should go
  if (err > 0) in.brake = std::clamp(0.25f + err * 0.5f, 0.0f, 1.0f);
  else if (err < -0.4f) in.throttle = std::clamp(-err * 0.35f, 0.0f, 1.0f);

  stuck_ = std::fabs(v) < 0.2f ? stuck_ + dt : 0;
  if (stuck_ > 2.0f) {
    stuck_ = 0;
    reversing_ = 1.0f;
  }
  return in;
}

float Autopilot::remaining() const { return std::max(0.0f, length_ - progress_); }

float Autopilot::allowedSpeed(float cruise) const {
  float allowed = cruise;
  // The turns ahead: the sharper, the slower, reached at a comfortable braking by the time the
  // nose is there, and held until the whole body is round (a long bus swings wide otherwise).
  for (std::size_t i = 1; i + 1 < route_.points.size(); ++i) {
    float d = along_[i] - progress_ - halfLength_;
    if (d < -2 * halfLength_ - 2 || d > 60) continue;
    engine::Vec3 in = flat(route_.points[i] - route_.points[i - 1]), out = flat(route_.points[i + 1] - route_.points[i]);
    float li = flatLength(in), lo = flatLength(out);
    if (li <= 0 || lo <= 0) continue;
    float turn = std::acos(std::clamp(in.dot(out) / (li * lo), -1.0f, 1.0f)) * kDegrees;
    float corner = std::max(3.5f, cruise * (1 - turn / 110));
    allowed = std::min(allowed, std::sqrt(corner * corner + 2 * kComfortBrake * std::max(0.0f, d)));
  }
  // The end: arrive slowly, with the nose (it is the nose that reaches a marker first).
  allowed = std::min(allowed, std::sqrt(2.0f * 2.0f + 2 * kComfortBrake * std::max(0.0f, remaining() - halfLength_)));
  return allowed;
}

DriverInput Autopilot::drive(VehicleController& vehicle, float dt) {
  engine::Object& o = vehicle.object();
  const engine::Vec3 pos = o.position();
  engine::Vec3 fwd = flat(vehicle.forward());
  float fl = flatLength(fwd);
  if (fl > 0) fwd = fwd * (1 / fl);
  const float v = vehicle.speed() / 3.6f;
  const float wheelbase = vehicle.wheelbase();
  project(pos);
  // At the end of a leg that a cusp ends: stopped there, on with the next one.
  if (legEnd_ < length_ && progress_ >= legEnd_ - 0.6f && std::fabs(v) < 0.3f) nextLeg();
  if (backwards()) return driveBackwards(vehicle, dt);

  // Pure pursuit from the rear axle towards a point a little way along the route.
  const engine::Vec3 rear = pos - fwd * (wheelbase / 2);
  const float lookahead = std::clamp(0.9f * wheelbase + 0.6f * std::fabs(v), 4.0f, 16.0f);
  const engine::Vec3 goal = goalAt(progress_ + lookahead);
  const engine::Vec3 d = flat(goal - rear);
  const float dl = std::max(flatLength(d), 0.1f);
  const float alpha = std::atan2(fwd.z * d.x - fwd.x * d.z, fwd.dot(d));
  const float wheelAngle = std::atan(2 * wheelbase * std::sin(alpha) / dl) * kDegrees;
  const float top = vehicle.topSpeed / 3.6f;
  const float limit = vehicle.maxSteerAngle * std::clamp(1.0f - std::fabs(v) / (top * 1.4f), 0.3f, 1.0f);
  float steer = std::clamp(wheelAngle / std::max(limit, 1.0f), -1.0f, 1.0f);

  DriverInput in;
  if (reversing_ > 0) {
    // Backing out of where it got stuck, turned the other way.
    reversing_ -= dt;
    in.brake = 1;
    in.steer = -lastSteer_;
    return in;
  }
  lastSteer_ = steer;
  in.steer = steer;

  float cruise = std::min(top * 0.55f, 11.0f);
  float target = allowedSpeed(cruise);
  // A cusp ahead: to a stop there, where the way turns about.
  if (legEnd_ < length_) {
    const float toCusp = legEnd_ - progress_;
    target = toCusp < 0.6f ? 0 : std::min(target, std::sqrt(0.6f * 0.6f + 2 * 2.0f * std::max(0.0f, toCusp - 0.6f)));
  }
  // Not lined up with the road yet (coming out of a turn): slowly, until it is, so that it is
  // straight by the time it reaches a gap.
  const engine::Vec3 ahead = flat(pointAt(progress_ + 1.5f) - pointAt(progress_));
  if (const float al = flatLength(ahead); al > 0.5f && fwd.dot(ahead * (1 / al)) < std::cos(10 / kDegrees))
    target = std::min(target, 4.0f);
  // What stands in the way before the end of the route.
  if (auto* physics = engine::PhysicsWorld::of(o.engine())) {
    engine::Vec3 dir = d * (1 / dl);
    engine::Vec3 from = pos + fwd * (halfLength_ + 0.1f) + engine::Vec3{0, 0.7f, 0};
    float look = std::min(3 + v * v / 8, std::max(0.0f, remaining() - halfLength_ + 0.5f));
    if (look > 0.2f)
      if (auto hit = physics->raycast(from, from + dir * look, engine::kGroupBody | engine::kGroupScenery, &o)) {
        float room = std::max(0.0f, hit->distance - (hit->isBody ? 2.0f : 0.5f));
        target = std::min(target, hit->isBody ? std::sqrt(2 * 4 * room) : std::max(1.5f, std::sqrt(2 * 4 * room)));
        if (hit->isBody && room < 0.3f) target = 0;
      }
  }

  if (target < 0.3f && std::fabs(v) < 0.5f) {
    // Waiting: hold still. A body still in the way after 4 s may be waiting for this vehicle
    // (traffic stops behind bodies too): back off a little and let it by.
    in.handbrake = true;
    stuck_ = 0;
    held_ += dt;
    if (held_ > 4) {
      held_ = 0;
      reversing_ = 1.2f;
      lastSteer_ = 0;
    }
    return in;
  }
  held_ = 0;
  float err = target - v;
  if (err > 0) in.throttle = std::clamp(0.2f + err * 0.5f, 0.0f, 1.0f);
  else if (err < -0.4f && v > 0.5f) in.brake = std::clamp(-err * 0.35f, 0.0f, 1.0f);

  // Not getting anywhere although it wants to: back up for a moment, then try again.
  stuck_ = (target > 1 && std::fabs(v) < 0.4f) ? stuck_ + dt : 0;
  if (stuck_ > 1.5f) {
    stuck_ = 0;
    reversing_ = 1.6f;
  }
  return in;
}

}  // namespace stopline::vehicle
