/*
 * Turns throttle, brake and steering into wheel forces on a Bullet raycast vehicle, and its motion
 * back into what is seen and heard. step() sets forces, brakes and steering before the physics
 * world advances; the world then moves the vehicle as one of its actions, and afterStep() reads
 * the result for the wheels, the body's lean, the sounds and the knocks. The Bullet side is built
 * on the first step with a free rigid body and built again when that body is replaced. The inputs
 * kept by step() also shape the engine's speed and the squeal in afterStep().
 */
#include "platform/vehicle/vehicle_controller.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_package.h"

namespace stopline::vehicle {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kDegrees = engine::kDegreesPerRadian;
constexpr float kRollingResistance = 0.7f;   // m/s² of braking when coasting (the body's drag adds to it)
constexpr float kEngineBraking = 0.4f;       // m/s² more at kEngineBrakingFull and over
constexpr float kEngineBrakingFull = 50 / 3.6f;
constexpr float kImpact = 20;  // m/s²: a change of speed beyond any brake's is a knock

btVector3 bt(const engine::Vec3& v) { return {v.x, v.y, v.z}; }
engine::Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The wheels' rays hit the road, kerbs and scenery, never the vehicle's own body.
class WheelRays : public btVehicleRaycaster {
 public:
  WheelRays(btDynamicsWorld& world, const btRigidBody& chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* self;
      Closest(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
      // The rays start inside or close to the chassis, so without this test they could report the
      // vehicle itself as the ground.
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
      }
    };
    Closest cb(from, to, &chassis_);
    cb.m_collisionFilterGroup = engine::kGroupAll;
    cb.m_collisionFilterMask = engine::kGroupAll;
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    // The upcast gives null for a collision object that is not a rigid body, which is why the
    // fixed body stands in for it below.
    const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // Bullet's vehicle wants a rigid body to push against; scenery is the world's fixed body.
    return body ? const_cast<btRigidBody*>(body) : &btTypedConstraint::getFixedBody();
  }

 private:
  btDynamicsWorld& world_;
  const btRigidBody& chassis_;
};

}  // namespace

// What ties the controller to one rigid body in one world. Member order matters: the vehicle holds
// a plain pointer to the rays, and members are destroyed last to first, so the vehicle goes before
// them.
struct VehicleController::Bullet {
  btDiscreteDynamicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<WheelRays> rays;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::vector<float> spin;  // degrees each wheel has turned

  // The world keeps only a raw pointer to the action, so it must be taken out before the vehicle
  // is freed; the world must still exist at this point.
  ~Bullet() {
    if (world && vehicle) world->removeAction(vehicle.get());
  }
};

// Defined here, not in the header, because the unique_ptr to Bullet needs the complete struct to
// destroy it.
VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::describe(engine::TypeBuilder<VehicleController>& t) {
  t.field("canControl", &VehicleController::canControl)
      .field("wheels", &VehicleController::wheels)
      .field("wheelRadius", &VehicleController::wheelRadius)
      .field("suspensionRestLength", &VehicleController::suspensionRestLength)
      .field("suspensionStiffness", &VehicleController::suspensionStiffness)
      .field("suspensionDamping", &VehicleController::suspensionDamping)
      .field("suspensionCompression", &VehicleController::suspensionCompression)
      .field("tyreGrip", &VehicleController::tyreGrip)
      .field("rollInfluence", &VehicleController::rollInfluence)
      .field("body", &VehicleController::body)
      .field("bodyPitch", &VehicleController::bodyPitch)
      .field("bodyRoll", &VehicleController::bodyRoll)
      .field("acceleration", &VehicleController::acceleration)
      .field("brakeDeceleration", &VehicleController::brakeDeceleration)
      .field("maxSteerAngle", &VehicleController::maxSteerAngle)
      .field("steerSpeed", &VehicleController::steerSpeed)
      .field("topSpeed", &VehicleController::topSpeed)
      .field("reverseSpeed", &VehicleController::reverseSpeed)
      .field("engineSound", &VehicleController::engineSound)
      .field("tyreSound", &VehicleController::tyreSound)
      .field("reverseSound", &VehicleController::reverseSound)
      .readOnly("speed", &VehicleController::speed)
      .readOnly("steerAngle", &VehicleController::steerAngle)
      .readOnly("skidding", &VehicleController::skidding)
      .check([](const engine::WrittenComponent& c) {
        std::vector<std::string> mistakes;
        if (c.entries("wheels") < 3)
          mistakes.push_back(fmt::format("a VehicleController needs at least 3 wheels: wheels: [front left, front right, "
                                         "rear left, rear right], got {}", c.entries("wheels")));
        if (!c.objectHas("RigidBody")) mistakes.push_back("a VehicleController needs a RigidBody on its object");
        if (!c.subtreeHas("BoxCollider"))
          mistakes.push_back("a VehicleController needs a BoxCollider for its body, on its object or below it");
        return mistakes;
      });
}

