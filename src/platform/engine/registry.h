#pragma once
// The type registry: every component and script type declares here, once, its fields and the
// operations buttons can call. The scene loader, the button bindings, the scenario runner's
// addresses and the error messages all read this one table.
//
//   class Rotate : public Script {
//    public:
//     static void describe(TypeBuilder<Rotate>& t) { t.field("angle", &Rotate::angle); }
//     ...
//   };
//   STOPLINE_REGISTER_SCRIPT(Rotate)   // in the .cpp
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace stopline::engine {

// ---- enumerations by name ----------------------------------------------------------------

struct EnumInfo {
  std::string name;
  std::vector<std::string> names;  // names[i] is the enumerator with value i
  std::optional<int> valueOf(std::string_view n) const;
  std::string nameOf(int value) const;  // the number as text when it names nothing
};

template <typename E>
struct EnumTraits;  // specialised by STOPLINE_ENUM

// Use at global scope, after the enumeration's class: STOPLINE_ENUM(ns::Class::Kind, "A", "B")
#define STOPLINE_ENUM(Type, ...)                                                   \
  template <>                                                                      \
  struct stopline::engine::EnumTraits<Type> {                                      \
    static const stopline::engine::EnumInfo& info() {                              \
      static const stopline::engine::EnumInfo i{#Type, {__VA_ARGS__}};             \
      return i;                                                                    \
    }                                                                              \
  };

// ---- values ------------------------------------------------------------------------------

struct ComponentHandle {
  uint32_t index = 0, generation = 0;
  Component* get() const { return detail::componentSlots().get(index, generation); }
};

struct EnumValue {
  int value = 0;
  const EnumInfo* info = nullptr;
};

struct Value;
using ValueList = std::vector<Value>;

// A field's value, passed between the table and its readers and writers.
struct Value {
  std::variant<std::monostate, int, float, bool, std::string, EnumValue, Colour, Vec3, ObjectRef,
               ComponentHandle, std::shared_ptr<Resource>, ValueList>
      v;
};

enum class FieldKind {
  Int, Float, Bool, String, Enum, Colour, Vec3,
  ObjectRef,     // a scene object
  ComponentRef,  // a component or script of `refType`
  Resource,      // a material, texture, template or catalogue entry of `resourceType`
  Array,         // a list of `element`
  Event,         // a button's or slider's list of bindings (see ui.h); reached through `event`
};
std::string_view kindName(FieldKind kind);

class Event;

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  const EnumInfo* enumInfo = nullptr;
  std::type_index refType = typeid(void);       // ComponentRef: the component type expected
  std::function<bool(const Component&)> accepts;  // ComponentRef: is this component of that type?
  std::type_index resourceType = typeid(void);  // Resource: the resource type expected
  std::shared_ptr<FieldInfo> element;           // Array: the element's description
  std::function<Value(const Component&)> get;
  // Throws std::invalid_argument when the value has the wrong kind or type.
  std::function<void(Component&, const Value&)> set;
  // Gives handle fields their name, for error messages (run when a component is added).
  std::function<void(Component&)> bindLabel;
  // Event fields: the event itself (get and set are not used).
  std::function<Event*(Component&)> event;
  // A human name of the type expected, e.g. "int", "Text", "list of GameObject".
  std::string typeDescription() const;
};

enum class ArgKind { None, Int, Float, String };
std::string_view argKindName(ArgKind kind);

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Value&)> call;
};

// What a scene file's check of a component sees of it as written: its own fields and what else
// its object (and the objects below it) carry. The scene loader provides it.
class WrittenComponent {
 public:
  virtual ~WrittenComponent() = default;
  virtual bool wrote(std::string_view field) const = 0;
  // The number of entries written for a list field (0 when it is not written).
  virtual std::size_t entries(std::string_view field) const = 0;
  // A vector field as written, when it is.
  virtual std::optional<Vec3> vector(std::string_view field) const = 0;
  // How many children the object has as written (a copy's with its template's).
  virtual std::size_t childCount() const = 0;
  // Does the object carry a component of that type (or derived from it)? Or the object or one below it?
  virtual bool objectHas(std::string_view type) const = 0;
  virtual bool subtreeHas(std::string_view type) const = 0;
};

struct TypeInfo {
  std::string name;
  bool isScript = false;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component&)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  // What a scene file must give this kind of component, checked when the file is read: the
  // mistakes, each a message for the component's line (none: it is sound).
  std::function<std::vector<std::string>(const WrittenComponent&)> check;
  // The marker tags this script reacts to when something enters a trigger volume (its own, or
  // one it watches): the reference of tags a scene or a scenario can use (--list tags).
  std::vector<std::string> tags;

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

