#pragma once
// A drivable vehicle: Bullet's raycast vehicle on the object's rigid body, with four (or more)
// wheels on suspension, engine force, brakes, a steering limit and a top speed.
//
// Who drives: a driver set in code (the autopilot, a scenario's drive step) when there is one,
// otherwise the player (the driving HUD, the keyboard, a gamepad). With `canControl` false
// every input is ignored and the vehicle brakes to a stop.
//
// Inputs: throttle 0..1, brake 0..1 (held at a standstill it reverses), steer -1 (left) ..
// 1 (right), handbrake (locks the rear wheels; the back end slides).
#include <functional>
#include <string>
#include <memory>

#include "platform/engine/audio.h"
#include "platform/engine/handles.h"
#include "platform/engine/object.h"
#include "platform/engine/physics.h"
#include "platform/engine/registry.h"

namespace stopline::vehicle {

struct DriverInput {
  float throttle = 0;
  float brake = 0;
  float steer = 0;
  bool handbrake = false;
};

class VehicleController : public engine::Component {
 public:
  bool canControl = true;

  // The wheels' objects: front left, front right, then the rear ones (left, right...). The
  // front pair steers, the rear wheels drive. Their positions give the suspension mounts.
  engine::Array<engine::ObjectRef> wheels;
  float wheelRadius = 0.4f;
  float suspensionRestLength = 0.35f;
  float suspensionStiffness = 30;     // per kg of the vehicle
  float suspensionDamping = 4.4f;
  float suspensionCompression = 2.3f;
  float tyreGrip = 1.6f;              // friction of the tyres on the road
  float rollInfluence = 0.05f;        // how much cornering rolls the body (0: not at all)

  // The body that shows the suspension's work (the model): it pitches under braking and
  // pulling away and rolls out of a turn, `bodyPitch` and `bodyRoll` degrees a g (at most 4°).
  engine::ObjectRef body;
  float bodyPitch = 2.5f;
  float bodyRoll = 3;

  float acceleration = 4;      // m/s² at full throttle, from rest
  float brakeDeceleration = 8; // m/s² at full brake
  float maxSteerAngle = 35;    // degrees of the front wheels at a standstill
  float steerSpeed = 120;      // degrees per second the front wheels turn
  float topSpeed = 90;         // km/h
  float reverseSpeed = 20;     // km/h

  engine::Ref<engine::AudioSource> engineSound;  // its pitch follows the engine's speed
  engine::Ref<engine::AudioSource> tyreSound;    // plays while the tyres squeal
  engine::Ref<engine::AudioSource> reverseSound; // plays while the vehicle backs (a bus's beeper)

  // A sound from the vehicle (a knock, its doors, a stop's chime), fired once on its engine's
  // source; nothing when it has none playing.
  void playOneShot(const std::string& clip);

  // ---- read by scripts, scenarios and the HUD ----
  float speed() const { return speed_; }            // km/h along the vehicle's heading (negative backwards)
  float steerAngle() const { return steerAngle_; }  // degrees of the front wheels now
  float engineRpm() const { return rpm_; }
  float bodyPitchNow() const { return pitch_; }  // degrees, + nose down
  float bodyRollNow() const { return roll_; }    // degrees, + leaning left
  bool skidding() const { return skidding_; }
  const DriverInput& input() const { return input_; }

  // A driver in code: asked once per physics step for the inputs (null: the player drives).
  using Driver = std::function<DriverInput(VehicleController& vehicle, float dt)>;
  void setDriver(Driver driver) { driver_ = std::move(driver); }
  bool hasDriver() const { return static_cast<bool>(driver_); }

  // The vehicle's frame and size, for drivers.
  engine::Vec3 forward() const;
  float wheelbase() const;

  static void describe(engine::TypeBuilder<VehicleController>& t);

  VehicleController();
  ~VehicleController() override;

 private:
  friend class VehicleSystem;
  struct Bullet;
  void step(float dt, const DriverInput& player);
  void afterStep(float dt);
  void detach();

  Driver driver_;
  DriverInput input_;
  std::unique_ptr<Bullet> bullet_;
  float speed_ = 0;
  float steerAngle_ = 0;
  float rpm_ = 800;
  bool skidding_ = false;
  float lastSpeed_ = 0;          // m/s at the last step
  int freeSteps_ = 0;            // steps in a row driven under physics (not held, not placed)
  float sinceImpact_ = 10;       // seconds since the last knock against something solid
  float pitch_ = 0, roll_ = 0;   // the body's lean now, degrees
};

}  // namespace stopline::vehicle
