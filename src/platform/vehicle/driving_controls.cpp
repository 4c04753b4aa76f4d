/*
 * Reads fingers, keys and gamepad into one DriverInput and keeps the HUD's pictures and texts in
 * step with it. PlayerControls::read() takes the touch controls first, then the keys and the pad,
 * then the wheels, because a wheel must know the key steering before it can decide whether to show
 * it or spring back. Controls and wheels carry their state (held, finger, angle) from one call to
 * the next, and read() alone advances it. The scripts work on their own each frame, and touch the
 * HUD objects only where their references resolve.
 */
#include "platform/vehicle/driving_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ui.h"
#include "platform/vehicle/controller_mode.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_package.h"

namespace stopline::vehicle {

namespace {

constexpr float kDegrees = engine::kDegreesPerRadian;

bool down(const engine::Touch& t) {
  return t.phase != engine::Touch::Phase::Ended && t.phase != engine::Touch::Phase::Canceled;
}

// The controls that are on screen now: enabled, on an active object with a rect.
template <typename T>
std::vector<std::pair<T*, engine::Rect>> onScreen(std::vector<engine::Ref<T>>& controls) {
  // Refs that no longer resolve leave the caller's own list, so the get() below can be used
  // without a null check.
  std::erase_if(controls, [](const engine::Ref<T>& r) { return !r; });
  std::vector<std::pair<T*, engine::Rect>> out;
  for (auto& ref : controls) {
    T* c = ref.get();
    if (!c->enabled() || !c->object().activeInHierarchy()) continue;
    if (auto* rect = c->object().template getComponent<engine::UIRect>()) out.emplace_back(c, rect->screenRect());
  }
  return out;
}

// Degrees clockwise of a point round a centre (screen y is up).
float clockAngle(const engine::Vec2& centre, const engine::Vec2& p) {
  // With x as the first argument, 0 is straight up and the angle grows clockwise: a point directly
  // right of the centre gives 90.
  return std::atan2(p.x - centre.x, p.y - centre.y) * kDegrees;
}

// Brings a difference of two angles to the short way round: from 179 to -179 is -358, which
// becomes 2.
float wrap180(float a) {
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

}  // namespace

void TouchControl::show(bool held) {
  // Set before the early return, so that a control without a face still counts as held.
  held_ = held;
  auto* o = face.get();
  auto* image = o ? o->getComponent<engine::Image>() : nullptr;
  if (!image || held == lit_) return;
  // Reached only on the change to held, when the image still has its own colour; saving it on
  // every held frame would store heldColor instead.
  if (held) faceColor_ = image->color;
  image->color = held ? heldColor : faceColor_;
  lit_ = held;
}

void DrivingControls::show() {
  const bool wheel = controllerMode() == ControllerMode::SteeringWheel;
  if (auto* o = touchButtons.get(); o && o->activeSelf() == wheel) o->setActive(!wheel);
  if (auto* o = steeringWheel.get(); o && o->activeSelf() != wheel) o->setActive(wheel);
}

void CameraSwitch::Next() { nextCameraView(engine()); }

void CameraSwitch::onFrame() {
  if (auto* o = label.get())
    if (auto* text = o->getComponent<engine::Text>()) text->text = cameraViewName(cameraView(engine()));
}

void Speedometer::onFrame() {
  VehicleController* v = vehicleToFollow(target, vehicles, search_);
  if (!v) return;
  const float kmh = v->speed();
  const auto& in = v->input();
  // Within half a km/h of standstill the pedals decide: at 0 the brake alone shows R, while no
  // pedal at all shows D.
  const bool reverse = kmh < -0.5f || (kmh < 0.5f && in.brake > 0 && in.throttle <= 0);
  if (auto* o = speed.get())
    if (auto* text = o->getComponent<engine::Text>()) text->text = std::to_string(static_cast<int>(std::lround(std::fabs(kmh))));
  if (auto* o = gear.get())
    if (auto* text = o->getComponent<engine::Text>()) text->text = reverse ? "R" : "D";
}

void KeyButton::onFrame() {
  const engine::Input& input = engine().input();
  const bool down = (!key.empty() && input.keyHeld(key)) || (!otherKey.empty() && input.keyHeld(otherKey));
  if (down && !held_)
    if (auto* b = object().getComponent<engine::Button>(); b && b->clickable()) b->click();
  // Kept up to date even when the button cannot be clicked, so a key pressed then does not click
  // later just because it is still down.
  held_ = down;
}

void PlayerControls::track(engine::Component& c) {
  if (auto* t = dynamic_cast<TouchControl*>(&c)) touchControls_.emplace_back(t);
  else if (auto* w = dynamic_cast<SteeringWheel*>(&c)) wheels_.emplace_back(w);
}

DriverInput PlayerControls::read(engine::Engine& engine, float realDelta) {
  DriverInput in;
  const auto& touches = engine.input().touches;
  float steer = 0;

  for (auto& [control, rect] : onScreen(touchControls_)) {
    // Tests where each finger is now, not where it came down, so a finger can slide from one
    // button to the next without lifting.
    control->show(std::any_of(touches.begin(), touches.end(),
                              [&, r = rect](const engine::Touch& t) { return down(t) && r.contains(t.position); }));
    if (!control->held_) continue;
    switch (control->role) {
      // Left and Right add up, so both held together cancel to straight ahead.
      case TouchControl::Role::Left: steer -= 1; break;
      case TouchControl::Role::Right: steer += 1; break;
      case TouchControl::Role::Accelerate: in.throttle = 1; break;
      case TouchControl::Role::Brake: in.brake = 1; break;
      case TouchControl::Role::Handbrake: in.handbrake = true; break;
    }
  }

  // The keys and the gamepad.
  const engine::Input& input = engine.input();
  float keySteer = 0;
  if (input.keyHeld("up") || input.keyHeld("w")) in.throttle = 1;
  if (input.keyHeld("down") || input.keyHeld("s")) in.brake = 1;
  if (input.keyHeld("left") || input.keyHeld("a")) keySteer -= 1;
  if (input.keyHeld("right") || input.keyHeld("d")) keySteer += 1;
  if (input.keyHeld("space")) in.handbrake = true;
  const engine::Gamepad& pad = input.gamepad;
  if (pad.connected) {
    keySteer += pad.steer;
    in.throttle = std::max(in.throttle, pad.throttle);
    in.brake = std::max(in.brake, pad.brake);
    in.handbrake = in.handbrake || pad.handbrake;
  }
  // Keys and stick together can pass full lock (-1 and -0.5 make -1.5); the clamp keeps the
  // wheel's aim below within maxAngle.
  keySteer = std::clamp(keySteer, -1.0f, 1.0f);

  for (auto& [wheel, rect] : onScreen(wheels_)) {
    engine::Vec2 centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    const engine::Touch* holding = nullptr;
    for (const auto& t : touches)
      if (down(t) && t.fingerId == wheel->finger_) holding = &t;
    if (!holding) {
      wheel->finger_ = -1;
      // A finger that comes down on the wheel takes hold of it.
      for (const auto& t : touches)
        if (down(t) && rect.contains(t.position)) {
          wheel->finger_ = t.fingerId;
          // Starting from the finger's present angle makes the first turn zero, so the wheel does
          // not jump when it is taken hold of.
          wheel->grabAngle_ = clockAngle(centre, t.position);
          holding = &t;
          break;
        }
    }
    if (holding) {
      float now = clockAngle(centre, holding->position);
      // Adding up small steps lets the wheel go beyond half a turn: a finger moving from 170 to
      // -170 adds 20. Since the grab angle moves on even at the stop, turning back takes effect at
      // once.
      wheel->angle_ = std::clamp(wheel->angle_ + wrap180(now - wheel->grabAngle_), -wheel->maxAngle, wheel->maxAngle);
      wheel->grabAngle_ = now;
      wheel->showsKeys_ = false;
      steer += wheel->steer();
    } else if (keySteer != 0) {
      // Steered by the keys or a gamepad: the wheel on screen turns with them (the keys steer;
      // the wheel only shows it).
      const float to = keySteer * wheel->maxAngle, turn = wheel->returnSpeed * realDelta;
      // Moves by at most `turn`: at 720 degrees per second, a frame of 1/60 s allows 12 degrees.
      wheel->angle_ += std::clamp(to - wheel->angle_, -turn, turn);
      wheel->showsKeys_ = true;
    } else {
      float back = wheel->returnSpeed * realDelta;
      // The max and min stop it at exactly 0 without overshooting, which the comparison with 0
      // below relies on.
      wheel->angle_ = wheel->angle_ > 0 ? std::max(0.0f, wheel->angle_ - back) : std::min(0.0f, wheel->angle_ + back);
      if (wheel->angle_ == 0) wheel->showsKeys_ = false;
      // Let go by a finger, the wheel goes on steering while it springs back. After the keys it
      // does not, so the steering ends with the key and not with the picture.
      if (!wheel->showsKeys_) steer += wheel->steer();
    }
    if (auto* r = wheel->object().getComponent<engine::UIRect>()) r->rotation = -wheel->angle_;
  }
  steer += keySteer;
  in.steer = std::clamp(steer, -1.0f, 1.0f);
  return in;
}

STOPLINE_REGISTER_COMPONENT(TouchControl)
STOPLINE_REGISTER_COMPONENT(SteeringWheel)
STOPLINE_REGISTER_SCRIPT(DrivingControls)
STOPLINE_REGISTER_SCRIPT(CameraSwitch)
STOPLINE_REGISTER_SCRIPT(Speedometer)
STOPLINE_REGISTER_SCRIPT(KeyButton)

}  // namespace stopline::vehicle
