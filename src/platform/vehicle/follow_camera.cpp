#include "platform/vehicle/follow_camera.h"

#include <cmath>

namespace stopline::vehicle {

namespace {
constexpr float kDegrees = 57.2957795f;

float wrap180(float a) {
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}
}  // namespace

void FollowCamera::follow(float dt) {
  VehicleController* v = target.get();
  if (!v || !v->object().activeInHierarchy() || !object().activeInHierarchy() || !enabled()) {
    following_ = false;
    return;
  }
  engine::Object& car = v->object();
  engine::Vec3 p = car.position();
  engine::Vec3 f = car.rotation().rotate({0, 0, 1});
  float wanted = std::atan2(f.x, f.z) * kDegrees;
  // A jump (the vehicle was placed on a level's start) or a first update: no easing.
  if (!following_ || (p - last_).length() > 25) {
    heading_ = wanted;
    y_ = p.y + height;
    following_ = true;
  } else {
    float k = 1 - std::exp(-rotationDamping * dt);
    heading_ = wrap180(heading_ + wrap180(wanted - heading_) * k);
    float kh = 1 - std::exp(-heightDamping * dt);
    y_ += (p.y + height - y_) * kh;
  }
  last_ = p;
  float h = heading_ / kDegrees;
  engine::Vec3 eye{p.x - std::sin(h) * distance, y_, p.z - std::cos(h) * distance};
  engine::Vec3 look = p + engine::Vec3{0, heightOffset, 0};
  engine::Vec3 d = look - eye;
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  float yaw = std::atan2(d.x, d.z) * kDegrees;
  float pitch = std::atan2(-d.y, flat) * kDegrees;  // positive looks down
  object().setPosition(eye);
  object().setRotation(engine::Quat::fromEuler({pitch, yaw, 0}));
}

STOPLINE_REGISTER_COMPONENT(FollowCamera)

}  // namespace stopline::vehicle
