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
  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale{1, 1, 1};
  Vec3 position() const;
  void setPosition(const Vec3& world);
  Quat rotation() const;
  void setRotation(const Quat& world);
  Vec3 eulerAngles() const { return rotation().toEuler(); }
  void setEulerAngles(const Vec3& degrees) { setRotation(Quat::fromEuler(degrees)); }
  Vec3 lossyScale() const;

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
  Component& attach(std::unique_ptr<Component> component);
  bool root_survives() const;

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
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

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
