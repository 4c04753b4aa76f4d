/*
 * Holds the registry's shared tables and the lookups over them. Each component type is filed under
 * its name, and a second table leads from its C++ type to that name, so a lookup by type takes two
 * steps; resource types are filed the same way. Registration objects fill the tables through one
 * shared instance, and lookups hand out pointers into them. The error-message helpers query the
 * same tables when a message is built, so the order in which types register does not affect them.
 */
#include "platform/engine/registry.h"

#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/engine/physics.h"

namespace stopline::engine {

std::optional<int> EnumInfo::valueOf(std::string_view n) const {
  // The position is the value: with names "A", "B", the text "B" gives 1. Matching is
  // case-sensitive.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == n) return static_cast<int>(i);
  return std::nullopt;
}

std::string EnumInfo::nameOf(int value) const {
  if (value >= 0 && static_cast<std::size_t>(value) < names.size()) return names[static_cast<std::size_t>(value)];
  return std::to_string(value);
}

std::string_view kindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Bool: return "bool";
    case FieldKind::String: return "string";
    case FieldKind::Enum: return "enum";
    case FieldKind::Colour: return "colour";
    case FieldKind::Vec3: return "vector";
    case FieldKind::ObjectRef: return "object";
    case FieldKind::ComponentRef: return "component";
    case FieldKind::Resource: return "resource";
    case FieldKind::Array: return "list";
    case FieldKind::Event: return "event";
  }
  // Reached only by a value outside the enumeration. With no default case above, compilers can
  // warn when a new kind lacks its name.
  return "?";
}

std::string_view argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
  }
  return "?";
}

std::string FieldInfo::typeDescription() const {
  switch (kind) {
    case FieldKind::Enum: return fmt::format("{} ({})", enumInfo->name, fmt::join(enumInfo->names, ", "));
    case FieldKind::ObjectRef: return "object";
    case FieldKind::ComponentRef: return detail::componentTypeName(refType);
    case FieldKind::Resource: return detail::resourceTypeName(resourceType);
    // Recurses through nested lists: a list of references to a registered type Text reads "list of
    // Text".
    case FieldKind::Array: return "list of " + element->typeDescription();
    default: return std::string(kindName(kind));
  }
}

// The pointer leads into the fields vector, so adding a field afterwards can leave it dangling.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

const ResourceField* ResourceTypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.info.name == n) return &f;
  return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
  // Built on first use, so registration objects in other source files can call in during static
  // initialisation, whatever their order.
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::add(TypeInfo info) {
  // Checked before either table changes. Thrown from a namespace-scope registration object, it
  // ends the program at start-up.
  if (byName_.count(info.name)) throw std::logic_error("type registered twice: " + info.name);
  byType_[info.type] = info.name;
  // The key needs its own copy, because info is moved into the map by the same call.
  std::string name = info.name;
  byName_.emplace(std::move(name), std::move(info));
}

void TypeRegistry::addResourceType(ResourceTypeInfo info) {
  resourceByType_[info.type] = info.name;
  std::string name = info.name;
  resources_.emplace(std::move(name), std::move(info));
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  // Map nodes never move, so the pointer stays valid while more types register.
  return it == byName_.end() ? nullptr : &it->second;
}

// Matches the exact type only; isOfType is what accepts derived classes.
const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : find(it->second);
}

const ResourceTypeInfo* TypeRegistry::findResource(std::type_index type) const {
  auto it = resourceByType_.find(type);
  return it == resourceByType_.end() ? nullptr : findResource(it->second);
}

const ResourceTypeInfo* TypeRegistry::findResource(std::string_view name) const {
  auto it = resources_.find(name);
  return it == resources_.end() ? nullptr : &it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [name, info] : byName_) out.push_back(&info);
  return out;
}

void addEnabledField(TypeInfo& info) {
  // makeTypeInfo calls this after describe, so a type that declares its own "enabled" keeps it.
  if (info.field("enabled")) return;
  FieldInfo f;
  f.name = "enabled";
  f.kind = FieldKind::Bool;
  f.get = [](const Component& c) { return Value{c.enabled()}; };
  f.set = [](Component& c, const Value& v) {
    // Strict: an int 1 is refused, not converted.
    const bool* b = std::get_if<bool>(&v.v);
    if (!b) throw std::invalid_argument("enabled expects bool");
    c.setEnabled(*b);
  };
  info.fields.push_back(std::move(f));
}

bool isOfType(const Component& component, std::type_index type) {
  // Every component passes for the base class, which needs no registration of its own. Any other
  // type that is not registered gives false.
  if (type == typeid(Component)) return true;
  const TypeInfo* t = TypeRegistry::instance().find(type);
  return t && t->isInstance(component);
}

namespace detail {

// Must not return: fromValue dereferences the pointer it has just found null right after this
// call.
void wrongValue(const FieldInfo& f, const Value&) {
  throw std::invalid_argument(fmt::format("{} expects {}", f.name, f.typeDescription()));
}

const char* intern(std::string_view text) {
  static std::mutex mutex;
  // Set nodes stay put as the pool grows and nothing is erased, so returned pointers hold. Equal
  // texts share one pointer.
  static std::set<std::string, std::less<>> pool;
  std::lock_guard lock(mutex);
  auto it = pool.find(text);
  if (it == pool.end()) it = pool.emplace(text).first;
  return it->c_str();
}

std::string resourceTypeName(std::type_index type) {
  if (auto* r = TypeRegistry::instance().findResource(type)) return r->name;
  return "resource";
}

std::string componentTypeName(std::type_index type) {
  if (type == typeid(Component)) return "component";
  if (auto* t = TypeRegistry::instance().find(type)) return t->name;
  return "component";
}

}  // namespace detail


}  // namespace stopline::engine
