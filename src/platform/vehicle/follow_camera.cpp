/*
 * Places cameras and a roof-mounted object relative to the vehicle in play. Each follow() first
 * asks vehicleToFollow() for the vehicle, which may fill in the caller's target, and gives up if
 * none is active. FollowCamera then eases its heading and eye height towards the vehicle's, adds
 * the jolt left by bump(), and places itself for the chosen view. Body sizes come from
 * measureBody() and are kept until a different vehicle is followed, so later changes to the same
 * vehicle's colliders go unnoticed.
 */
#include "platform/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace stopline::vehicle {

namespace {
constexpr float kDegrees = engine::kDegreesPerRadian;
constexpr float kHighViewPitch = 24;  // degrees down

// Used on differences as well as on headings, so that easing from 170 to -170 turns by 20 and not
// by -340.
float wrap180(float a) {
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}
}  // namespace

const char* cameraViewName(CameraView view) {
  switch (view) {
    case CameraView::Chase: return "CHASE";
    case CameraView::High: return "HIGH";
    case CameraView::TopDown: return "TOP";
    case CameraView::Cab: return "CAB";
  }
  return "CHASE";
}

void FollowCamera::bump(float metres) {
  // A weaker bump never shrinks a running shake, but it does restart it: 0.1 during a shake of 0.3
  // starts the 0.3 afresh.
  shake_ = std::max(shake_, metres);
  shakeTime_ = 0;
}

void FollowCamera::follow(float dt, CameraView view) {
  VehicleController* v = object().activeInHierarchy() ? vehicleToFollow(target, vehicles, search_) : nullptr;
  if (!v || !v->object().activeInHierarchy() || !object().activeInHierarchy() || !enabled()) {
    // Forgetting that it was following makes the next successful call snap into place instead of
    // sweeping over from an old heading.
    following_ = false;
    return;
  }
  engine::Object& car = v->object();
  if (measured_ != v) {
    measured_ = v;
    const BodyExtent body = measureBody(car);
    rear_ = body.rear;
    roof_ = body.roof;
    front_ = body.front;
  }
  // The floor of 1 m keeps the length-based distances sensible for a vehicle that measures next to
  // nothing.
  const float length = std::max(rear_ + front_, 1.0f);
  // How high above the roof the eye rides in this view.
  float above = height;
  if (view == CameraView::High) above = height + 0.45f * length;
  engine::Vec3 p = car.position();
  engine::Vec3 f = car.rotation().rotate({0, 0, 1});
  // Heading 0 is along +z and 90 along +x; `ahead` below turns the eased heading back into a
  // direction the same way.
  float wanted = std::atan2(f.x, f.z) * kDegrees;
  // A jump (the vehicle was placed on a level's start) or a first update: no easing.
  if (!following_ || (p - last_).length() > 25) {
    heading_ = wanted;
    y_ = p.y + roof_ + above;
    following_ = true;
  } else {
    // The exponential keeps the factor below 1 however long the frame is, and two short steps
    // towards a fixed heading end where one step of their total time would.
    float k = 1 - std::exp(-rotationDamping * dt);
    heading_ = wrap180(heading_ + wrap180(wanted - heading_) * k);
    float kh = 1 - std::exp(-heightDamping * dt);
    y_ += (p.y + roof_ + above - y_) * kh;
  }
  last_ = p;

  // The jolt of a hit: a shake that dies away.
  engine::Vec3 jolt{};
  if (shake_ > 0) {
    shakeTime_ += dt;
    // The size falls by a factor e every sixth of a second: a shake of 0.2 m drops under the 5 mm
    // cut-off after about 0.6 s.
    const float left = shake_ * std::exp(-6 * shakeTime_);
    if (left < 0.005f) {
      shake_ = 0;
    } else {
      // Different frequencies and a phase offset keep the sideways and upward parts out of step,
      // so the shake does not run along one line.
      jolt = {left * std::sin(shakeTime_ * 53), left * std::sin(shakeTime_ * 41 + 1), 0};
    }
  }

  float h = heading_ / kDegrees;
  const engine::Vec3 ahead{std::sin(h), 0, std::cos(h)};
  if (view == CameraView::TopDown) {
    // Longer vehicles are seen from higher up: one of 10 m puts the eye 6 + 13 = 19 m above its
    // roof.
    object().setPosition(p + engine::Vec3{0, roof_ + 6 + 1.3f * length, 0} + jolt);
    object().setRotation(engine::Quat::fromEuler({90, heading_, 0}));
    return;
  }
  if (view == CameraView::Cab) {
    // Just ahead of the windscreen, below the roof, looking a little down the road.
    object().setPosition(car.position() + car.rotation().rotate({0, roof_ - 0.45f, front_ + 0.05f}) + jolt);
    // Takes the vehicle's heading without easing, since the eye is fixed to the body; pitch and
    // roll of the vehicle are left out of the view.
    object().setRotation(engine::Quat::fromEuler({4, wanted, 0}));
    return;
  }
  float back = rear_ + distance;
  engine::Vec3 look = p + engine::Vec3{0, roof_ + heightOffset, 0};
  if (view == CameraView::High) {
    // Far enough back that the whole vehicle stands in the middle band of the picture, above
    // the driving controls, with the road ahead up to the horizon over it.
    back += 1.0f * length;
    const engine::Vec3 eye = engine::Vec3{p.x, y_, p.z} - ahead * back + jolt;
    object().setPosition(eye);
    object().setRotation(engine::Quat::fromEuler({kHighViewPitch, heading_, 0}));
    return;
  }
  // Only the height and the heading are eased; x and z come straight from the vehicle, so the eye
  // does not fall behind at speed.
  engine::Vec3 eye = engine::Vec3{p.x, y_, p.z} - ahead * back + jolt;
  engine::Vec3 d = look - eye;
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  float yaw = std::atan2(d.x, d.z) * kDegrees;
  float pitch = std::atan2(-d.y, flat) * kDegrees;  // positive looks down
  if (frameAbove > 0) {
    // The rear end's foot, on the picture's centre line: tip down until it is no lower than
    // `frameAbove` of the picture's height (the lens's vertical field of view says where).
    const auto* lens = object().getComponent<engine::Camera>();
    const float halfView = std::tan((lens ? lens->fieldOfView : 60) / 2 / kDegrees);
    const engine::Vec3 foot = engine::Vec3{p.x, p.y, p.z} - ahead * rear_;
    const engine::Vec3 toFoot = foot - eye;
    const float footBelow = std::atan2(-toFoot.y, std::sqrt(toFoot.x * toFoot.x + toFoot.z * toFoot.z)) * kDegrees;
    // With frameAbove 0.3 the line is 0.4 of a half-picture below the centre. For a 60 degree lens
    // that is atan(0.4 * 0.577), about 13 degrees, so a foot 30 degrees down needs a pitch of at
    // least 17.
    const float line = std::clamp(1 - 2 * frameAbove, -1.0f, 1.0f);  // below the centre, in half-pictures
    // The max can only tip the view further down, never lift it above the look point.
    pitch = std::max(pitch, footBelow - std::atan(line * halfView) * kDegrees);
  }
  object().setPosition(eye);
  object().setRotation(engine::Quat::fromEuler({pitch, yaw, 0}));
}

