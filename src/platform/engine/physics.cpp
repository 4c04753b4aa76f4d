/*
 * Runs a Bullet simulation beside the scene tree: object poses go into Bullet, one step is
 * simulated, results are written back, and bodies that came into a trigger volume are reported.
 * step() fixes that order and runs the hooks between its parts. track() only records a handle; the
 * sync methods build the Bullet object when the component first takes part and pull it out of the
 * world when it stops. Scenery and volumes are revisited when the structure version or their pose
 * stamp moves, bodies on each step. A body that leaves the allowed space or speed is put back at a
 * remembered pose.
 */
#include "platform/engine/physics.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <fmt/format.h>

namespace stopline::engine {

namespace {

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
// Bullet takes x, y, z, w, while Quat is built with w first, as the reverse conversion below
// shows. Mixing the two orders gives a wrong rotation without any error.
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat quat(const btQuaternion& q) { return Quat{q.w(), q.x(), q.y(), q.z()}.normalized(); }
Vec3 absv(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An oriented box in world space.
struct Obb {
  Vec3 center;
  Vec3 axis[3];
  Vec3 half;
};

// The center is given in the object's own axes with its scale already applied; only the rotation
// and the position are added here.
Obb obbOf(const Vec3& position, const Quat& rotation, const Vec3& center, const Vec3& half) {
  Obb b;
  b.center = position + rotation.rotate(center);
  b.axis[0] = rotation.rotate({1, 0, 0});
  b.axis[1] = rotation.rotate({0, 1, 0});
  b.axis[2] = rotation.rotate({0, 0, 1});
  b.half = half;
  return b;
}

float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Separating-axis test of two oriented boxes (the 15 axes: 3 + 3 face normals, 9 edge pairs).
bool overlap(const Obb& a, const Obb& b) {
  // r[i][j] is the cosine between axis i of a and axis j of b. With it, all 15 tests run in a's
  // frame and no axis has to be built in world space.
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a.axis[i].dot(b.axis[j]);
      // When two edges are nearly parallel their cross product is almost zero, and rounding alone
      // could then report a gap. The small addition widens the radii enough to prevent that.
      ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
    }
  Vec3 d = b.center - a.center;
  float t[3] = {d.dot(a.axis[0]), d.dot(a.axis[1]), d.dot(a.axis[2])};
  for (int i = 0; i < 3; ++i) {
    float ra = component(a.half, i);
    float rb = b.half.x * ar[i][0] + b.half.y * ar[i][1] + b.half.z * ar[i][2];
    // The boxes are apart if the centre distance along this axis exceeds the sum of their radii.
    // For two aligned boxes with half sides 0.5, a distance of 1.2 ends here and 0.9 goes on to
    // the next axis. Exact touching counts as overlap.
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a.half.x * ar[0][j] + a.half.y * ar[1][j] + a.half.z * ar[2][j];
    float rb = component(b.half, j);
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    // The axis tested is the cross product of edge i of a and edge j of b. Those two edges are
    // perpendicular to it and add nothing, so each radius uses the box's other two sides.
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = component(a.half, i1) * ar[i2][j] + component(a.half, i2) * ar[i1][j];
      float rb = component(b.half, j1) * ar[i][j2] + component(b.half, j2) * ar[i][j1];
      if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

// Is `inner` the object `outer` or below it?
bool within(const Object* inner, const Object* outer) {
  for (const Object* o = inner; o; o = o->parent())
    if (o == outer) return true;
  return false;
}

// An object that has not entered the world yet is left out even if it is active and enabled.
bool takesPart(const Component& c) { return c.enabled() && c.object().live() && c.object().activeInHierarchy(); }

// The nearest rigid body on the object or above it.
RigidBody* owningBody(const Object& o) {
  // The search starts at the object itself and does not ask whether the body is enabled, so the
  // boxes of a switched-off body do not turn into scenery. It has to agree with collect in
  // buildShape(), which gathers the same boxes from the body's side.
  for (const Object* at = &o; at; at = at->parent())
    if (auto* b = at->getComponent<RigidBody>()) return b;
  return nullptr;
}

constexpr float kWorldHalfSize = 5000;  // metres from the origin a body may go
// A last safe place is this far inside the edge at least, so that a body put back there is
// not over the edge again at once (and again, and again).
constexpr float kSafeMargin = 100;
constexpr float kMaxSpeed = 200;        // m/s; faster is a body flying off
// A pose written to an object and read back can differ by rounding. A position difference up to
// this is not taken as somebody having moved the body.
constexpr float kPlaceTolerance = 1e-3f;
constexpr float kBoundsSlack = 0.05f;  // metres a box in the trigger broadphase is grown by
// The two sides of the trigger broadphase: only a volume and a body make a pair.
constexpr int kTriggerSide = 1;
constexpr int kBodySide = 2;

}  // namespace

struct PhysicsWorld::Impl {
  // A box of a body's shape, relative to the body's object.
  struct LocalBox {
    Vec3 center;
    Quat rotation;
    Vec3 half;
  };
  // Members are destroyed in reverse order, so the Bullet body goes before the shapes it points
  // to.
  struct Body {
    Ref<RigidBody> ref;
    ObjectRef object;
    std::unique_ptr<btCompoundShape> shape;
    // A compound shape keeps plain pointers to its children, so the boxes need an owner that lives
    // as long as it does.
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btRigidBody> body;
    std::vector<LocalBox> local;
    bool inWorld = false;
    bool kinematic = false;
    // True when this step's pose was set by place() and not reached by simulation. syncBodies()
    // clears it at the start of the next step.
    bool placed = false;
    bool hasShape = false;
    // In the object's frame. Bullet puts a body's origin at its centre of mass, so poses are
    // shifted by this on the way in and shifted back on the way out.
    Vec3 centerOfMass;
    Vec3 written;  // the pose last written to / read from the object
    Quat writtenRotation;
    Vec3 safe;  // the last pose at which the body was sound
    Quat safeRotation;
    float mass = 1;
    uint64_t order = 0;
    btBroadphaseProxy* triggerProxy = nullptr;  // its box among the trigger volumes'
  };
  struct Static {
    Ref<Component> ref;  // a BoxCollider or a GroundPlane
    bool isPlane = false;
    ObjectRef object;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> body;
    bool inWorld = false;
    uint32_t stamp = 0;  // the object's pose stamp when the pose was last looked at
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
  };
  // A trigger volume's box in the broadphase that finds what may overlap it.
  struct Trigger {
    Ref<TriggerVolume> ref;
    uint64_t order = 0;  // volumes are looked at in the order they were made
    btBroadphaseProxy* proxy = nullptr;
    uint32_t stamp = 0;
    Vec3 center, size;  // the volume's own values the box was made from
    Obb box;
  };
  // The world keeps pointers to the four members declared from here on, so they must stay above
  // it: made before it and destroyed after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  // Trigger volumes and bodies only, apart from the simulation: its pair cache names the
  // (volume, body) pairs whose boxes touch, and only those are tested exactly.
  btDbvtBroadphase triggerBroadphase;

  // Held by pointer because Bullet objects and trigger proxies store the address of their entry,
  // which must not move when the vector grows or is compacted.
  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<std::unique_ptr<Static>> statics;
  std::vector<std::unique_ptr<Trigger>> triggers;
  uint64_t nextOrder = 1;
  // Starts at 0, below the first structure version, so the first sync looks at every collider.
  uint64_t staticsSeen = 0;   // the structure version the statics were last sorted out at
  uint64_t triggersSeen = 0;  // and the trigger volumes
  std::map<Stage, std::vector<std::function<void(float)>>> hooks;
  std::map<int, EntryListener> listeners;
  int nextListener = 1;
  // (trigger slot, body slot) pairs overlapping after the last step.
  std::set<std::pair<uint64_t, uint64_t>> overlapping;
  // Minus infinity stands for no ground plane in the world; sound() then skips its floor test.
  float floorY = -std::numeric_limits<float>::infinity();
  uint64_t steps = 0;
  PutBackHandler putBack;

  Impl() { world.setGravity(btVector3(0, -9.81f, 0)); }

  // Whatever is still in a world is taken out first, because the entries are destroyed before the
  // worlds that would otherwise point to them.
  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->body.get());
    for (auto& s : statics)
      if (s->inWorld) world.removeCollisionObject(s->body.get());
    for (auto& b : bodies) dropTriggerProxy(b->triggerProxy);
    for (auto& t : triggers) dropTriggerProxy(t->proxy);
  }

