#pragma once
// Addresses: how a scenario names a scene object, a component or a value.
//
//   UIManager                          the object carrying the first live UIManager
//   UIManager.Field                    a field of it: a reference names its object (or component),
//                                      a value field its value
//   X.Array[2]                         an element of a list field
//   X/4, X/Name                        a child by index or by name (chains allowed)
//   Obj:Type                           the first component of that type on the object
//   Obj:Type.field                     a field of it; "enabled" works on every component
//   Obj:Material.color                 the colour of the material of the object's mesh renderer
//   GlobalScript.Selected_Bus          one of the process-wide ints
//   {path: Canvas/MainMenu/Play}       a path from a root object of the loaded scenes
//
// An address is parsed and checked against the type registry when the scenario is read (a
// syntax error, an unknown type or an unknown field of a known type is an invalid scenario),
// and resolved against the live scene when a step needs it: what it names may be missing then,
// which is a failed step, never a crash.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace stopline::app {

// A mistake in an address, found when the scenario is read.
class AddressError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

struct AddressStep {
  enum class Kind {
    Field,       // .name
    Index,       // [index]
    ChildIndex,  // /index
    ChildName,   // /name
    Component,   // :Type
  };
  Kind kind = Kind::Field;
  std::string name;
  long long index = 0;
  const engine::TypeInfo* type = nullptr;  // Component: the registered type (null: Material)
};

struct Address {
  enum class Root { Type, GlobalScript, Path };
  Root root = Root::Type;
  std::string text;                            // as written, for messages
  const engine::TypeInfo* rootType = nullptr;  // Root::Type
  std::string path;                            // Root::Path: the object path
  std::vector<AddressStep> steps;

  // What the address names, as far as the registry tells before anything runs.
  enum class Names { Unknown, Object, Component, Value, List, Resource, GlobalInt };
  Names names = Names::Unknown;
  const engine::FieldInfo* field = nullptr;  // Value / List: the field description (when known)
};

// "UIManager.Lock_Images[2]/Name:Text.text". Throws AddressError.
Address parseAddress(std::string_view text);
// {path: Canvas/MainMenu/Play}, optionally followed by ":Type.field...".
Address parsePathAddress(std::string_view path);

// What an address names right now.
struct Resolved {
  enum class Kind { Empty, Object, Component, Value, Resource };
  Kind kind = Kind::Empty;
  engine::Object* object = nullptr;        // Object, and the object of a Component; else null
  engine::Component* component = nullptr;  // Component
  engine::Value value;                     // Value
  const engine::FieldInfo* field = nullptr;  // Value: its description (enum names), when known
  std::shared_ptr<engine::Resource> resource;
};

// Resolves the address against the engine's live objects. An empty reference at the end of the
// address resolves to Kind::Empty; anything that cannot be followed (no live script of the root
// type, an empty reference or a missing child on the way, an index past a list) throws
// ResolveError saying what is missing.
class ResolveError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};
Resolved resolve(const Address& address, const engine::Engine& engine);

// The first live component of the type: first in hierarchy order (surviving objects first),
// preferring one that is active and enabled. Null when there is none.
engine::Component* firstLive(const engine::TypeInfo& type, const engine::Engine& engine);

// A value as the log and the messages show it: 5, 0.25, true, "text", Bus, (1, 0, 0, 1),
// 'Canvas/Play', nothing.
std::string describeValue(const engine::Value& value, const engine::FieldInfo* field = nullptr);
std::string describeResolved(const Resolved& resolved);

// The names of GlobalScript's ints and access to them.
bool isGlobalScriptField(std::string_view name);
int globalScriptValue(std::string_view name);

}  // namespace stopline::app
