#include "platform/vehicle/vehicle_lights.h"

#include <cmath>

#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

void VehicleLights::describe(engine::TypeBuilder<VehicleLights>& t) {
  using L = VehicleLights;
  t.field("brakeLights", &L::brakeLights)
      .field("reverseLights", &L::reverseLights)
      .field("indicatorLeft", &L::indicatorLeft)
      .field("indicatorRight", &L::indicatorRight)
      .field("doors", &L::doors)
      .field("indicatorSound", &L::indicatorSound)
      .field("blinkPeriod", &L::blinkPeriod)
      .field("indicateAbove", &L::indicateAbove)
      .readOnly("braking", &L::braking)
      .readOnly("reversing", &L::reversing)
      .readOnly("hazards", &L::hazards)
      .readOnly("indicating", &L::indicating)
      .check([](const engine::WrittenComponent& c) {
        std::vector<std::string> mistakes;
        if (!c.objectHas("VehicleController")) mistakes.push_back("VehicleLights needs a VehicleController on its object");
        return mistakes;
      });
}

void VehicleLights::show(const engine::ObjectRef& lamp, bool lit) {
  if (engine::Object* o = lamp.get(); o && o->activeSelf() != lit) o->setActive(lit);
}

void VehicleLights::onActivate() {
  // A vehicle switched on (placed on a level) starts with its lamps off and its doors shut.
  held_ = false;
  blinkOn_ = false;
  blink_ = 0;
  braking_ = reversing_ = hazards_ = false;
  indicating_ = 0;
  for (const auto* lamp : {&brakeLights, &reverseLights, &indicatorLeft, &indicatorRight}) show(*lamp, false);
}

void VehicleLights::onFrame() {
  auto* vehicle = object().getComponent<VehicleController>();
  auto* body = object().getComponent<engine::RigidBody>();
  if (!vehicle) return;
  const float dt = engine().time().deltaTime;
  const bool held = body && body->isKinematic;
  const DriverInput& in = vehicle->input();
  const float v = vehicle->speed();  // km/h, + forwards

  hazards_ = held;
  // Braking: the brake pedal against forward motion, the throttle against rolling back, or a
  // vehicle taken out of the driver's hands slowing to a stop.
  braking_ = !held && ((in.brake > 0.05f && v > 1.5f) || (in.throttle > 0.05f && v < -1.5f) ||
                       (!vehicle->canControl && std::fabs(v) > 1.5f));
  // Reverse: rolling backwards under power, or the brake held at a standstill (reverse engaged).
  reversing_ = !held && vehicle->canControl && in.brake > 0.05f && v <= 1.5f;
  indicating_ = 0;
  if (!held && vehicle->canControl) {
    if (in.steer <= -indicateAbove) indicating_ = -1;
    if (in.steer >= indicateAbove) indicating_ = 1;
  }

  const bool blinking = hazards_ || indicating_ != 0;
  blink_ = blinking ? std::fmod(blink_ + dt, std::max(blinkPeriod, 0.01f)) : 0;
  const bool on = blinking && blink_ < blinkPeriod * 0.5f;
  show(brakeLights, braking_);
  show(reverseLights, reversing_);
  show(indicatorLeft, on && (hazards_ || indicating_ < 0));
  show(indicatorRight, on && (hazards_ || indicating_ > 0));
  // The relay ticks as the lamps light: once a flash, for an indicator and for the hazards.
  if (on && !blinkOn_)
    if (auto* s = indicatorSound.get(); s && s->isActiveAndEnabled()) s->playOneShot(s->clip);
  blinkOn_ = on;

  // Held at a stop: the doors open and close with their clip.
  if (held && !held_)
    for (long long i = 0; i < static_cast<long long>(doors.size()); ++i)
      if (engine::Object* d = doors[i].get())
        if (auto* clip = d->getComponent<engine::AnimationController>()) {
          clip->setEnabled(false);
          clip->setEnabled(true);
        }
  held_ = held;
}

STOPLINE_REGISTER_SCRIPT(VehicleLights)

}  // namespace stopline::vehicle