engine::Vec3 VehicleController::forward() const { return object().rotation().rotate({0, 0, 1}); }

// The distance between the foremost and rearmost wheels along the vehicle's own z axis: wheels at
// 1.4 and -1.3 give 2.7 m. It is never under 1 m, and 2.5 m when no wheel is set, so a driver can
// divide by it.
float VehicleController::wheelbase() const {
  float front = 0, rear = 0;
  bool any = false;
  for (long long i = 0; i < static_cast<long long>(wheels.size()); ++i) {
    engine::Object* w = wheels[i].get();
    if (!w) continue;
    float z = object().rotation().inverse().rotate(w->position() - object().position()).z;
    if (!any) front = rear = z;
    front = std::max(front, z);
    rear = std::min(rear, z);
    any = true;
  }
  return any ? std::max(front - rear, 1.0f) : 2.5f;
}

// Dropping the struct takes the vehicle out of the world; the next step with a free body builds a
// new one.
void VehicleController::detach() { bullet_.reset(); }

void VehicleController::step(float dt, const DriverInput& player) {
  auto* physics = engine::PhysicsWorld::of(object().engine());
  auto* rb = object().getComponent<engine::RigidBody>();
  btRigidBody* chassis = physics && rb ? physics->bulletBody(*rb) : nullptr;
  // A held vehicle keeps its Bullet side as long as the body is the same, so letting it go needs
  // no rebuilding. The driver is not asked while it is held.
  if (!chassis || rb->isKinematic) {
    // Held (kinematic) or out of the world: no forces; the wheels rest.
    if (bullet_ && bullet_->chassis != chassis) bullet_.reset();
    speed_ = 0;
    input_ = {};
    skidding_ = false;
    freeSteps_ = 0;
    return;
  }
  if (!bullet_ || bullet_->chassis != chassis) {
    bullet_ = std::make_unique<Bullet>();
    bullet_->world = &physics->bullet();
    bullet_->chassis = chassis;
    bullet_->rays = std::make_unique<WheelRays>(physics->bullet(), *chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    bullet_->vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, bullet_->rays.get());
    bullet_->vehicle->setCoordinateSystem(0, 1, 2);
    const engine::Quat inv = object().rotation().inverse();
    const int n = static_cast<int>(wheels.size());
    // How far each spring is pressed at rest. Bullet scales stiffness by the chassis mass, so the
    // mass cancels out: 9.81 / (4 × 30) is about 0.08 m, and with a rest length of 0.35 the mount
    // sits about 0.27 m above the wheel.
    const float sag = kGravity / (std::max(n, 1) * std::max(suspensionStiffness, 1.0f));
    for (int i = 0; i < n; ++i) {
      engine::Object& w = *wheels[i];
      // The wheel's object stands where the wheel rests; the mount is above it.
      engine::Vec3 local = inv.rotate(w.position() - object().position()) - rb->centerOfMass;
      btVector3 mount = bt(local) + btVector3(0, suspensionRestLength - sag, 0);
      tuning.m_suspensionStiffness = suspensionStiffness;
      tuning.m_suspensionDamping = suspensionDamping;
      tuning.m_suspensionCompression = suspensionCompression;
      tuning.m_frictionSlip = tyreGrip;
      // In centimetres: a rest length of 0.35 m allows 52.5. The force limit lets a single wheel
      // carry four times the vehicle's weight.
      tuning.m_maxSuspensionTravelCm = suspensionRestLength * 100 * 1.5f;
      tuning.m_maxSuspensionForce = std::max(rb->mass, 1.0f) * kGravity * 4;
      // The suspension points down, and the first two wheels are the front pair, the same split
      // that the steering and drive below rely on.
      btWheelInfo& info = bullet_->vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                     suspensionRestLength, wheelRadius, tuning, i < 2);
      info.m_rollInfluence = rollInfluence;
    }
    bullet_->spin.assign(static_cast<std::size_t>(n), 0);
    physics->bullet().addAction(bullet_->vehicle.get());
    bullet_->vehicle->resetSuspension();
  }
  btRaycastVehicle& car = *bullet_->vehicle;
  // A vehicle that was just placed starts with settled springs and straight wheels. Clearing the
  // count also keeps afterStep() from taking the jump in speed for a knock.
  if (physics->wasPlaced(*rb)) {
    car.resetSuspension();
    steerAngle_ = 0;
    freeSteps_ = 0;
  } else {
    ++freeSteps_;
  }

  // A driver replaces the player's inputs entirely. It is asked even while canControl is false,
  // though its answer is then overwritten.
  DriverInput in = driver_ ? driver_(*this, dt) : player;
  if (!canControl) in = DriverInput{0, 1, 0, false};  // ignored: brake to a stop
  in.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
  in.brake = std::clamp(in.brake, 0.0f, 1.0f);
  in.steer = std::clamp(in.steer, -1.0f, 1.0f);
  // Kept after clamping and overriding, so readers of input() see a full brake while control is
  // off.
  input_ = in;

  const int n = car.getNumWheels();
  // All wheels but the front pair share the drive, so more rear wheels mean less force on each,
  // not more in total.
  const int driven = std::max(n - 2, 1);
  const float mass = std::max(rb->mass, 1.0f);
  const float v = car.getCurrentSpeedKmHour() / 3.6f;  // m/s, + forwards
  speed_ = v * 3.6f;

  float engineForce = 0;  // N on each driven wheel
  float brake = 0;        // braking impulse on each wheel this step
  // Bullet takes braking as an impulse per step but drive as a force, so only the brake has dt in
  // it. For 1500 kg on four wheels at 60 steps a second, 8 m/s² gives an impulse of 50 per wheel,
  // and 4 m/s² gives 3000 N on each of two driven wheels.
  const float fullBrake = mass * brakeDeceleration * dt / n;
  const float fullDrive = mass * acceleration / driven;
  const float top = topSpeed / 3.6f, back = reverseSpeed / 3.6f;
  // Kept apart from the pedals below, where a brake held at a standstill would start reversing.
  if (!canControl) {
    brake = fullBrake;
  } else {
    // The drive fades out over the last 15% of top speed: with a top of 25 m/s it is halved at
    // about 23.1 m/s and gone at 25.
    if (in.throttle > 0) {
      if (v < -0.5f) brake = std::max(brake, fullBrake * in.throttle);  // rolling back: stop first
      else if (v < top) engineForce += fullDrive * in.throttle * std::clamp((top - v) / (0.15f * top), 0.0f, 1.0f);
    }
    // The brake pedal slows the vehicle until 0.5 m/s, then drives it backwards with 70% of the
    // force, cut off at reverseSpeed.
    if (in.brake > 0) {
      if (v > 0.5f) brake = std::max(brake, fullBrake * in.brake);
      else if (-v < back) engineForce -= fullDrive * 0.7f * in.brake;  // at a standstill: reverse
    }
    if (in.throttle <= 0 && in.brake <= 0) {
      // Off the pedals: rolling resistance, and the engine's braking, which grows with the
      // revs (about 1.7 m/s² in all from 50 km/h, gentler at a crawl).
      const float coast = kRollingResistance + kEngineBraking * std::clamp(std::fabs(v) / kEngineBrakingFull, 0.0f, 1.0f);
      brake = mass * coast * dt / n;
    }
  }
  // Steering: quicker at a standstill, gentler at speed.
  float limit = maxSteerAngle * std::clamp(1.0f - std::fabs(v) / (top * 1.4f), 0.3f, 1.0f);
  float wanted = in.steer * limit;
  float stepDeg = steerSpeed * dt;
  // At 120 degrees a second and 60 steps a second the wheels turn at most 2 degrees a step,
  // however sharply the input changes.
  steerAngle_ += std::clamp(wanted - steerAngle_, -stepDeg, stepDeg);

  for (int i = 0; i < n; ++i) {
    btWheelInfo& w = car.getWheelInfo(i);
    bool front = i < 2;
    car.setSteeringValue(front ? steerAngle_ / kDegrees : 0, i);
    car.applyEngineForce(front ? 0 : engineForce, i);
    float b = brake;
    // The larger of the two, so a pulled handbrake never weakens the pedal's braking.
    if (in.handbrake && !front) b = std::max(b, fullBrake * 1.5f);
    car.setBrake(b, i);
    // Written every step, so full grip returns as soon as the handbrake is let go. A grip of 1.6
    // falls to 0.72 on the rear wheels.
    w.m_frictionSlip = (in.handbrake && !front) ? tyreGrip * 0.45f : tyreGrip;
  }
}