  void dropTriggerProxy(btBroadphaseProxy*& proxy) {
    if (!proxy) return;
    // Destroying a proxy also removes its pairs from the cache, so no pair is left pointing at a
    // dropped entry. Clearing the caller's pointer makes a second call harmless.
    triggerBroadphase.destroyProxy(proxy, &dispatcher);
    proxy = nullptr;
  }

  // Slot in the upper 32 bits, generation in the lower: slot 3, generation 2 gives
  // 0x0000000300000002. A reused slot has another generation, so its new component does not
  // inherit an old overlap.
  static uint64_t key(const Component& c) { return (uint64_t(c.slotIndex()) << 32) | c.slotGeneration(); }

  // Builds nothing in Bullet yet, so fields and child colliders set after the component was added
  // still count when the first sync builds the shape. Components of other types are ignored.
  void track(Component& c) {
    if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
      auto b = std::make_unique<Body>();
      b->ref = Ref<RigidBody>(rb);
      b->order = nextOrder++;
      bodies.push_back(std::move(b));
    } else if (dynamic_cast<BoxCollider*>(&c) || dynamic_cast<GroundPlane*>(&c)) {
      auto s = std::make_unique<Static>();
      s->ref = Ref<Component>(&c);
      s->isPlane = dynamic_cast<GroundPlane*>(&c) != nullptr;
      statics.push_back(std::move(s));
    } else if (auto* t = dynamic_cast<TriggerVolume*>(&c)) {
      auto tr = std::make_unique<Trigger>();
      tr->ref = Ref<TriggerVolume>(t);
      tr->order = nextOrder++;
      triggers.push_back(std::move(tr));
    }
  }

  // ---- scenery ----

