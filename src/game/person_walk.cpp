#include "game/person_walk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

void pose(const engine::ObjectRef& limb, float degrees) {
  if (engine::Object* o = limb.get()) o->localRotation = engine::Quat::axisAngle({1, 0, 0}, degrees);
}
}  // namespace

void PersonWalk::onActivate() {
  // Shown again (a new stop): starts standing where it is, drawn until it is found inside a bus.
  placed_ = false;
  if (inside_) {
    inside_ = false;
    for (auto* r : object().getComponentsInChildren<engine::MeshRenderer>()) r->setEnabled(true);
  }
  phase_ = 0;
  amplitude_ = 0;
  for (const auto* limb : {&legLeft, &legRight, &armLeft, &armRight}) pose(*limb, 0);
}

bool PersonWalk::insideAVehicle() const {
  auto* world = engine::PhysicsWorld::of(engine());
  if (!world) return false;
  // Straight down onto the person from above: a vehicle's body over its waist means the person
  // stands inside that vehicle's box.
  const engine::Vec3 at = object().position();
  auto hit = world->raycast(at + engine::Vec3{0, 8, 0}, at + engine::Vec3{0, 0.9f, 0}, engine::kGroupBody);
  return hit && hit->object && hit->object->getComponent<vehicle::VehicleController>();
}

void PersonWalk::onFrame() {
  const float dt = engine().time().deltaTime;
  const engine::Vec3 at = object().position();
  // A passenger who has walked into the bus is inside it: not drawn until it walks out again.
  const bool inside = insideAVehicle();
  if (inside != inside_) {
    inside_ = inside;
    for (auto* r : object().getComponentsInChildren<engine::MeshRenderer>()) r->setEnabled(!inside);
  }
  engine::Vec3 moved{0, 0, 0};
  if (placed_) moved = at - last_;
  last_ = at;
  placed_ = true;
  if (dt <= 0) return;  // paused: frozen mid-step

  const float distance = std::hypot(moved.x, moved.z);
  const float speed = distance / dt;
  const bool walking = speed > 0.2f;
  // Ease in and out of the walk over about a fifth of a second.
  const float target = walking ? std::clamp(speed / 1.2f, 0.4f, 1.0f) : 0.0f;
  amplitude_ += (target - amplitude_) * std::min(1.0f, dt * 6);
  if (walking) {
    phase_ = std::fmod(phase_ + distance / std::max(stride, 0.1f) * 2 * kPi, 2 * kPi);
    // Face the way it goes, turning at most turnSpeed per second.
    const float want = std::atan2(moved.x, moved.z) * 180 / kPi;
    if (!headingKnown_) {
      const engine::Vec3 f = object().rotation().rotate({0, 0, 1});
      heading_ = std::atan2(f.x, f.z) * 180 / kPi;
      headingKnown_ = true;
    }
    const float turn = std::remainder(want - heading_, 360.0f);
    const float step = turnSpeed * dt;
    heading_ += std::clamp(turn, -step, step);
    object().setRotation(engine::Quat::axisAngle({0, 1, 0}, heading_));
  } else if (amplitude_ < 0.02f) {
    phase_ = 0;
  }
  const float s = std::sin(phase_) * amplitude_;
  pose(legLeft, s * swing);
  pose(legRight, -s * swing);
  pose(armLeft, -s * swing * 0.66f);
  pose(armRight, s * swing * 0.66f);
}

STOPLINE_REGISTER_SCRIPT(PersonWalk)

}  // namespace stopline
