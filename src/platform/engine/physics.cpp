#include "platform/engine/physics.h"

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
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a.axis[i].dot(b.axis[j]);
      ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
    }
  Vec3 d = b.center - a.center;
  float t[3] = {d.dot(a.axis[0]), d.dot(a.axis[1]), d.dot(a.axis[2])};
  for (int i = 0; i < 3; ++i) {
    float ra = component(a.half, i);
    float rb = b.half.x * ar[i][0] + b.half.y * ar[i][1] + b.half.z * ar[i][2];
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a.half.x * ar[0][j] + a.half.y * ar[1][j] + a.half.z * ar[2][j];
    float rb = component(b.half, j);
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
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

bool takesPart(const Component& c) { return c.enabled() && c.object().live() && c.object().activeInHierarchy(); }

// The nearest rigid body on the object or above it.
RigidBody* owningBody(const Object& o) {
  for (const Object* at = &o; at; at = at->parent())
    if (auto* b = at->getComponent<RigidBody>()) return b;
  return nullptr;
}

constexpr float kWorldHalfSize = 5000;  // metres from the origin a body may go
// A last safe place is this far inside the edge at least, so that a body put back there is
// not over the edge again at once (and again, and again).
constexpr float kSafeMargin = 100;
constexpr float kMaxSpeed = 200;        // m/s; faster is a body flying off
constexpr float kPlaceTolerance = 1e-3f;

}  // namespace

struct PhysicsWorld::Impl {
  // A box of a body's shape, relative to the body's object.
  struct LocalBox {
    Vec3 center;
    Quat rotation;
    Vec3 half;
  };
  struct Body {
    Ref<RigidBody> ref;
    ObjectRef object;
    std::unique_ptr<btCompoundShape> shape;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btRigidBody> body;
    std::vector<LocalBox> local;
    bool inWorld = false;
    bool kinematic = false;
    bool placed = false;
    bool hasShape = false;
    Vec3 centerOfMass;
    Vec3 written;  // the pose last written to / read from the object
    Quat writtenRotation;
    Vec3 safe;  // the last pose at which the body was sound
    Quat safeRotation;
    float mass = 1;
  };
  struct Static {
    Ref<Component> ref;  // a BoxCollider or a GroundPlane
    ObjectRef object;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> body;
    bool inWorld = false;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
  };
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<std::unique_ptr<Static>> statics;
  std::vector<Ref<TriggerVolume>> triggers;
  std::map<Stage, std::vector<std::function<void(float)>>> hooks;
  std::map<int, EntryListener> listeners;
  int nextListener = 1;
  // (trigger slot, body slot) pairs overlapping after the last step.
  std::set<std::pair<uint64_t, uint64_t>> overlapping;
  float floorY = -std::numeric_limits<float>::infinity();
  uint64_t steps = 0;
  PutBackHandler putBack;