  // Scenery follows its objects. Which colliders take part changes only with the hierarchy
  // (an object switched on or off, a component added, enabled or gone, a new parent): then
  // every collider is looked at again. Otherwise only the ones whose object moved are.
  void syncStatics() {
    const uint64_t structure = detail::structureVersion();
    const bool everything = structure != staticsSeen;
    staticsSeen = structure;
    bool planesMoved = false;
    if (everything) {
      // Dead handles are swept only in a full pass. The quick pass uses the handles unchecked, so
      // removing a component has to move the structure version.
      std::erase_if(statics, [&](const std::unique_ptr<Static>& s) {
        if (s->ref) return false;
        if (s->inWorld) world.removeCollisionObject(s->body.get());
        return true;
      });
    }
    for (auto& sp : statics) {
      Static& s = *sp;
      // In the quick pass a collider outside the world is skipped, since only a structure change
      // can bring it in.
      if (!everything && (!s.inWorld || s.object.get()->poseStamp() == s.stamp)) continue;
      Component& c = *s.ref.get();
      if (everything) {
        // A collider under a rigid body is part of that body's shape.
        bool want = takesPart(c) && (s.isPlane || !owningBody(c.object()));
        if (!want) {
          if (s.inWorld) {
            world.removeCollisionObject(s.body.get());
            planesMoved |= s.isPlane;
          }
          s.inWorld = false;
          continue;
        }
      }
      Object& o = c.object();
      Vec3 p = o.position();
      Quat q = o.rotation();
      // The pose reads above also clear the object's stale mark. Without them a later write would
      // not move the stamp, and this collider would miss it.
      s.stamp = o.poseStamp();
      if (!s.body) {
        Vec3 scale = o.lossyScale();
        s.object = o.ref();
        s.body = std::make_unique<btCollisionObject>();
        s.body->setUserPointer(&s);
        // 0 marks scenery and 1 a body. The ray code relies on it to know which type to cast the
        // user pointer to.
        s.body->setUserIndex(0);
        if (s.isPlane) {
          // The plane passes through its own origin facing up; the object's pose then sets its
          // height and tilt.
          s.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
          s.body->setFriction(static_cast<GroundPlane&>(c).friction);
        } else {
          auto& box = static_cast<BoxCollider&>(c);
          // Bullet wants half sides: a size of (2, 1, 4) at scale 1 gives (1, 0.5, 2). The
          // absolute value keeps them positive under a mirroring scale.
          s.shape = std::make_unique<btBoxShape>(bt(absv(box.size.scaled(scale)) * 0.5f));
          s.body->setFriction(box.friction);
        }
        s.body->setCollisionShape(s.shape.get());
        s.scale = scale;
        s.position = p + Vec3{1, 1, 1};  // forces the pose below
      }
      if (!(p == s.position) || !(q == s.rotation)) {
        Vec3 center = s.isPlane ? Vec3{} : static_cast<BoxCollider&>(c).center.scaled(o.lossyScale());
        btTransform t(bt(q), bt(p + q.rotate(center)));
        s.body->setWorldTransform(t);
        s.position = p;
        s.rotation = q;
        // A collider not in the world yet needs no refresh, as its bounds are computed when it is
        // added below.
        if (s.inWorld) world.updateSingleAabb(s.body.get());
        planesMoved |= s.isPlane;
      }
      if (!s.inWorld) {
        int group = s.isPlane ? kGroupGround : kGroupScenery;
        // Scenery and ground are paired with bodies only, so they are not tested against each
        // other.
        world.addCollisionObject(s.body.get(), group, kGroupBody);
        s.inWorld = true;
        planesMoved |= s.isPlane;
      }
    }
    if (planesMoved || everything) updateFloor();
  }

  void updateFloor() {
    float y = -std::numeric_limits<float>::infinity();
    for (auto& s : statics)
      if (s->inWorld && s->isPlane) y = std::max(y, s->position.y);
    floorY = y;
  }

  // ---- bodies ----

  void buildShape(Body& b, RigidBody& rb) {
    Object& o = rb.object();
    Vec3 p = o.position();
    Quat qi = o.rotation().inverse();
    std::vector<BoxCollider*> colliders;
    // Stops at a child that has a rigid body of its own, because the boxes from there down belong
    // to that body.
    std::function<void(Object&)> collect = [&](Object& at) {
      for (auto* c : at.getComponents<BoxCollider>()) colliders.push_back(c);
      for (Object* child : at.children())
        if (!child->getComponent<RigidBody>()) collect(*child);
    };
    collect(o);
    b.shape = std::make_unique<btCompoundShape>();
    b.centerOfMass = rb.centerOfMass;
    // Bullet takes a mass of 0 to mean an immovable body, so zero and negative masses are raised
    // to a small positive one.
    b.mass = std::max(rb.mass, 0.001f);
    for (BoxCollider* c : colliders) {
      Object& co = c->object();
      Vec3 scale = co.lossyScale();
      LocalBox lb;
      lb.rotation = (qi * co.rotation()).normalized();
      // The collider object's offset in the body's frame, plus the box's own center turned with
      // it. With both unrotated at scale 1, a child 1 above the body and a center of (0, 0.5, 0)
      // give (0, 1.5, 0).
      lb.center = qi.rotate(co.position() - p) + lb.rotation.rotate(c->center.scaled(scale));
      lb.half = absv(c->size.scaled(scale)) * 0.5f;
      b.local.push_back(lb);
      auto box = std::make_unique<btBoxShape>(bt(lb.half));
      // Measured from the centre of mass: with that at (0, 0.5, 0), a box centred at (0, 1.5, 0)
      // is added at (0, 1, 0).
      b.shape->addChildShape(btTransform(bt(lb.rotation), bt(lb.center - b.centerOfMass)), box.get());
      b.boxes.push_back(std::move(box));
    }
    b.hasShape = !colliders.empty();
    // The body has one friction value for all its boxes, taken from the first collider found,
    // which is one on the body's own object if it has any.
    float friction = colliders.empty() ? 0.8f : colliders.front()->friction;
    btVector3 inertia(0, 0, 0);
    if (b.hasShape) b.shape->calculateLocalInertia(b.mass, inertia);
    // There is no motion state: place(), syncBodies() and writeBack() exchange poses with Bullet
    // directly.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.shape.get(), inertia);
    info.m_friction = friction;
    info.m_linearDamping = rb.linearDamping;
    info.m_angularDamping = rb.angularDamping;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(1);
    // The body is kept from falling asleep, so a force or velocity given after a long rest still
    // takes effect.
    b.body->setActivationState(DISABLE_DEACTIVATION);
  }

