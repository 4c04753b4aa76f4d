#pragma once
// Rigid bodies, colliders and trigger volumes, simulated by Bullet in the physics phase of the
// frame at the fixed step (docs/engine.md, "Physics").
//
//   RigidBody      a body that moves: dynamic (gravity, contacts, forces) or kinematic (moved
//                  only by its object's transform: held still, or moved by a script/animation)
//   BoxCollider    a solid box. On a body's object or under it (down to the next body) it is
//                  part of that body's shape; elsewhere it is static scenery
//   GroundPlane    the ground: an endless solid plane at its object's height, facing up
//   TriggerVolume  a box that reports the bodies entering it; not solid
//
// Bodies and scenery follow their objects: a body or collider takes part while its object is
// active in the hierarchy and the component is enabled. A script that moves a body's object
// places it there (velocity zero); after each step the engine writes the bodies' poses back
// into their objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace stopline::engine {

class Engine;

// A box that reports what enters it (a marker); not solid. `size` is in the object's scale.
class TriggerVolume : public Component {
 public:
  Vec3 center;
  Vec3 size{1, 1, 1};
  static void describe(TypeBuilder<TriggerVolume>& t) {
    t.field("center", &TriggerVolume::center).field("size", &TriggerVolume::size).check(checkSize);
  }
  // A volume must say how big it is: size: [x, y, z], each above 0.
  static std::vector<std::string> checkSize(const WrittenComponent& c);
};

class BoxCollider : public Component {
 public:
  Vec3 center;
  Vec3 size{1, 1, 1};
  float friction = 0.8f;
  static void describe(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center).field("size", &BoxCollider::size).field("friction", &BoxCollider::friction);
  }
};

class GroundPlane : public Component {
 public:
  float friction = 0.9f;
  static void describe(TypeBuilder<GroundPlane>& t) { t.field("friction", &GroundPlane::friction); }
};

class RigidBody : public Component {
 public:
  float mass = 1;  // kg
  // Kinematic: physics no longer moves the body; it stays where its object is. Switching a
  // moving body to kinematic holds it still at once; switching back starts it from rest.
  bool isKinematic = false;
  // The centre of mass, relative to the object (a low one keeps a vehicle on its wheels).
  Vec3 centerOfMass;
  float linearDamping = 0.05f;
  float angularDamping = 0.2f;
  // Written after each step (m/s): what the body does, for readers.
  Vec3 velocity;
  Vec3 angularVelocity;  // rad/s

  static void describe(TypeBuilder<RigidBody>& t) {
    t.field("isKinematic", &RigidBody::isKinematic)
        .field("mass", &RigidBody::mass)
        .field("centerOfMass", &RigidBody::centerOfMass)
        .field("linearDamping", &RigidBody::linearDamping)
        .field("angularDamping", &RigidBody::angularDamping)
        .field("velocity", &RigidBody::velocity)
        .field("angularVelocity", &RigidBody::angularVelocity);
  }
};

// The rigid body of a vehicle a script's step holds or releases: throws a script error naming
// the object when it has none (the step stops there, with one error line).
RigidBody& rigidBodyOf(Object& vehicle);

// What a ray hit.
struct RayHit {
  Object* object = nullptr;  // the body's object, or the collider's for scenery
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  bool isBody = false;  // a rigid body (a vehicle, traffic), not scenery or ground
};

// Collision groups (ray masks combine them).
enum PhysicsGroup : int { kGroupScenery = 1, kGroupBody = 2, kGroupGround = 4, kGroupAll = 7 };

class PhysicsWorld {
 public:
  // The world installed on `engine`, or null when there is none.
  static PhysicsWorld* of(Engine& engine);

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One fixed step of `dt` seconds (the engine's physics phase calls it).
  void step(float dt);

  // Work that joins each step, in this order:
  //   Move        before the bodies follow their objects (animations, traffic move objects)
  //   Forces      after that, before the simulation (vehicles apply engine and brakes)
  //   Settled     after the poses are written back, before trigger entries are found
  enum class Stage { Move, Forces, Settled };
  void addHook(Stage stage, std::function<void(float dt)> hook);

  // A body that leaves the world (past its edge, below the floor, flying off) is put back,
  // with one line. A handler may choose where (the vehicle package: on the nearest road,
  // facing along it) and names the place for that line; without one, or when it declines, the
  // body goes back to its last safe place, which is always well inside the edge.
  struct PutBack {
    Vec3 position;
    Quat rotation;
    std::string where;  // "on the nearest road at 'Roads/N3' (12.0, 0.5, -40.0)"
  };
  using PutBackHandler = std::function<std::optional<PutBack>(RigidBody& body, const Vec3& leftAt)>;
  void setPutBackHandler(PutBackHandler handler);

  // Told about every trigger entry the steps find (body object, trigger object), as it is
  // buffered; the scenario runner's autopilot watches for its target with it.
  using EntryListener = std::function<void(Object& body, Object& trigger)>;
  int addEntryListener(EntryListener listener);
  void removeEntryListener(int id);

  std::optional<RayHit> raycast(const Vec3& from, const Vec3& to, int mask = kGroupAll,
                                const Object* ignoreBody = nullptr) const;

  // The Bullet body of a rigid body that takes part now (null otherwise), for the vehicle package.
  btRigidBody* bulletBody(const RigidBody& body) const;
  btDiscreteDynamicsWorld& bullet();
  // True in the step in which the body's object was placed by a script (a teleport).
  bool wasPlaced(const RigidBody& body) const;

  // How far a point is from a trigger volume's world box (0 inside).
  float distanceToTrigger(const TriggerVolume& volume, const Vec3& point) const;

  // Keeps a handle to a body, collider or trigger volume (installPhysics passes every new component).
  void track(Component& component);

  std::size_t bodyCount() const;    // bodies taking part now
  std::size_t staticCount() const;  // scenery colliders taking part now
  std::uint64_t steps() const;  // fixed steps run

 private:
  struct Impl;
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

// Installs a physics world on the engine: the world as a service, its step in the physics
// phase. Idempotent; Engine::reset removes it.
PhysicsWorld& installPhysics(Engine& engine);

}  // namespace stopline::engine
