#pragma once
// Generational handles. A handle names a slot and the generation it was issued for; when the
// object or component in that slot is destroyed the slot's generation moves on, so every old
// handle reads as empty from then on. Dereferencing an empty handle throws MissingReference,
// naming the field the handle is bound to.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/errors.h"

namespace stopline::engine {

class Object;
class Component;

namespace detail {

template <typename T>
class SlotTable {
 public:
  struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never issued: a default handle is empty
  };

  Id insert(T* item) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back({1, nullptr});
    }
    slots_[index].item = item;
    return {index, slots_[index].generation};
  }

  void release(Id id) {
    if (id.index >= slots_.size() || slots_[id.index].generation != id.generation) return;
    slots_[id.index].item = nullptr;
    if (++slots_[id.index].generation == 0) slots_[id.index].generation = 1;
    free_.push_back(id.index);
  }

  T* get(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.item : nullptr;
  }

 private:
  struct Slot {
    uint32_t generation;
    T* item;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

SlotTable<Object>& objectSlots();
SlotTable<Component>& componentSlots();

}  // namespace detail

// A handle to a scene object.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const Object* object);  // NOLINT: a null object gives an empty handle
  ObjectRef(const Object& object) : ObjectRef(&object) {}

  // Assignment keeps this handle's field name, so errors keep naming the field.
  ObjectRef(const ObjectRef&) = default;
  ObjectRef& operator=(const ObjectRef& other) {
    index_ = other.index_;
    generation_ = other.generation_;
    if (!label_.named()) label_ = other.label_;
    return *this;
  }

  Object* get() const { return detail::objectSlots().get(index_, generation_); }
  Object& operator*() const { return checked(); }
  Object* operator->() const { return &checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef& o) const { return index_ == o.index_ && generation_ == o.generation_; }

  void setLabel(const char* label) { label_ = FieldLabel{label}; }
  void setLabel(const FieldLabel& label) { label_ = label; }
  const char* label() const { return label_.field ? label_.field : "reference"; }
  const FieldLabel& fieldLabel() const { return label_; }

 private:
  Object& checked() const {
    Object* o = get();
    if (!o) throw MissingReference(label_, "reference");
    return *o;
  }
  uint32_t index_ = 0, generation_ = 0;
  FieldLabel label_;
};

// A handle to a component (or script) of type T.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const T* component);  // NOLINT
  Ref(const T& component) : Ref(&component) {}
  Ref(const Ref&) = default;
  Ref& operator=(const Ref& other) {
    index_ = other.index_;
    generation_ = other.generation_;
    if (!label_.named()) label_ = other.label_;
    return *this;
  }

  T* get() const;
  T& operator*() const { return checked(); }
  T* operator->() const { return &checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }

  void setLabel(const char* label) { label_ = FieldLabel{label}; }
  void setLabel(const FieldLabel& label) { label_ = label; }
  const char* label() const { return label_.field ? label_.field : "reference"; }
  const FieldLabel& fieldLabel() const { return label_; }

 private:
  T& checked() const {
    T* c = get();
    if (!c) throw MissingReference(label_, "reference");
    return *c;
  }
  uint32_t index_ = 0, generation_ = 0;
  FieldLabel label_;
};

// A list field of a script: indexing past its end throws IndexOutOfRange naming the field.
template <typename T>
class Array {
 public:
  Array() = default;
  Array(std::initializer_list<T> items) : items_(items) {}
  explicit Array(std::vector<T> items) : items_(std::move(items)) {}

  // Assignment keeps this list's field name and gives it to the new entries, so that errors
  // keep naming the field when a script fills a list in code.
  Array(const Array&) = default;
  Array(Array&&) noexcept = default;
  Array& operator=(const Array& other) {
    if (this != &other) {
      items_ = other.items_;
      adoptLabel(other.label_);
    }
    return *this;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      items_ = std::move(other.items_);
      adoptLabel(other.label_);
    }
    return *this;
  }

  T& operator[](long long i) { return items_[check(i)]; }
  const T& operator[](long long i) const { return items_[check(i)]; }
  std::size_t size() const { return items_.size(); }
  long long length() const { return static_cast<long long>(items_.size()); }
  bool empty() const { return items_.empty(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void push_back(T item) {
    items_.push_back(std::move(item));
    if (label_.named()) labelEntry(items_.back(), static_cast<long long>(items_.size()) - 1);
  }
  void clear() { items_.clear(); }
  std::vector<T>& items() { return items_; }
  const std::vector<T>& items() const { return items_; }

  void setLabel(const char* label) { setLabel(FieldLabel{label}); }
  // Names the list and each entry by its place in it: "Lock_Images[2]".
  void setLabel(const FieldLabel& label) {
    label_ = label;
    label_.index = -1;
    for (std::size_t i = 0; i < items_.size(); ++i) labelEntry(items_[i], static_cast<long long>(i));
  }
  const char* label() const { return label_.field ? label_.field : "array"; }
  const FieldLabel& fieldLabel() const { return label_; }

 private:
  void adoptLabel(const FieldLabel& other) { setLabel(label_.named() ? label_ : other); }
  void labelEntry(T& e, long long index) const {
    FieldLabel l = label_;
    l.index = index;
    if constexpr (requires { e.setLabel(l); }) e.setLabel(l);
  }
  std::size_t check(long long i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= items_.size()) throw IndexOutOfRange(label_, "array", i, items_.size());
    return static_cast<std::size_t>(i);
  }
  std::vector<T> items_;
  FieldLabel label_;
};

// Resources (materials, textures, templates, catalogue entries) are loaded once and stay
// loaded for the whole run, so a handle to one is a shared pointer that can only be unset.
class Resource {
 public:
  virtual ~Resource() = default;
  std::string name;
};

template <typename T>
class ResRef {
 public:
  ResRef() = default;
  ResRef(std::shared_ptr<T> p) : p_(std::move(p)) {}  // NOLINT
  ResRef(const ResRef&) = default;
  ResRef& operator=(const ResRef& other) {
    p_ = other.p_;
    if (!label_.named()) label_ = other.label_;
    return *this;
  }
  T* get() const { return p_.get(); }
  const std::shared_ptr<T>& shared() const { return p_; }
  T& operator*() const { return checked(); }
  T* operator->() const { return &checked(); }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const ResRef& o) const { return p_ == o.p_; }
  void setLabel(const char* label) { label_ = FieldLabel{label}; }
  void setLabel(const FieldLabel& label) { label_ = label; }
  const char* label() const { return label_.field ? label_.field : "resource"; }
  const FieldLabel& fieldLabel() const { return label_; }

 private:
  T& checked() const {
    if (!p_) throw MissingReference(label_, "resource");
    return *p_;
  }
  std::shared_ptr<T> p_;
  FieldLabel label_;
};

}  // namespace stopline::engine