  btTransform bodyPoseOf(const Body& b, const Vec3& p, const Quat& q) const {
    return btTransform(bt(q), bt(p + q.rotate(b.centerOfMass)));
  }

  void setKinematic(Body& b, bool kinematic) {
    btRigidBody& body = *b.body;
    bool wasIn = b.inWorld;
    // Bullet sorts a body as moving or not, and gives it gravity, when it is added. Changing the
    // kind while it is in the world would leave that out of date, so it is taken out and added
    // again.
    if (wasIn) world.removeRigidBody(&body);
    if (kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      btVector3 inertia(0, 0, 0);
      b.shape->calculateLocalInertia(b.mass, inertia);
      // Restores the clamped mass from buildShape(), since the kinematic state had set it to 0.
      body.setMassProps(b.mass, inertia);
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    body.updateInertiaTensor();
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    body.setActivationState(DISABLE_DEACTIVATION);
    b.kinematic = kinematic;
    if (wasIn) world.addRigidBody(&body, kGroupBody, kGroupAll);
  }

  void place(Body& b, const Vec3& p, const Quat& q) {
    btTransform t = bodyPoseOf(b, p, q);
    b.body->setWorldTransform(t);
    // Setting the interpolation pose as well makes this a jump without motion. Bullet derives a
    // kinematic body's velocity from the difference between the two poses, so a gap here would act
    // as a violent shove.
    b.body->setInterpolationWorldTransform(t);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b.body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b.body->clearForces();
    b.placed = true;
  }

  void syncBodies() {
    std::erase_if(bodies, [&](const std::unique_ptr<Body>& b) {
      if (b->ref) return false;
      if (b->inWorld) world.removeRigidBody(b->body.get());
      dropTriggerProxy(b->triggerProxy);
      return true;
    });
    for (auto& bp : bodies) {
      Body& b = *bp;
      // Cleared even for bodies that take no part, so wasPlaced() does not report an earlier step.
      b.placed = false;
      RigidBody& rb = *b.ref.get();
      if (!takesPart(rb)) {
        // Only taken out of the world. The Bullet body is kept and placed afresh, without
        // velocity, when the component takes part again.
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
        continue;
      }
      Object& o = rb.object();
      if (!b.body) {
        buildShape(b, rb);
        b.object = o.ref();
      }
      if (!b.hasShape) continue;  // nothing solid to simulate: the body stays where it is
      Vec3 p = o.position();
      Quat q = o.rotation();
      if (!b.inWorld) {
        // buildShape() makes every body dynamic, so a kinematic one is converted before it first
        // enters the world.
        if (rb.isKinematic != b.kinematic) setKinematic(b, rb.isKinematic);
        place(b, p, q);
        world.addRigidBody(b.body.get(), kGroupBody, kGroupAll);
        b.inWorld = true;
        // The entry pose is remembered without a check, so there is a place to go back to from the
        // first step on.
        b.safe = p;
        b.safeRotation = q;
      } else {
        if (rb.isKinematic != b.kinematic) setKinematic(b, rb.isKinematic);
        // Compares with the pose of the last write to tell an outside move from the simulation's
        // own result. For rotations, the dot product of two unit quaternions is 1 or -1 when they
        // are the same, as q and -q turn alike; the limit corresponds to about 0.16 degrees.
        bool moved = (p - b.written).length() > kPlaceTolerance ||
                     std::fabs(std::fabs(q.w * b.writtenRotation.w + q.x * b.writtenRotation.x +
                                         q.y * b.writtenRotation.y + q.z * b.writtenRotation.z) -
                               1.0f) > 1e-6f;
        if (moved) {
          // Only the world pose is set in this case, so Bullet sees a velocity: 0.1 m in a step of
          // 0.02 s pushes at 5 m/s. A jump of 5 m or more is treated as a relocation and carries
          // no motion.
          if (b.kinematic && (p - b.written).length() < 5) {
            // A kinematic body moved by its script or animation: it carries that motion into contacts.
            b.body->setWorldTransform(bodyPoseOf(b, p, q));
          } else {
            place(b, p, q);
            if (safe(p)) {
              b.safe = p;
              b.safeRotation = q;
            }
          }
        }
      }
      b.written = p;
      b.writtenRotation = q;
    }
  }

  bool sound(const Vec3& p, const Vec3& v) const {
    // Has to come first: comparisons with NaN are false, so a NaN position would slip through the
    // range tests below.
    if (!finite(p) || !finite(v)) return false;
    if (std::fabs(p.x) > kWorldHalfSize || std::fabs(p.z) > kWorldHalfSize || p.y > 1000) return false;
    // With the floor at 0, a height of -1.5 still passes and -2.5 does not. With no ground plane
    // there is no lower limit, and a falling body is caught by its speed.
    if (std::isfinite(floorY) && p.y < floorY - 2) return false;
    return v.length() < kMaxSpeed;
  }

  // Sound, and far enough inside the edge to come back to.
  bool safe(const Vec3& p) const {
    // The zero velocity limits this to judging the place. At x = 4950 a body is sound, but the
    // spot is not remembered, because the limit here is 4900.
    return sound(p, {}) && std::fabs(p.x) < kWorldHalfSize - kSafeMargin && std::fabs(p.z) < kWorldHalfSize - kSafeMargin;
  }

  void writeBack(Engine& engine) {
    for (auto& bp : bodies) {
      Body& b = *bp;
      if (!b.inWorld) continue;
      RigidBody* rb = b.ref.get();
      Object* o = b.object.get();
      // Checked again because the Forces hooks ran after syncBodies() and may have destroyed the
      // object.
      if (!rb || !o) continue;
      const btTransform& t = b.body->getWorldTransform();
      Quat q = quat(t.getRotation());
      // The reverse of bodyPoseOf(): from the centre of mass back to the object's origin.
      Vec3 p = vec(t.getOrigin()) - q.rotate(b.centerOfMass);
      Vec3 v = vec(b.body->getLinearVelocity());
      if (!b.kinematic) {
        if (!sound(p, v)) {
          std::optional<PutBack> to;
          if (putBack) engine.guard(rb, "physics step", [&] { to = putBack(*rb, p); });
          // Used when there is no handler or it gave no place.
          if (!to) to = PutBack{b.safe, b.safeRotation, fmt::format("at its last safe place ({:.1f}, {:.1f}, {:.1f})", b.safe.x, b.safe.y, b.safe.z)};
          // Through the engine's error lines, so that a body that keeps leaving is one line
          // and a count, whatever the numbers in it.
          engine.reportError(rb, "physics step",
                             fmt::format("left the world at ({:.1f}, {:.1f}, {:.1f}); put back {}", p.x, p.y, p.z, to->where));
          // Also clears the velocity and sets placed, so wasPlaced() reports the return. The pose
          // becomes the new fallback even if the handler chose it.
          place(b, to->position, to->rotation);
          b.safe = to->position;
          b.safeRotation = to->rotation;
          p = to->position;
          q = to->rotation;
          v = {};
        } else if ((b.placed || (steps % 25) == 0) && safe(p)) {
          b.safe = p;
          b.safeRotation = q;
        }
        // Only dynamic bodies are written to their objects; a kinematic one is led by its object.
        o->setPosition(p);
        o->setRotation(q);
      }
      // Read back from the object, not copied from p: the way through the parent's local space can
      // change the value slightly, and the next step compares with what the object returns.
      b.written = o->position();
      b.writtenRotation = o->rotation();
      rb->velocity = v;
      rb->angularVelocity = vec(b.body->getAngularVelocity());
    }
  }

  // ---- triggers ----

  Obb triggerBox(const TriggerVolume& t) const {
    Object& o = t.object();
    Vec3 scale = o.lossyScale();
    return obbOf(o.position(), o.rotation(), t.center.scaled(scale), absv(t.size.scaled(scale)) * 0.5f);
  }

  bool bodyOverlaps(const Body& b, const Obb& box) const {
    Object* o = b.object.get();
    if (!o) return false;
    // Uses the object's pose, not Bullet's, so the stored boxes need no centre of mass shift here.
    // A body without boxes overlaps nothing.
    Vec3 p = o->position();
    Quat q = o->rotation();
    for (const LocalBox& lb : b.local) {
      Obb w = obbOf(p + q.rotate(lb.center), (q * lb.rotation).normalized(), {}, lb.half);
      if (overlap(w, box)) return true;
    }
    return false;
  }

  // The world box around an oriented box, a little larger so that it holds it for certain.
  static void boundsOf(const Obb& b, btVector3& lo, btVector3& hi) {
    Vec3 e;
    for (int i = 0; i < 3; ++i) {
      // Each side adds its half length times its share along this world axis. A box with half
      // sides 1 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x, plus the slack.
      float r = std::fabs(component(b.axis[0], i)) * b.half.x + std::fabs(component(b.axis[1], i)) * b.half.y +
                std::fabs(component(b.axis[2], i)) * b.half.z;
      (i == 0 ? e.x : i == 1 ? e.y : e.z) = r + kBoundsSlack;
    }
    lo = bt(b.center - e);
    hi = bt(b.center + e);
  }

  // Trigger volumes take part, or not, as the hierarchy changes; a volume's box follows its
  // object and its own center and size.
  void syncTriggers() {
    const uint64_t structure = detail::structureVersion();
    const bool everything = structure != triggersSeen;
    triggersSeen = structure;
    if (everything)
      std::erase_if(triggers, [&](const std::unique_ptr<Trigger>& t) {
        if (t->ref) return false;
        dropTriggerProxy(t->proxy);
        return true;
      });
    for (auto& tp : triggers) {
      Trigger& t = *tp;
      TriggerVolume* volume = t.ref.get();
      if (everything && !takesPart(*volume)) {
        // Its pairs go too, so a body still inside when the volume comes back counts as a new
        // entry.
        dropTriggerProxy(t.proxy);
        continue;
      }
      if (!t.proxy && !everything) continue;
      Object& o = volume->object();
      // Center and size are plain fields whose changes move no stamp, so they are compared by
      // value.
      if (t.proxy && o.poseStamp() == t.stamp && volume->center == t.center && volume->size == t.size) continue;
      t.stamp = o.poseStamp();
      t.center = volume->center;
      t.size = volume->size;
      t.box = triggerBox(*volume);
      btVector3 lo, hi;
      boundsOf(t.box, lo, hi);
      if (!t.proxy)
        t.proxy = triggerBroadphase.createProxy(lo, hi, 0, &t, kTriggerSide, kBodySide, &dispatcher);
      else
        triggerBroadphase.setAabb(t.proxy, lo, hi, &dispatcher);
    }
  }

  // After the step: every body's box among the trigger volumes, where it stands now.
  void syncBodyBoxes() {
    for (auto& bp : bodies) {
      Body& b = *bp;
      // The Bullet body may not exist yet in this case, so nothing below may touch it.
      if (!b.inWorld || !b.hasShape) {
        dropTriggerProxy(b.triggerProxy);
        continue;
      }
      btVector3 lo, hi;
      b.body->getCollisionShape()->getAabb(b.body->getWorldTransform(), lo, hi);
      lo -= btVector3(kBoundsSlack, kBoundsSlack, kBoundsSlack);
      hi += btVector3(kBoundsSlack, kBoundsSlack, kBoundsSlack);
      if (!b.triggerProxy)
        b.triggerProxy = triggerBroadphase.createProxy(lo, hi, 0, &b, kBodySide, kTriggerSide, &dispatcher);
      else
        triggerBroadphase.setAabb(b.triggerProxy, lo, hi, &dispatcher);
    }
    // Runs once both sides have their current boxes; findEntries() therefore syncs the volumes
    // before calling this method.
    triggerBroadphase.calculateOverlappingPairs(&dispatcher);
  }

  // The pairs whose boxes touch are tested exactly, in the order of the volumes and then of the
  // bodies (the order the entries are buffered in).
  void findEntries(Engine& engine) {
    syncTriggers();
    syncBodyBoxes();
    struct Candidate {
      Trigger* trigger;
      Body* body;
    };
    std::vector<Candidate> candidates;
    btBroadphasePairArray& pairs = triggerBroadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      btBroadphaseProxy* a = pairs[i].m_pProxy0;
      btBroadphaseProxy* b = pairs[i].m_pProxy1;
      // Bullet does not promise which proxy of a pair comes first, and the casts below need the
      // volume in a.
      if (a->m_collisionFilterGroup != kTriggerSide) std::swap(a, b);
      candidates.push_back({static_cast<Trigger*>(a->m_clientObject), static_cast<Body*>(b->m_clientObject)});
    }
    // The order in the pair cache depends on its internal layout. Sorting by creation order makes
    // the entries come out the same way for the same overlaps.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
      return x.trigger->order != y.trigger->order ? x.trigger->order < y.trigger->order : x.body->order < y.body->order;
    });
    std::set<std::pair<uint64_t, uint64_t>> now;
    for (const Candidate& c : candidates) {
      TriggerVolume& volume = *c.trigger->ref.get();
      Body& b = *c.body;
      Object* body = b.object.get();
      // A volume on the body's own object or below it moves along with the body, so it is not
      // something the body can enter.
      if (!body || within(&volume.object(), body)) continue;
      if (!bodyOverlaps(b, c.trigger->box)) continue;
      auto pair = std::make_pair(key(volume), key(*b.ref.get()));
      // Recorded before the check below, so a lasting overlap stays known. A body inside during
      // steps 10 to 20 is reported at step 10 only; if it returns at step 30 it is reported again.
      now.insert(pair);
      if (overlapping.count(pair)) continue;
      engine.raiseTriggerEntry(*body, volume.object());
      // Listeners are called after the engine's own entry, by ascending id, which is the order
      // they were added in.
      for (auto& [id, listener] : listeners) listener(*body, volume.object());
    }
    // Pairs that no longer overlap are forgotten here without any notice of leaving.
    overlapping = std::move(now);
  }

  const Body* find(const RigidBody& body) const {
    for (auto& b : bodies)
      if (b->ref.get() == &body) return b.get();
    return nullptr;
  }

  void runHooks(Stage stage, float dt) {
    if (auto it = hooks.find(stage); it != hooks.end())
      for (auto& hook : it->second) hook(dt);
  }

  // What a ray that hit something found: the object of the body or the scenery it met.
  static RayHit hitOf(const btCollisionWorld::ClosestRayResultCallback& cb, const Vec3& from) {
    RayHit hit;
    const btCollisionObject* o = cb.m_collisionObject;
    if (o->getUserIndex() == 1) {
      // This is the object that carries the rigid body, even when the ray met a box that came from
      // a child.
      hit.object = static_cast<const Body*>(o->getUserPointer())->object.get();
      hit.isBody = true;
    } else {
      hit.object = static_cast<const Static*>(o->getUserPointer())->object.get();
    }
    hit.point = vec(cb.m_hitPointWorld);
    hit.normal = vec(cb.m_hitNormalWorld);
    hit.distance = (hit.point - from).length();
    return hit;
  }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(Engine& engine) { return engine.service<PhysicsWorld>(); }