// A field of a data asset (a catalogue entry written in a resource file).
struct ResourceField {
  FieldInfo info;  // name, kind and expected type (info.get and info.set are not used)
  std::function<Value(const Resource&)> get;
  // Throws std::invalid_argument when the value has the wrong kind or type.
  std::function<void(Resource&, const Value&)> set;
};

// Resource types that fields can name ("Material", "Texture", "Template", catalogue entries).
struct ResourceTypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<bool(const Resource&)> isInstance;
  // Data assets (types with `static void describe(ResourceBuilder<T>&)`): a fresh entry, and
  // the fields a resource file can set. Empty for the kinds the loader reads itself.
  std::function<std::shared_ptr<Resource>()> create;
  std::vector<ResourceField> fields;
  const ResourceField* field(std::string_view n) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();
  void add(TypeInfo info);
  void addResourceType(ResourceTypeInfo info);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  const ResourceTypeInfo* findResource(std::type_index type) const;
  const ResourceTypeInfo* findResource(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::map<std::string, TypeInfo, std::less<>> byName_;
  std::map<std::type_index, std::string> byType_;
  std::map<std::string, ResourceTypeInfo, std::less<>> resources_;
  std::map<std::type_index, std::string> resourceByType_;
};

// Is `component` of the type registered as `type` (or derived from it)?
bool isOfType(const Component& component, std::type_index type);

// ---- conversions between members and values ---------------------------------------------

namespace detail {

template <typename T> struct IsArray : std::false_type {};
template <typename T> struct IsArray<Array<T>> : std::true_type { using Element = T; };
template <typename T> struct IsRef : std::false_type {};
template <typename T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <typename T> struct IsResRef : std::false_type {};
template <typename T> struct IsResRef<ResRef<T>> : std::true_type { using Target = T; };
template <typename T, typename = void> struct HasEnumTraits : std::false_type {};
template <typename T>
struct HasEnumTraits<T, std::void_t<decltype(EnumTraits<T>::info())>> : std::true_type {};

[[noreturn]] void wrongValue(const FieldInfo& f, const Value& v);
// A copy of the text that lives for the whole run (field names used as handle labels).
const char* intern(std::string_view text);
template <typename M>
void bindLabelOf(M& m, const FieldLabel& label);
std::string resourceTypeName(std::type_index type);
std::string componentTypeName(std::type_index type);

template <typename M>
void describe(FieldInfo& f) {
  if constexpr (std::is_same_v<M, int>) f.kind = FieldKind::Int;
  else if constexpr (std::is_same_v<M, float>) f.kind = FieldKind::Float;
  else if constexpr (std::is_same_v<M, bool>) f.kind = FieldKind::Bool;
  else if constexpr (std::is_same_v<M, std::string>) f.kind = FieldKind::String;
  else if constexpr (std::is_same_v<M, Colour>) f.kind = FieldKind::Colour;
  else if constexpr (std::is_same_v<M, Vec3>) f.kind = FieldKind::Vec3;
  else if constexpr (std::is_same_v<M, ObjectRef>) f.kind = FieldKind::ObjectRef;
  else if constexpr (std::is_enum_v<M>) {
    static_assert(HasEnumTraits<M>::value, "declare the enumeration's names with STOPLINE_ENUM");
    f.kind = FieldKind::Enum;
    f.enumInfo = &EnumTraits<M>::info();
  } else if constexpr (IsRef<M>::value) {
    f.kind = FieldKind::ComponentRef;
    f.refType = typeid(typename IsRef<M>::Target);
    f.accepts = [](const Component& c) { return dynamic_cast<const typename IsRef<M>::Target*>(&c) != nullptr; };
  } else if constexpr (IsResRef<M>::value) {
    f.kind = FieldKind::Resource;
    f.resourceType = typeid(typename IsResRef<M>::Target);
  } else if constexpr (IsArray<M>::value) {
    f.kind = FieldKind::Array;
    f.element = std::make_shared<FieldInfo>();
    f.element->name = f.name;
    describe<typename IsArray<M>::Element>(*f.element);
  } else {
    static_assert(sizeof(M) == 0, "this member type cannot be a field");
  }
}

template <typename M>
Value toValue(const M& m) {
  if constexpr (std::is_enum_v<M>) return {EnumValue{static_cast<int>(m), &EnumTraits<M>::info()}};
  else if constexpr (IsRef<M>::value) {
    auto* c = m.get();
    return c ? Value{ComponentHandle{c->slotIndex(), c->slotGeneration()}} : Value{};
  } else if constexpr (IsResRef<M>::value) {
    return m ? Value{std::static_pointer_cast<Resource>(m.shared())} : Value{};
  } else if constexpr (IsArray<M>::value) {
    ValueList list;
    for (auto& e : m) list.push_back(toValue(e));
    return {std::move(list)};
  } else if constexpr (std::is_same_v<M, ObjectRef>) {
    return m ? Value{m} : Value{};
  } else {
    return {m};
  }
}

template <typename M>
void fromValue(const FieldInfo& f, M& m, const Value& v) {
  if constexpr (std::is_enum_v<M>) {
    if (auto* e = std::get_if<EnumValue>(&v.v)) m = static_cast<M>(e->value);
    else if (auto* i = std::get_if<int>(&v.v)) m = static_cast<M>(*i);
    else wrongValue(f, v);
  } else if constexpr (std::is_same_v<M, float>) {
    if (auto* x = std::get_if<float>(&v.v)) m = *x;
    else if (auto* i = std::get_if<int>(&v.v)) m = static_cast<float>(*i);
    else wrongValue(f, v);
  } else if constexpr (std::is_same_v<M, ObjectRef>) {
    if (std::holds_alternative<std::monostate>(v.v)) m = ObjectRef();
    else if (auto* o = std::get_if<ObjectRef>(&v.v)) m = *o;
    else wrongValue(f, v);
  } else if constexpr (IsRef<M>::value) {
    using T = typename IsRef<M>::Target;
    if (std::holds_alternative<std::monostate>(v.v)) { m = M(); return; }
    auto* h = std::get_if<ComponentHandle>(&v.v);
    if (!h) wrongValue(f, v);
    Component* c = h->get();
    auto* t = dynamic_cast<T*>(c);
    if (c && !t) wrongValue(f, v);
    m = M(t);
  } else if constexpr (IsResRef<M>::value) {
    using T = typename IsResRef<M>::Target;
    if (std::holds_alternative<std::monostate>(v.v)) { m = M(); return; }
    auto* r = std::get_if<std::shared_ptr<Resource>>(&v.v);
    if (!r) wrongValue(f, v);
    auto t = std::dynamic_pointer_cast<T>(*r);
    if (*r && !t) wrongValue(f, v);
    m = M(t);
  } else if constexpr (IsArray<M>::value) {
    auto* list = std::get_if<ValueList>(&v.v);
    if (!list) wrongValue(f, v);
    std::vector<typename IsArray<M>::Element> items(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) fromValue(*f.element, items[i], (*list)[i]);
    const FieldLabel label = m.fieldLabel();
    m = M(std::move(items));
    m.setLabel(label);
  } else {
    if (auto* x = std::get_if<M>(&v.v)) m = *x;
    else wrongValue(f, v);
  }
}

template <typename M>
void bindLabelOf(M& m, const FieldLabel& label) {
  if constexpr (std::is_same_v<M, ObjectRef> || IsRef<M>::value || IsResRef<M>::value || IsArray<M>::value)
    m.setLabel(label);
}

template <typename T, typename A>
ArgKind argKindOf() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
  else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
  else static_assert(sizeof(A) == 0, "a button operation takes no argument, or one int, float or string");
}