BodyExtent measureBody(const engine::Object& car) {
  BodyExtent body;
  engine::Quat inv = car.rotation().inverse();
  for (auto* c : car.getComponentsInChildren<engine::BoxCollider>()) {
    // Undoing the car's rotation gives offsets along its own axes, so the result does not depend
    // on which way it faces.
    engine::Vec3 local = inv.rotate(c->object().position() - car.position());
    engine::Vec3 scale = c->object().lossyScale();
    // The rear counts positive backwards: a box 8 m long centred 1 m behind the origin gives a
    // rear of 5 and a front of 3. Each extent only grows from its starting value, which stands if
    // there are no colliders.
    body.rear = std::max(body.rear, -(local.z + c->center.z * scale.z) + std::fabs(c->size.z * scale.z) / 2);
    body.roof = std::max(body.roof, local.y + c->center.y * scale.y + std::fabs(c->size.y * scale.y) / 2);
    body.front = std::max(body.front, local.z + c->center.z * scale.z + std::fabs(c->size.z * scale.z) / 2);
  }
  return body;
}

void RoofRack::follow() {
  if (!object().activeInHierarchy() || !enabled()) return;
  VehicleController* v = vehicleToFollow(target, vehicles, search_);
  if (!v || !v->object().activeInHierarchy()) return;
  if (measured_ != v) {
    measured_ = v;
    roof_ = measureBody(v->object()).roof;
  }
  const engine::Object& car = v->object();
  // The roof offset is rotated with the car, so the object stays on the roof when the car leans or
  // climbs.
  object().setPosition(car.position() + car.rotation().rotate({0, roof_, 0}));
  object().setRotation(car.rotation());
}

VehicleController* vehicleToFollow(engine::Ref<VehicleController>& target, const engine::ObjectRef& vehicles,
                                   VehicleSearch& search) {
  VehicleController* v = target.get();
  // An active target wins without a search. An inactive one may still be returned further down,
  // which is why the follow() methods here check again.
  if (v && v->object().activeInHierarchy()) return v;
  if (!vehicles) return v;
  const uint64_t now = engine::detail::structureVersion();
  // After a fruitless search the children are not walked again until the structure version
  // changes, which spares a search every frame.
  if (search.foundNothingAt == now) return v;
  for (auto* candidate : vehicles->getComponentsInChildren<VehicleController>())
    if (candidate->object().activeInHierarchy() && candidate->enabled()) {
      // Written into the caller's own reference, so the next call returns it at once and keeps to
      // it while it is active.
      target = candidate;
      return candidate;
    }
  search.foundNothingAt = now;
  return v;
}

void OverheadCamera::follow() {
  if (!object().activeInHierarchy() || !enabled()) return;
  VehicleController* v = vehicleToFollow(target, vehicles, search_);
  if (!v || !v->object().activeInHierarchy()) return;
  const engine::Vec3 p = v->object().position();
  const engine::Vec3 f = v->object().rotation().rotate({0, 0, 1});
  // With northUp the picture keeps heading 0; otherwise it turns with the vehicle, whose forward
  // direction then points up in it.
  const float heading = northUp ? 0 : std::atan2(f.x, f.z) * kDegrees;
  object().setPosition(p + engine::Vec3{0, height, 0});
  object().setRotation(engine::Quat::fromEuler({90, heading, 0}));
}

STOPLINE_REGISTER_COMPONENT(FollowCamera)
STOPLINE_REGISTER_COMPONENT(OverheadCamera)
STOPLINE_REGISTER_COMPONENT(RoofRack)

}  // namespace stopline::vehicle