void PhysicsWorld::step(float dt) {
  Impl& m = *impl_;
  // An exception from a hook leaves the whole function, so the later stages are skipped for that
  // step.
  engine_.guard(nullptr, "physics step", [&] {
    // Before both syncs, so what these hooks move reaches Bullet within the same step.
    m.runHooks(Stage::Move, dt);
    m.syncStatics();
    m.syncBodies();
    // After syncBodies(), because place() clears forces and velocities and would wipe out what
    // these hooks apply.
    m.runHooks(Stage::Forces, dt);
    // Zero substeps makes Bullet advance once by exactly dt, without saving up or interpolating
    // time.
    m.world.stepSimulation(dt, 0, dt);
    ++m.steps;
    m.writeBack(engine_);
    // Object poses and velocities are up to date by now, and entries have not been raised yet.
    m.runHooks(Stage::Settled, dt);
    m.findEntries(engine_);
  });
}

void PhysicsWorld::setPutBackHandler(PutBackHandler handler) { impl_->putBack = std::move(handler); }

void PhysicsWorld::addHook(Stage stage, std::function<void(float)> hook) { impl_->hooks[stage].push_back(std::move(hook)); }

int PhysicsWorld::addEntryListener(EntryListener listener) {
  int id = impl_->nextListener++;
  impl_->listeners.emplace(id, std::move(listener));
  return id;
}
void PhysicsWorld::removeEntryListener(int id) { impl_->listeners.erase(id); }

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& from, const Vec3& to, int mask, const Object* ignoreBody) const {
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    const Object* ignore;
    Callback(const btVector3& a, const btVector3& b, const Object* ig) : ClosestRayResultCallback(a, b), ignore(ig) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      const btCollisionObject* o = r.m_collisionObject;
      if (o->getUserIndex() == 1 && ignore) {
        auto* b = static_cast<const Impl::Body*>(o->getUserPointer());
        // Leaving without the base call keeps the closest hit unchanged, so whatever stands behind
        // the ignored body can still be found.
        if (b->object.get() == ignore) return 1;
      }
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
  };
  Callback cb(bt(from), bt(to), ignoreBody);
  // Scenery accepts bodies only, so the ray joins all groups to get past each object's own filter.
  // The mask alone then decides what it can hit.
  cb.m_collisionFilterGroup = kGroupAll;
  cb.m_collisionFilterMask = mask;
  impl_->world.rayTest(bt(from), bt(to), cb);
  if (!cb.hasHit()) return std::nullopt;
  return Impl::hitOf(cb, from);
}

