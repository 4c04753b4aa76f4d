#include "platform/engine/object.h"

#include <cxxabi.h>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace stopline::engine {

// ---- Component ------------------------------------------------------------------------------

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  enabledChanged();
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

const TypeInfo* Component::type() const { return TypeRegistry::instance().find(std::type_index(typeid(*this))); }

std::string Component::typeName() const {
  if (const TypeInfo* t = type()) return t->name;
  int status = 0;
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
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  bool before = activeInHierarchy();
  activeSelf_ = active;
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
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  bool wasActive = activeInHierarchy();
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

Vec3 Object::position() const {
  if (!parent_) return localPosition;
  return parent_->position() + parent_->rotation().rotate(localPosition.scaled(parent_->lossyScale()));
}

void Object::setPosition(const Vec3& world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  Vec3 rel = parent_->rotation().inverse().rotate(world - parent_->position());
  Vec3 s = parent_->lossyScale();
  localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

Quat Object::rotation() const {
  if (!parent_) return localRotation;
  return (parent_->rotation() * localRotation).normalized();
}

void Object::setRotation(const Quat& world) {
  localRotation = parent_ ? (parent_->rotation().inverse() * world).normalized() : world.normalized();
}

Vec3 Object::lossyScale() const {
  if (!parent_) return localScale;
  return parent_->lossyScale().scaled(localScale);
}

Component& Object::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  engine_->registerComponent(c);
  return c;
}

}  // namespace stopline::engine