  Impl() { world.setGravity(btVector3(0, -9.81f, 0)); }

  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->body.get());
    for (auto& s : statics)
      if (s->inWorld) world.removeCollisionObject(s->body.get());
  }

  static uint64_t key(const Component& c) { return (uint64_t(c.slotIndex()) << 32) | c.slotGeneration(); }

  void track(Component& c) {
    if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
      auto b = std::make_unique<Body>();
      b->ref = Ref<RigidBody>(rb);
      bodies.push_back(std::move(b));
    } else if (dynamic_cast<BoxCollider*>(&c) || dynamic_cast<GroundPlane*>(&c)) {
      auto s = std::make_unique<Static>();
      s->ref = Ref<Component>(&c);
      statics.push_back(std::move(s));
    } else if (auto* t = dynamic_cast<TriggerVolume*>(&c)) {
      triggers.emplace_back(t);
    }
  }

  // ---- scenery ----

  void syncStatics() {
    std::erase_if(statics, [&](const std::unique_ptr<Static>& s) {
      if (s->ref) return false;
      if (s->inWorld) world.removeCollisionObject(s->body.get());
      return true;
    });
    for (auto& s : statics) {
      Component& c = *s->ref.get();
      // A collider under a rigid body is part of that body's shape.
      bool isPlane = dynamic_cast<GroundPlane*>(&c) != nullptr;
      bool want = takesPart(c) && (isPlane || !owningBody(c.object()));
      if (!want) {
        if (s->inWorld) world.removeCollisionObject(s->body.get());
        s->inWorld = false;
        continue;
      }
      Object& o = c.object();
      Vec3 p = o.position();
      Quat q = o.rotation();
      Vec3 scale = o.lossyScale();
      if (!s->body) {
        s->object = o.ref();
        s->body = std::make_unique<btCollisionObject>();
        s->body->setUserPointer(s.get());
        s->body->setUserIndex(0);
        if (isPlane) {
          s->shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
          s->body->setFriction(static_cast<GroundPlane&>(c).friction);
        } else {
          auto& box = static_cast<BoxCollider&>(c);
          s->shape = std::make_unique<btBoxShape>(bt(absv(box.size.scaled(scale)) * 0.5f));
          s->body->setFriction(box.friction);
        }
        s->body->setCollisionShape(s->shape.get());
        s->scale = scale;
        s->position = p + Vec3{1, 1, 1};  // forces the pose below
      }
      if (!(p == s->position) || !(q == s->rotation)) {
        Vec3 center = isPlane ? Vec3{} : static_cast<BoxCollider&>(c).center.scaled(scale);
        btTransform t(bt(q), bt(p + q.rotate(center)));
        s->body->setWorldTransform(t);
        s->position = p;
        s->rotation = q;
        if (s->inWorld) world.updateSingleAabb(s->body.get());
      }
      if (!s->inWorld) {
        int group = isPlane ? kGroupGround : kGroupScenery;
        world.addCollisionObject(s->body.get(), group, kGroupBody);
        s->inWorld = true;
      }
    }
  }

  void updateFloor() {
    float y = -std::numeric_limits<float>::infinity();
    for (auto& s : statics)
      if (s->inWorld && dynamic_cast<GroundPlane*>(s->ref.get())) y = std::max(y, s->position.y);
    floorY = y;
  }

  // ---- bodies ----

  void buildShape(Body& b, RigidBody& rb) {
    Object& o = rb.object();
    Vec3 p = o.position();
    Quat qi = o.rotation().inverse();
    std::vector<BoxCollider*> colliders;
    std::function<void(Object&)> collect = [&](Object& at) {
      for (auto* c : at.getComponents<BoxCollider>()) colliders.push_back(c);
      for (Object* child : at.children())
        if (!child->getComponent<RigidBody>()) collect(*child);
    };
    collect(o);
    b.shape = std::make_unique<btCompoundShape>();
    b.centerOfMass = rb.centerOfMass;
    b.mass = std::max(rb.mass, 0.001f);
    for (BoxCollider* c : colliders) {
      Object& co = c->object();
      Vec3 scale = co.lossyScale();
      LocalBox lb;
      lb.rotation = (qi * co.rotation()).normalized();
      lb.center = qi.rotate(co.position() - p) + lb.rotation.rotate(c->center.scaled(scale));
      lb.half = absv(c->size.scaled(scale)) * 0.5f;
      b.local.push_back(lb);
      auto box = std::make_unique<btBoxShape>(bt(lb.half));
      b.shape->addChildShape(btTransform(bt(lb.rotation), bt(lb.center - b.centerOfMass)), box.get());
      b.boxes.push_back(std::move(box));
    }
    b.hasShape = !colliders.empty();
    float friction = colliders.empty() ? 0.8f : colliders.front()->friction;
    btVector3 inertia(0, 0, 0);
    if (b.hasShape) b.shape->calculateLocalInertia(b.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.shape.get(), inertia);
    info.m_friction = friction;
    info.m_linearDamping = rb.linearDamping;
    info.m_angularDamping = rb.angularDamping;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(1);
    b.body->setActivationState(DISABLE_DEACTIVATION);
  }

  btTransform bodyPoseOf(const Body& b, const Vec3& p, const Quat& q) const {
    return btTransform(bt(q), bt(p + q.rotate(b.centerOfMass)));
  }

  void setKinematic(Body& b, bool kinematic) {
    btRigidBody& body = *b.body;
    bool wasIn = b.inWorld;
    if (wasIn) world.removeRigidBody(&body);
    if (kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      btVector3 inertia(0, 0, 0);
      b.shape->calculateLocalInertia(b.mass, inertia);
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
      return true;
    });
    for (auto& bp : bodies) {
      Body& b = *bp;
      b.placed = false;
      RigidBody& rb = *b.ref.get();
      if (!takesPart(rb)) {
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
        if (rb.isKinematic != b.kinematic) setKinematic(b, rb.isKinematic);
        place(b, p, q);
        world.addRigidBody(b.body.get(), kGroupBody, kGroupAll);
        b.inWorld = true;
        b.safe = p;
        b.safeRotation = q;
      } else {
        if (rb.isKinematic != b.kinematic) setKinematic(b, rb.isKinematic);
        bool moved = (p - b.written).length() > kPlaceTolerance ||
                     std::fabs(std::fabs(q.w * b.writtenRotation.w + q.x * b.writtenRotation.x +
                                         q.y * b.writtenRotation.y + q.z * b.writtenRotation.z) -
                               1.0f) > 1e-6f;
        if (moved) {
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
    if (!finite(p) || !finite(v)) return false;
    if (std::fabs(p.x) > kWorldHalfSize || std::fabs(p.z) > kWorldHalfSize || p.y > 1000) return false;
    if (std::isfinite(floorY) && p.y < floorY - 2) return false;
    return v.length() < kMaxSpeed;
  }

  // Sound, and far enough inside the edge to come back to.
  bool safe(const Vec3& p) const {
    return sound(p, {}) && std::fabs(p.x) < kWorldHalfSize - kSafeMargin && std::fabs(p.z) < kWorldHalfSize - kSafeMargin;
  }

  void writeBack(Engine& engine) {
    for (auto& bp : bodies) {
      Body& b = *bp;
      if (!b.inWorld) continue;
      RigidBody* rb = b.ref.get();
      Object* o = b.object.get();
      if (!rb || !o) continue;
      const btTransform& t = b.body->getWorldTransform();
      Quat q = quat(t.getRotation());
      Vec3 p = vec(t.getOrigin()) - q.rotate(b.centerOfMass);
      Vec3 v = vec(b.body->getLinearVelocity());
      if (!b.kinematic) {
        if (!sound(p, v)) {
          std::optional<PutBack> to;
          if (putBack) engine.guard(rb, "physics step", [&] { to = putBack(*rb, p); });
          if (!to) to = PutBack{b.safe, b.safeRotation, fmt::format("at its last safe place ({:.1f}, {:.1f}, {:.1f})", b.safe.x, b.safe.y, b.safe.z)};
          // Through the engine's error lines, so that a body that keeps leaving is one line
          // and a count, whatever the numbers in it.
          engine.reportError(rb, "physics step",
                             fmt::format("left the world at ({:.1f}, {:.1f}, {:.1f}); put back {}", p.x, p.y, p.z, to->where));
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
        o->setPosition(p);
        o->setRotation(q);
      }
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
    Vec3 p = o->position();
    Quat q = o->rotation();
    for (const LocalBox& lb : b.local) {
      Obb w = obbOf(p + q.rotate(lb.center), (q * lb.rotation).normalized(), {}, lb.half);
      if (overlap(w, box)) return true;
    }
    return false;
  }

  void findEntries(Engine& engine) {
    std::erase_if(triggers, [](const Ref<TriggerVolume>& t) { return !t; });
    std::set<std::pair<uint64_t, uint64_t>> now;
    for (auto& t : triggers) {
      TriggerVolume& volume = *t.get();
      if (!takesPart(volume)) continue;
      Obb box = triggerBox(volume);
      for (auto& bp : bodies) {
        Body& b = *bp;
        if (!b.inWorld || !b.hasShape) continue;
        Object* body = b.object.get();
        if (!body || within(&volume.object(), body)) continue;
        if (!bodyOverlaps(b, box)) continue;
        auto pair = std::make_pair(key(volume), key(*b.ref.get()));
        now.insert(pair);
        if (overlapping.count(pair)) continue;
        engine.raiseTriggerEntry(*body, volume.object());
        for (auto& [id, listener] : listeners) listener(*body, volume.object());
      }
    }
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
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(Engine& engine) { return engine.service<PhysicsWorld>(); }

void PhysicsWorld::step(float dt) {
  Impl& m = *impl_;
  engine_.guard(nullptr, "physics step", [&] {
    m.runHooks(Stage::Move, dt);
    m.syncStatics();
    m.updateFloor();
    m.syncBodies();
    m.runHooks(Stage::Forces, dt);
    m.world.stepSimulation(dt, 0, dt);
    ++m.steps;
    m.writeBack(engine_);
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
        if (b->object.get() == ignore) return 1;
      }
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
  };
  Callback cb(bt(from), bt(to), ignoreBody);
  cb.m_collisionFilterGroup = kGroupAll;
  cb.m_collisionFilterMask = mask;
  impl_->world.rayTest(bt(from), bt(to), cb);
  if (!cb.hasHit()) return std::nullopt;
  RayHit hit;
  const btCollisionObject* o = cb.m_collisionObject;
  if (o->getUserIndex() == 1) {
    hit.object = static_cast<const Impl::Body*>(o->getUserPointer())->object.get();
    hit.isBody = true;
  } else {
    hit.object = static_cast<const Impl::Static*>(o->getUserPointer())->object.get();
  }
  hit.point = vec(cb.m_hitPointWorld);
  hit.normal = vec(cb.m_hitNormalWorld);
  hit.distance = (hit.point - from).length();
  return hit;
}

btRigidBody* PhysicsWorld::bulletBody(const RigidBody& body) const {
  const Impl::Body* b = impl_->find(body);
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
  if (auto* world = PhysicsWorld::of(engine)) return *world;
  installAnimation(engine);  // clips move objects before the bodies follow them
  auto world = std::make_shared<PhysicsWorld>(engine);
  PhysicsWorld& w = *world;
  engine.setService(world);
  // Components made before the world was installed (a scene already loaded) are picked up too.
  engine.forEachObject([&](Object& o) {
    for (auto& c : o.components()) w.track(*c);
  });
  engine.addComponentListener([&w](Component& c) { w.track(c); });
  engine.addSystem(Engine::Phase::Physics, [&w](Engine& e) { w.step(e.time().fixedDeltaTime); });
  return w;
}

}  // namespace stopline::engine