void PhysicsWorld::raycast(std::span<const Ray> rays, std::span<std::optional<RayHit>> hits, int mask,
                           const Object* ignoreBody) const {
  // With no rays there is no first point to start the box from; hits is left as it was.
  if (rays.empty()) return;
  // What the rays' box touches in the broadphase: the bodies and colliders any ray can hit.
  btVector3 lo = bt(rays[0].from), hi = lo;
  for (const Ray& r : rays) {
    lo.setMin(bt(r.from));
    lo.setMin(bt(r.to));
    hi.setMax(bt(r.from));
    hi.setMax(bt(r.to));
  }
  struct Found : btBroadphaseAabbCallback {
    int mask;
    std::vector<const btDbvtProxy*> proxies;
    bool process(const btBroadphaseProxy* proxy) override {
      // Filtered as a ray's callback filters (its group is every group).
      if ((proxy->m_collisionFilterGroup & mask) && (kGroupAll & proxy->m_collisionFilterMask))
        proxies.push_back(static_cast<const btDbvtProxy*>(proxy));
      return true;
    }
  } found;
  found.mask = mask;
  // One query for the box around all rays replaces one walk per ray. Rays that lie close together
  // gain the most, since the box then holds few objects.
  impl_->broadphase.aabbTest(lo, hi, found);
  // Stops at the shorter of the two spans; rays without a slot are not cast, and surplus slots
  // keep their content.
  for (std::size_t i = 0; i < rays.size() && i < hits.size(); ++i) {
    const btVector3 from = bt(rays[i].from), to = bt(rays[i].to);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterGroup = kGroupAll;
    cb.m_collisionFilterMask = mask;
    // Each ray against the broadphase boxes as Bullet's own ray test walks them.
    btVector3 dir = to - from;
    dir.normalize();
    // An axis the ray does not move along gets a huge inverse, which avoids dividing by 0.
    btVector3 inv(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0], dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                  dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
    unsigned int signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
    // The direction has unit length, so this is the ray's length: 10 for a ray from the origin to
    // (0, 0, 10).
    const btScalar lambdaMax = dir.dot(to - from);
    const btTransform fromT(btMatrix3x3::getIdentity(), from), toT(btMatrix3x3::getIdentity(), to);
    for (const btDbvtProxy* proxy : found.proxies) {
      // A hit at the very start of the ray cannot be beaten.
      if (cb.m_closestHitFraction == 0) break;
      btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
      btScalar tmin = 1, lambdaMin = 0;
      if (!btRayAabb2(from, inv, signs, bounds, tmin, lambdaMin, lambdaMax)) continue;
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (ignoreBody && o->getUserIndex() == 1 &&
          static_cast<const Impl::Body*>(o->getUserPointer())->object.get() == ignoreBody)
        continue;
      // The callback keeps the nearest hit over all calls, so the order of the candidates does not
      // matter.
      btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                      o->getWorldTransform(), cb);
    }
    if (!cb.hasHit()) {
      // Clears a result the caller's slot may still hold from an earlier call.
      hits[i].reset();
      continue;
    }
    hits[i] = Impl::hitOf(cb, rays[i].from);
  }
}

