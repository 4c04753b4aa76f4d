#pragma once
// Scene objects and their components.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"

namespace stopline::engine {

class Engine;
class Object;
struct TypeInfo;

// Something attached to a scene object: a UI element, a renderer, a trigger volume, a script.
class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // The registered type (scripts and engine components alike); null for an unregistered one.
  const TypeInfo* type() const;
  std::string typeName() const;

  uint32_t slotIndex() const { return id_.index; }
  uint32_t slotGeneration() const { return id_.generation; }

 protected:
  Component() = default;
  // Called after the enabled flag changed; scripts use it for activation and deactivation.
  virtual void enabledChanged() {}

 private:
  friend class Object;
  friend class Engine;
  Object* object_ = nullptr;
  detail::SlotTable<Component>::Id id_;
  bool enabled_ = true;
};

class Script;

namespace detail {
// Moves on whenever any object's active state, parent, components or their enabled flags,
// or its place in the world change: what is cached about the hierarchy is checked against it.
uint64_t structureVersion();
void structureChanged();
}  // namespace detail

// A part of an object's local pose (position, rotation or scale). It reads as its value;
// assigning it marks the world pose of the object and of everything below it as changed, so
// the next reader computes it again.
template <typename T>
class LocalPose {
 public:
  LocalPose(const LocalPose&) = delete;
  LocalPose& operator=(const LocalPose& other) { return *this = other.value_; }
  LocalPose& operator=(const T& value);
  operator const T&() const { return value_; }  // NOLINT: reads as its value
  const T& value() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  friend class Object;
  LocalPose(Object& owner, const T& value) : owner_(&owner), value_(value) {}
  Object* owner_;
  T value_;
};

class Object {
 public:
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectRef ref() const { return ObjectRef(this); }
  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  // "Canvas/MainMenu/Play": the names from the root down.
  std::string path() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Runs the activation (top-down) or deactivation (bottom-up) handlers of every object whose
  // active-in-hierarchy state changes, before it returns.
  void setActive(bool active);

  Object* parent() const { return parent_; }
  Object& root();
  std::size_t childCount() const { return children_.size(); }
  Object& child(long long index) const;  // throws IndexOutOfRange
  Object* findChild(std::string_view name) const;
  const std::vector<Object*>& children() const { return children_; }
  // Moves this object under another (null: to the roots). The world pose is kept.
  void setParent(Object* parent);

  // Transform, relative to the parent.
  LocalPose<Vec3> localPosition{*this, {}};
  LocalPose<Quat> localRotation{*this, {}};
  LocalPose<Vec3> localScale{*this, {1, 1, 1}};
  // The world pose, composed from the local poses up the hierarchy. It is kept and computed
  // again only after a local pose on the way up was written or the object changed parent.
  Vec3 position() const { return world().position; }
  void setPosition(const Vec3& world);
  Quat rotation() const { return world().rotation; }
  void setRotation(const Quat& world);
  Vec3 eulerAngles() const { return rotation().toEuler(); }
  void setEulerAngles(const Vec3& degrees) { setRotation(Quat::fromEuler(degrees)); }
  Vec3 lossyScale() const { return world().scale; }
  // Moves on whenever the world pose may have changed (the object's own local pose, an
  // ancestor's, or its parent): a reader that keeps the pose it saw and this stamp knows
  // whether to read it again.
  uint32_t poseStamp() const { return poseStamp_; }

  // Adds a component. On an object that has entered the world, a script's creation and
  // activation handlers run before this returns (when the object is active).
  template <typename T, typename... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> component) { return attach(std::move(component)); }

  template <typename T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth-first.
  template <typename T>
  T* getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> getComponentsInChildren() const {
    std::vector<T*> out = getComponents<T>();
    for (auto* ch : children_) {
      auto more = ch->getComponentsInChildren<T>();
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Marked for destruction at the end of this frame.
  bool pendingDestroy() const { return pendingDestroy_; }
  // Has entered the world: its handlers run (see Engine::enterWorld).
  bool live() const { return live_; }
  bool survivesSceneChange() const { return root_survives(); }
  int sceneId() const { return sceneId_; }

 private:
  friend class Engine;
  friend class Component;
  friend class ObjectRef;
  explicit Object(Engine& engine) : engine_(&engine) {}
  template <typename T>
  friend class LocalPose;
  Component& attach(std::unique_ptr<Component> component);
  bool root_survives() const;
  struct WorldPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
  };
  const WorldPose& world() const {
    if (worldStale_) computeWorld();
    return world_;
  }
  void computeWorld() const;
  // The local pose changed, or the parent: this object's world pose and its subtree's are stale.
  void poseChanged();

  Engine* engine_;
  detail::SlotTable<Object>::Id id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool live_ = false;
  bool pendingDestroy_ = false;
  bool survives_ = false;
  int sceneId_ = 0;
  Object* parent_ = nullptr;
  // The world pose as last computed. A stale object's subtree is stale too, so marking stops
  // at an object that is stale already.
  mutable WorldPose world_;
  mutable bool worldStale_ = true;
  uint32_t poseStamp_ = 1;
  mutable bool activeInHierarchy_ = false;
  mutable uint64_t activeCheckedAt_ = 0;  // the structure version activeInHierarchy_ was found at
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <typename T>
LocalPose<T>& LocalPose<T>::operator=(const T& value) {
  value_ = value;
  owner_->poseChanged();
  return *this;
}

template <typename T>
Ref<T>::Ref(const T* component) {
  if (component) {
    index_ = component->slotIndex();
    generation_ = component->slotGeneration();
  }
}

template <typename T>
T* Ref<T>::get() const {
  // The handle was made from a T, and a slot's generation changes when it is reused, so a
  // live slot with this generation still holds that T.
  return static_cast<T*>(detail::componentSlots().get(index_, generation_));
}

}  // namespace stopline::engine