// Reads the state the physics step left behind, so it must run after the world has advanced;
// before the first build there is nothing to read.
void VehicleController::afterStep(float dt) {
  if (!bullet_) return;
  btRaycastVehicle& car = *bullet_->vehicle;
  const int n = car.getNumWheels();
  const float v = car.getCurrentSpeedKmHour() / 3.6f;
  speed_ = v * 3.6f;
  // Squeal: a tyre sliding sideways or locked under hard braking at speed.
  bool sliding = false;
  for (int i = 0; i < n; ++i) {
    const btWheelInfo& w = car.getWheelInfo(i);
    // Bullet's skid value is 1 with full grip and falls as the tyre slides; a wheel in the air
    // does not count.
    if (w.m_raycastInfo.m_isInContact && w.m_skidInfo < 0.75f) sliding = true;
  }
  skidding_ = std::fabs(v) > 3 && (sliding || (input_.handbrake && std::fabs(v) > 4) || (input_.brake > 0.8f && v > 8));

  // The engine's speed, through four gears.
  float top = std::max(topSpeed / 3.6f, 1.0f);
  float gearSpan = top / 4;
  // Revs climb through each quarter of the top speed and drop at the next: with a top of 25 m/s,
  // 10 m/s is 0.6 through the second gear, 3320 rpm off the throttle. At top speed the remainder
  // would fall back to 0, hence the next line.
  float inGear = std::fmod(std::fabs(v), gearSpan) / gearSpan;
  if (std::fabs(v) >= top) inGear = 1;
  float target = 800 + inGear * 4200 + input_.throttle * 600;
  // Eased towards the target; capping the factor at 1 stops a long step from overshooting.
  rpm_ += (target - rpm_) * std::min(1.0f, dt * 8);

  // The body's lean: pitched by the change of speed, rolled by the turn (speed × yaw rate).
  if (dt > 0) {
    const float along = (v - lastSpeed_) / dt;
    const float yawRate = bullet_->chassis->getAngularVelocity().y();
    // Slowing gives a positive pitch, nose down: 8 m/s² at 2.5 degrees a g is about 2 degrees.
    const float pitchTo = std::clamp(-along / kGravity * bodyPitch, -4.0f, 4.0f);
    const float rollTo = std::clamp(v * yawRate / kGravity * bodyRoll, -4.0f, 4.0f);
    const float k = std::min(1.0f, dt * 6);
    pitch_ += (pitchTo - pitch_) * k;
    roll_ += (rollTo - roll_) * k;
  }
  // A knock against something solid (a kerb, a wall, a parked car): the speed changes faster
  // than any brake or engine can change it. It is heard and felt through the view.
  sinceImpact_ += dt;
  // At 60 steps a second the speed must change by more than a third of a metre per second in one
  // step. The other tests leave out a vehicle just released or placed, one that was barely moving,
  // and repeats within half a second.
  if (dt > 0 && freeSteps_ > 2 && std::fabs(lastSpeed_) > 1.5f && std::fabs(v - lastSpeed_) / dt > kImpact &&
      sinceImpact_ > 0.5f) {
    sinceImpact_ = 0;
    playOneShot("hit");
    // The shake grows with the speed lost or gained: 3 m/s gives 0.24.
    bumpCameras(object().engine(), std::clamp(std::fabs(v - lastSpeed_) * 0.08f, 0.1f, 0.4f));
  }
  // Must stay after the lean and the knock test, which both compare against the previous step's
  // speed.
  lastSpeed_ = v;
  if (engine::Object* b = body.get())
    b->localRotation = (engine::Quat::axisAngle({0, 0, 1}, roll_) * engine::Quat::axisAngle({1, 0, 0}, pitch_)).normalized();

  // The wheels' objects: where the suspension holds them, steered and turning.
  const engine::Quat body = object().rotation();
  for (int i = 0; i < n && i < static_cast<int>(wheels.size()); ++i) {
    engine::Object* wo = wheels[i].get();
    if (!wo) continue;
    // The wheel's world transform is worked out here from the latest suspension length, so this
    // call comes before it is read.
    car.updateWheelTransform(i, false);
    const btWheelInfo& w = car.getWheelInfo(i);
    // Bullet reports only the angle turned in the last step, in radians; the sum is kept per wheel
    // and within one turn.
    float turned = (w.m_deltaRotation * kDegrees);
    bullet_->spin[static_cast<std::size_t>(i)] = std::fmod(bullet_->spin[static_cast<std::size_t>(i)] - turned, 360.0f);
    engine::Quat steer = engine::Quat::axisAngle({0, 1, 0}, i < 2 ? steerAngle_ : 0);
    engine::Quat roll = engine::Quat::axisAngle({1, 0, 0}, bullet_->spin[static_cast<std::size_t>(i)]);
    wo->setPosition(vec(w.m_worldTransform.getOrigin()));
    // Right to left: the wheel rolls about its own axle, is then steered, then follows the
    // vehicle. Swapping steer and roll would make a steered wheel wobble.
    wo->setRotation((body * steer * roll).normalized());
  }

  if (auto* s = engineSound.get()) {
    // The sound plays at its recorded pitch at 2000 rpm, at 0.4 when idling at 800, and stops
    // rising at 5000.
    s->pitch = std::clamp(rpm_ / 2000.0f, 0.4f, 2.5f);
    if (!s->isPlaying() && s->isActiveAndEnabled()) s->play();
  }
  if (auto* s = tyreSound.get()) {
    if (skidding_ && !s->isPlaying()) s->play();
    if (!skidding_ && s->isPlaying()) s->stop();
  }
  if (auto* s = reverseSound.get()) {
    // The margin of 0.3 m/s keeps the sound from switching on and off as the vehicle settles at a
    // standstill.
    const bool backing = v < -0.3f;
    if (backing && !s->isPlaying() && s->isActiveAndEnabled()) s->play();
    if (!backing && s->isPlaying()) s->stop();
  }
}

void VehicleController::playOneShot(const std::string& clip) {
  // The source has to be active and enabled, but its engine loop need not be playing.
  if (auto* s = engineSound.get(); s && s->isActiveAndEnabled()) s->playOneShot(clip);
}

STOPLINE_REGISTER_COMPONENT(VehicleController)

}  // namespace stopline::vehicle
