#pragma once
// The driving HUD: what the player's fingers (or the mouse, in the window) do to the vehicle.
//
//   TouchControl    a UI rect held down by a finger: steer left or right, accelerate, brake
//                   (held at a standstill it reverses) or handbrake
//   SteeringWheel   a wheel dragged round by a finger (one and a quarter turns each way); let
//                   go, it springs back to the centre
//   DrivingControls shows the touch buttons or the steering wheel, as the controller mode says
//
// Several fingers work at once (steer with one, accelerate with another). In the window the
// keyboard (arrows or WASD, space for the handbrake) and a gamepad (stick, triggers) drive too.
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

class TouchControl : public engine::Component {
 public:
  enum class Role { Left, Right, Accelerate, Brake, Handbrake };
  Role role = Role::Accelerate;
  // Set: while a finger holds the control, the Image of `face` shows `heldColor` (the button
  // lights up under the finger); let go, its own colour again.
  engine::ObjectRef face;
  engine::Colour heldColor{1, 1, 1, 1};

  bool held() const { return held_; }

  static void describe(engine::TypeBuilder<TouchControl>& t) {
    t.field("role", &TouchControl::role)
        .field("face", &TouchControl::face)
        .field("heldColor", &TouchControl::heldColor)
        .readOnly("held", &TouchControl::held);
  }

 private:
  friend class PlayerControls;
  void show(bool held);
  bool held_ = false;
  bool lit_ = false;
  engine::Colour faceColor_;  // the face's own colour, while it is lit
};

class SteeringWheel : public engine::Component {
 public:
  float maxAngle = 450;     // degrees the wheel turns each way
  float returnSpeed = 720;  // degrees per second it springs back when let go

  float angle() const { return angle_; }  // + clockwise (steering right)
  float steer() const { return maxAngle > 0 ? angle_ / maxAngle : 0; }

  static void describe(engine::TypeBuilder<SteeringWheel>& t) {
    t.field("maxAngle", &SteeringWheel::maxAngle)
        .field("returnSpeed", &SteeringWheel::returnSpeed)
        .readOnly("angle", &SteeringWheel::angle);
  }

 private:
  friend class PlayerControls;
  int finger_ = -1;         // the finger holding it, -1: none
  float grabAngle_ = 0;     // the finger's angle round the centre when it last moved
  float angle_ = 0;
  bool showsKeys_ = false;  // turned by the keys or a gamepad, not a finger: it only shows the steering
};

class DrivingControls : public engine::Script {
 public:
  engine::ObjectRef touchButtons;   // shown in controller mode 0
  engine::ObjectRef steeringWheel;  // shown in controller mode 2

  void onActivate() override { show(); }
  void onFrame() override { show(); }

  static void describe(engine::TypeBuilder<DrivingControls>& t) {
    t.field("touchButtons", &DrivingControls::touchButtons).field("steeringWheel", &DrivingControls::steeringWheel);
  }

 private:
  void show();
};

// The camera button: a press steps the driving view (as the C key does); `label`, a Text,
// shows the view in force.
class CameraSwitch : public engine::Script {
 public:
  engine::ObjectRef label;

  void Next();
  void onFrame() override;

  static void describe(engine::TypeBuilder<CameraSwitch>& t) {
    t.field("label", &CameraSwitch::label).op("Next", &CameraSwitch::Next);
  }
};

// The speedometer: the speed of the vehicle in play (`target`, or the first active one under
// `vehicles`) in whole km/h into the `speed` Text, and the gear into `gear`: "D" going
// forwards, "R" going backwards or about to (the brake held at a standstill reverses).
class Speedometer : public engine::Script {
 public:
  engine::Ref<VehicleController> target;
  engine::ObjectRef vehicles;
  engine::ObjectRef speed;
  engine::ObjectRef gear;

  void onFrame() override;

  static void describe(engine::TypeBuilder<Speedometer>& t) {
    t.field("target", &Speedometer::target)
        .field("vehicles", &Speedometer::vehicles)
        .field("speed", &Speedometer::speed)
        .field("gear", &Speedometer::gear);
  }

 private:
  VehicleSearch search_;
};

// A key that presses the Button on its object: `key` (and `otherKey`), SDL's key names in lower
// case ("escape", "p", "return"). A press is one click when the button can be clicked then;
// held, it does not repeat.
class KeyButton : public engine::Script {
 public:
  std::string key;
  std::string otherKey;

  // Each time the button comes up, a key already down does not press it.
  void onActivate() override { held_ = true; }
  void onFrame() override;

  static void describe(engine::TypeBuilder<KeyButton>& t) {
    t.field("key", &KeyButton::key).field("otherKey", &KeyButton::otherKey);
  }

 private:
  bool held_ = true;  // down at the last frame (or when the button came up)
};

// What the player asks of the vehicle this frame: the HUD's fingers, the keys, the gamepad.
// Worked out once per frame (the first physics step of the frame asks for it), from the HUD
// controls it was told about as they were added to their objects.
class PlayerControls {
 public:
  void track(engine::Component& component);
  DriverInput read(engine::Engine& engine, float realDelta);

 private:
  std::vector<engine::Ref<TouchControl>> touchControls_;
  std::vector<engine::Ref<SteeringWheel>> wheels_;
};

}  // namespace stopline::vehicle

STOPLINE_ENUM(stopline::vehicle::TouchControl::Role, "Left", "Right", "Accelerate", "Brake", "Handbrake")
