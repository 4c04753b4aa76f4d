/*
 * Keeps the scene tree consistent as objects are switched, moved, reparented and given components.
 * Two caches carry the cost: active state is checked against one global counter that
 * structureChanged() advances, and world poses carry a stale mark that poseChanged() pushes down
 * the subtree. Both are refreshed by the next read, so a change must invalidate them before anyone
 * reads again. setActive() and setParent() share one order: read the old state, change and
 * invalidate, read the new state, then call the engine if a live object's state differs.
 */
#include "platform/engine/object.h"

#include <cxxabi.h>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace stopline::engine {

namespace detail {
namespace {
// Starts at 1 while an object's activeCheckedAt_ starts at 0, so the first read computes the state
// instead of returning the initial false.
uint64_t structureVersionNow = 1;
}
uint64_t structureVersion() { return structureVersionNow; }
void structureChanged() { ++structureVersionNow; }
}  // namespace detail

// ---- Component ------------------------------------------------------------------------------

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  detail::structureChanged();
  enabledChanged();
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

const TypeInfo* Component::type() const { return TypeRegistry::instance().find(std::type_index(typeid(*this))); }

std::string Component::typeName() const {
  if (const TypeInfo* t = type()) return t->name;
  int status = 0;
  // Given a null buffer, __cxa_demangle allocates one with malloc, hence std::free below, which
  // also accepts the null of a failed call.
  char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
  std::free(demangled);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// ---- ObjectRef ------------------------------------------------------------------------------

ObjectRef::ObjectRef(const Object* object) {
  if (object) {
    index_ = object->id_.index;
    generation_ = object->id_.generation;
  }
}

// ---- Object ---------------------------------------------------------------------------------

Object::~Object() = default;

std::string Object::path() const {
  std::string p = name_;
  for (Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

bool Object::activeInHierarchy() const {
  const uint64_t now = detail::structureVersion();
  if (activeCheckedAt_ != now) {
    // Recursion stops at the first ancestor already checked at this version, so siblings share
    // their parent's answer.
    activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy());
    activeCheckedAt_ = now;
  }
  return activeInHierarchy_;
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  // Must be read before activeSelf_ changes. Under an inactive parent both reads give false, so
  // the engine is not called.
  bool before = activeInHierarchy();
  activeSelf_ = active;
  detail::structureChanged();
  bool after = activeInHierarchy();
  if (!live_ || before == after) return;
  if (after)
    engine_->activateTree(*this);
  else
    engine_->deactivateTree(*this);
}

Object& Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

bool Object::root_survives() const {
  const Object* o = this;
  while (o->parent_) o = o->parent_;
  return o->survives_;
}

Object& Object::child(long long index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= children_.size())
    throw IndexOutOfRange(("children of " + name_).c_str(), index, children_.size());
  return *children_[static_cast<std::size_t>(index)];
}

Object* Object::findChild(std::string_view name) const {
  for (Object* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

void Object::setParent(Object* parent) {
  if (parent == parent_) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under its own subtree
  // Pose and activity are read while the old parent is still linked, since both are derived
  // through it.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  bool wasActive = activeInHierarchy();
  detail::structureChanged();
  if (parent_) {
    std::erase(parent_->children_, this);
  } else {
    std::erase(engine_->roots_, this);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    sceneId_ = parent_->sceneId_;
  } else {
    engine_->roots_.push_back(this);
  }
  poseChanged();
  // Only position and rotation are restored; the local scale stays, so the world scale can change
  // with the new parent.
  setPosition(worldPos);
  setRotation(worldRot);
  bool isActive = activeInHierarchy();
  if (live_ && wasActive != isActive) {
    if (isActive)
      engine_->activateTree(*this);
    else
      engine_->deactivateTree(*this);
  }
}

void Object::computeWorld() const {
  if (!parent_) {
    world_ = {localPosition.value_, localRotation.value_, localScale.value_};
  } else {
    const WorldPose& p = parent_->world();
    // Scale, then rotate, then move: local (1, 0, 0) under an unrotated parent at (10, 0, 0) with
    // scale 2 lands at (12, 0, 0).
    world_.position = p.position + p.rotation.rotate(localPosition.value_.scaled(p.scale));
    world_.rotation = (p.rotation * localRotation.value_).normalized();
    world_.scale = p.scale.scaled(localScale.value_);
  }
  worldStale_ = false;
}

void Object::poseChanged() {
  if (worldStale_) return;  // its subtree is stale already, and its stamp moved on when it became so
  worldStale_ = true;
  // Several writes with no read between them move the stamp once, so a reader must read the pose
  // as well as keep the stamp.
  ++poseStamp_;
  for (Object* c : children_) c->poseChanged();
}

void Object::setPosition(const Vec3& world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  const WorldPose& p = parent_->world();
  Vec3 rel = p.rotation.inverse().rotate(world - p.position);
  const Vec3& s = p.scale;
  // Undoes computeWorld(). An axis the parent scales to 0 has no inverse, so its local value
  // becomes 0.
  localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

void Object::setRotation(const Quat& world) {
  localRotation = parent_ ? (parent_->rotation().inverse() * world).normalized() : world.normalized();
}

Component& Object::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Set before registerComponent(), so that code reached from there can call object().
  c.object_ = this;
  components_.push_back(std::move(component));
  detail::structureChanged();
  engine_->registerComponent(c);
  return c;
}

}  // namespace stopline::engine