template <typename A>
std::decay_t<A> argOf(const Value& v) {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, float>) {
    if (auto* i = std::get_if<int>(&v.v)) return static_cast<float>(*i);
  }
  if (auto* x = std::get_if<D>(&v.v)) return *x;
  return D{};
}

}  // namespace detail

template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <typename M>
  TypeBuilder& field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    detail::describe<M>(f);
    f.get = [member](const Component& c) { return detail::toValue(static_cast<const T&>(c).*member); };
    f.set = [member, desc = std::make_shared<FieldInfo>(f)](Component& c, const Value& v) {
      detail::fromValue(*desc, static_cast<T&>(c).*member, v);
    };
    const char* label = detail::intern(f.name);
    f.bindLabel = [member, label](Component& c) {
      detail::bindLabelOf(static_cast<T&>(c).*member, FieldLabel{label, -1, c.slotIndex(), c.slotGeneration()});
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // What a scene file must give the component (see TypeInfo::check).
  // The marker tags the script reacts to, as its trigger handlers compare them.
  TypeBuilder& reactsTo(std::initializer_list<std::string_view> tags) {
    for (auto t : tags) info_.tags.emplace_back(t);
    return *this;
  }
  TypeBuilder& reactsTo(std::string_view tag) {
    info_.tags.emplace_back(tag);
    return *this;
  }

  TypeBuilder& check(std::function<std::vector<std::string>(const WrittenComponent&)> rule) {
    info_.check = std::move(rule);
    return *this;
  }
  // A value scripts and scenarios read but that the scene cannot set (a vehicle's speed).
  template <typename M>
  TypeBuilder& readOnly(std::string name, M (T::*getter)() const) {
    FieldInfo f;
    f.name = std::move(name);
    detail::describe<M>(f);
    f.get = [getter](const Component& c) { return detail::toValue((static_cast<const T&>(c).*getter)()); };
    f.set = [name = f.name](Component&, const Value&) {
      throw std::invalid_argument(name + " is read-only: it is worked out as the game runs");
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field read and written through member functions.
  template <typename M>
  TypeBuilder& property(std::string name, M (T::*getter)() const, void (T::*setter)(M)) {
    FieldInfo f;
    f.name = std::move(name);
    detail::describe<M>(f);
    f.get = [getter](const Component& c) { return detail::toValue((static_cast<const T&>(c).*getter)()); };
    f.set = [setter, desc = std::make_shared<FieldInfo>(f)](Component& c, const Value& v) {
      M m{};
      detail::fromValue(*desc, m, v);
      (static_cast<T&>(c).*setter)(m);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& event(std::string name, Event T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldKind::Event;
    f.get = [](const Component&) { return Value{}; };
    f.set = [](Component&, const Value&) {};
    f.event = [member](Component& c) { return &(static_cast<T&>(c).*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <typename R>
  TypeBuilder& op(std::string name, R (T::*method)()) {
    info_.ops.push_back({std::move(name), ArgKind::None,
                         [method](Component& c, const Value&) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }
  template <typename R, typename A>
  TypeBuilder& op(std::string name, R (T::*method)(A)) {
    info_.ops.push_back({std::move(name), detail::argKindOf<T, A>(), [method](Component& c, const Value& v) {
                           (static_cast<T&>(c).*method)(detail::argOf<A>(v));
                         }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Every component has an "enabled" field: scene files can start a button or script disabled.
void addEnabledField(TypeInfo& info);

template <typename T>
TypeInfo makeTypeInfo(std::string name, bool isScript) {
  TypeInfo info;
  info.name = std::move(name);
  info.isScript = isScript;
  info.type = typeid(T);
  if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::make_unique<T>(); };
  info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
  TypeBuilder<T> builder(info);
  T::describe(builder);
  addEnabledField(info);
  return info;
}

template <typename T>
struct TypeRegistration {
  TypeRegistration(const char* name, bool isScript) {
    TypeRegistry::instance().add(makeTypeInfo<T>(name, isScript));
  }
};

// Declares the fields of a data asset, like TypeBuilder does for scripts:
//   static void describe(ResourceBuilder<Bus>& t) { t.field("busName", &Bus::busName); }
template <typename T>
class ResourceBuilder {
 public:
  explicit ResourceBuilder(ResourceTypeInfo& info) : info_(info) {}

  template <typename M>
  ResourceBuilder& field(std::string name, M T::*member) {
    ResourceField f;
    f.info.name = std::move(name);
    detail::describe<M>(f.info);
    f.get = [member](const Resource& r) { return detail::toValue(static_cast<const T&>(r).*member); };
    f.set = [member, desc = std::make_shared<FieldInfo>(f.info)](Resource& r, const Value& v) {
      detail::fromValue(*desc, static_cast<T&>(r).*member, v);
    };
    const char* label = detail::intern(f.info.name);
    labels_.push_back([member, label, kind = detail::intern(info_.name)](T& r) {
      detail::bindLabelOf(r.*member, FieldLabel{label, -1, 0, 0, kind, &r.name});
    });
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // Gives a fresh entry's handle fields their names, for error messages.
  std::vector<std::function<void(T&)>> takeLabels() { return std::move(labels_); }

 private:
  ResourceTypeInfo& info_;
  std::vector<std::function<void(T&)>> labels_;
};

template <typename T>
struct ResourceRegistration {
  explicit ResourceRegistration(const char* name) {
    ResourceTypeInfo info;
    info.name = name;
    info.type = typeid(T);
    info.isInstance = [](const Resource& r) { return dynamic_cast<const T*>(&r) != nullptr; };
    if constexpr (requires(ResourceBuilder<T>& b) { T::describe(b); }) {
      ResourceBuilder<T> builder(info);
      T::describe(builder);
      if constexpr (std::is_default_constructible_v<T>) {
        info.create = [labels = builder.takeLabels()]() -> std::shared_ptr<Resource> {
          auto entry = std::make_shared<T>();
          for (auto& label : labels) label(*entry);
          return entry;
        };
      }
    }
    TypeRegistry::instance().addResourceType(std::move(info));
  }
};

#define STOPLINE_REGISTER_SCRIPT(Type) \
  static const ::stopline::engine::TypeRegistration<Type> registration_##Type{#Type, true};
#define STOPLINE_REGISTER_COMPONENT(Type) \
  static const ::stopline::engine::TypeRegistration<Type> registration_##Type{#Type, false};
#define STOPLINE_REGISTER_RESOURCE(Type) \
  static const ::stopline::engine::ResourceRegistration<Type> resource_registration_##Type{#Type};

}  // namespace stopline::engine
