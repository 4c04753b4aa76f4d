/*
 * Steers a HUD arrow towards the next marker a vehicle should reach. GuideArrow::point finds the
 * vehicle, lets nextGuideTarget choose among the markers passed in, then turns the shape and
 * writes the distance, or hides both. Distances are measured on the ground plane, so height
 * differences don't count. The markers' reached flags are read here but not changed.
 */
#include "platform/vehicle/guide_arrow.h"

#include <cmath>
#include <string>

#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline::vehicle {

namespace {
float flatDistance(const engine::Vec3& a, const engine::Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

const GuideTarget* nextGuideTarget(const std::vector<engine::Ref<GuideTarget>>& targets, const engine::Vec3& from) {
  const GuideTarget* best = nullptr;
  float bestDistance = 0;
  for (const auto& ref : targets) {
    const GuideTarget* t = ref.get();
    if (!t || t->reached() || !t->enabled() || !t->object().activeInHierarchy()) continue;
    const float d = flatDistance(t->object().position(), from);
    // Distance decides only between equal orders: given order 2 at 10 m, order 1 at 50 m and order
    // 1 at 30 m, the last wins. An exact tie keeps the earlier entry.
    if (!best || t->order < best->order || (t->order == best->order && d < bestDistance)) {
      best = t;
      bestDistance = d;
    }
  }
  return best;
}

const GuideTarget* GuideArrow::point(const std::vector<engine::Ref<GuideTarget>>& targets) {
  auto show = [&](bool on) {
    if (shape && shape->activeSelf() != on) shape->setActive(on);
    if (distance && distance->activeSelf() != on) distance->setActive(on);
  };
  // While the arrow itself is off, no vehicle is searched for; v stays null and the hiding branch
  // below is taken.
  VehicleController* v = object().activeInHierarchy() && enabled() ? vehicleToFollow(target, vehicles, search_) : nullptr;
  const GuideTarget* next = v && v->object().activeInHierarchy() ? nextGuideTarget(targets, v->object().position()) : nullptr;
  const auto* body = v ? v->object().getComponent<engine::RigidBody>() : nullptr;
  const float far = next ? flatDistance(next->object().position(), v->object().position()) : 0;
  if (!next || (body && body->isKinematic) || far < hideWithin) {
    show(false);
    return nullptr;
  }
  // The marker's bearing from the vehicle's heading, clockwise seen from above; the arrow turns
  // the same way on screen, which is counter-clockwise negative on the canvas.
  const engine::Vec3 local = v->object().rotation().inverse().rotate(next->object().position() - v->object().position());
  // In the vehicle's frame z is ahead and x to the right, so a marker at (10, 0, 10) bears 45
  // degrees and the shape is turned to -45.
  const float bearing = std::atan2(local.x, local.z) * engine::kDegreesPerRadian;
  if (shape)
    if (auto* rect = shape->getComponent<engine::UIRect>()) rect->rotation = -bearing;
  if (distance)
    if (auto* text = distance->getComponent<engine::Text>())
      text->text = std::to_string(static_cast<int>(std::lround(far / 10)) * 10) + " m";
  show(true);
  return next;
}

STOPLINE_REGISTER_COMPONENT(GuideTarget)
STOPLINE_REGISTER_COMPONENT(GuideArrow)

}  // namespace stopline::vehicle