btRigidBody* PhysicsWorld::bulletBody(const RigidBody& body) const {
  const Impl::Body* b = impl_->find(body);
  // A body that is built but out of the world gives null too, so callers must check before each
  // use.
  return b && b->inWorld ? b->body.get() : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return impl_->world; }

void PhysicsWorld::track(Component& component) { impl_->track(component); }

bool PhysicsWorld::wasPlaced(const RigidBody& body) const {
  const Impl::Body* b = impl_->find(body);
  return b && b->placed;
}

float PhysicsWorld::distanceToTrigger(const TriggerVolume& volume, const Vec3& point) const {
  Obb box = impl_->triggerBox(volume);
  Vec3 d = point - box.center;
  float sum = 0;
  for (int i = 0; i < 3; ++i) {
    // How far the point lies beyond the face on this axis; a negative value means within it and
    // adds nothing. With half sides of 1, a point 4 along x and 5 along y from the centre exceeds
    // by 3 and 4, which gives 5. A point inside gives 0.
    float along = std::fabs(d.dot(box.axis[i])) - component(box.half, i);
    if (along > 0) sum += along * along;
  }
  return std::sqrt(sum);
}

std::uint64_t PhysicsWorld::steps() const { return impl_->steps; }

std::size_t PhysicsWorld::bodyCount() const {
  return std::count_if(impl_->bodies.begin(), impl_->bodies.end(), [](auto& b) { return b->inWorld; });
}
std::size_t PhysicsWorld::staticCount() const {
  return std::count_if(impl_->statics.begin(), impl_->statics.end(), [](auto& s) { return s->inWorld; });
}

std::vector<std::string> TriggerVolume::checkSize(const WrittenComponent& c) {
  auto size = c.vector("size");
  if (!size) return {"a TriggerVolume needs its size: size: [x, y, z] in metres (before the object's scale)"};
  // Written as a negated test so that NaN, which fails any comparison, is refused as well.
  if (!(size->x > 0 && size->y > 0 && size->z > 0))
    return {fmt::format("TriggerVolume.size: each side must be above 0, got [{}, {}, {}]", size->x, size->y, size->z)};
  return {};
}

STOPLINE_REGISTER_COMPONENT(TriggerVolume)
STOPLINE_REGISTER_COMPONENT(BoxCollider)
STOPLINE_REGISTER_COMPONENT(GroundPlane)
RigidBody& rigidBodyOf(Object& vehicle) {
  auto* body = vehicle.getComponent<RigidBody>();
  if (!body) throw ScriptError("'" + vehicle.path() + "' has no rigid body");
  return *body;
}

STOPLINE_REGISTER_COMPONENT(RigidBody)

PhysicsWorld& installPhysics(Engine& engine) {
  // Makes repeated calls harmless: a second listener or system would track components twice and
  // step twice per tick.
  if (auto* world = PhysicsWorld::of(engine)) return *world;
  installAnimation(engine);  // clips move objects before the bodies follow them
  auto world = std::make_shared<PhysicsWorld>(engine);
  PhysicsWorld& w = *world;
  // The lambdas below capture a plain reference, so the engine's service entry has to keep the
  // world alive for as long as they can run.
  engine.setService(world);
  // Components made before the world was installed (a scene already loaded) are picked up too.
  engine.forEachObject([&](Object& o) {
    for (auto& c : o.components()) w.track(*c);
  });
  // Added after the sweep above, so each component reaches track() by one way or the other.
  engine.addComponentListener([&w](Component& c) { w.track(c); });
  engine.addSystem(Engine::Phase::Physics, [&w](Engine& e) { w.step(e.time().fixedDeltaTime); });
  return w;
}

}  // namespace stopline::engine
