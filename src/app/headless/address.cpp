/*
 * Reads textual addresses into typed steps and follows those steps through the live scene.
 * parseAddress and parsePathAddress settle the root, then readSteps walks the rest of the text
 * while tracking what it names so far, so that a wrong field or type is refused before anything
 * runs. resolve makes the same walk over real objects: firstLive or a path lookup gives the
 * starting point, and fromValue turns each field value into the next position. The describe
 * functions put the outcome into words.
 */
#include "app/headless/address.h"

#include <array>
#include <cctype>

#include <fmt/format.h>

#include "app/headless/reference.h"
#include "core/global_script.h"
#include "platform/engine/render.h"

namespace stopline::app {

using engine::Component;
using engine::FieldInfo;
using engine::FieldKind;
using engine::Object;
using engine::TypeInfo;
using engine::TypeRegistry;
using engine::Value;

namespace {

// Points at the static itself, so a read through the table gives the current value, not a copy
// from when the table was built.
struct GlobalInt {
  const char* name;
  std::int32_t* value;
};

// The one table behind the name check, the value lookup and the list of names in the error
// message. An int becomes addressable by being added here, with the array size raised to match.
const std::array<GlobalInt, 6>& globalInts() {
  static const std::array<GlobalInt, 6> ints{{
      {"Bus_Parking_Level_Index", &GlobalScript::Bus_Parking_Level_Index},
      {"Taxi_Parking_Level_Index", &GlobalScript::Taxi_Parking_Level_Index},
      {"Bus_Simulation_Level_Index", &GlobalScript::Bus_Simulation_Level_Index},
      {"Taxi_Simulation_Level_Index", &GlobalScript::Taxi_Simulation_Level_Index},
      {"Selected_Bus", &GlobalScript::Selected_Bus},
      {"Selected_Taxi", &GlobalScript::Selected_Taxi},
  }};
  return ints;
}

// "enabled": the switch every component has, addressable like a field.
const FieldInfo& enabledField() {
  // Static because Address::field and Resolved::field keep plain pointers to it. It carries no
  // getter, so resolve has to read enabled() from the component itself instead of going through
  // the description.
  static const FieldInfo f = [] {
    FieldInfo info;
    info.name = "enabled";
    info.kind = FieldKind::Bool;
    return info;
  }();
  return f;
}

// A material's colour, addressable like a field.
const FieldInfo& materialColourField() {
  // Static for the same reason as enabledField, and also without a getter: resolve takes the
  // colour straight from the material.
  static const FieldInfo f = [] {
    FieldInfo info;
    info.name = "color";
    info.kind = FieldKind::Colour;
    return info;
  }();
  return f;
}

// The cast matters: the character functions are undefined for a negative char, which a non-ASCII
// byte can be.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// An empty text is not a number, so "[]" is refused, and a sign is not a digit, so "[-1]" is
// refused too.
bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Expects digits already checked by allDigits. The limit of nine digits makes 999999999 the
// largest index, which fits a 32-bit int and keeps stoll from throwing its own out-of-range error.
// text serves only the message.
long long toIndex(std::string_view digits, std::string_view text) {
  if (digits.size() > 9) throw AddressError(fmt::format("{}: index {} is too large", text, digits));
  return std::stoll(std::string(digits));
}

// What the address names so far, while it is read.
struct Static {
  Address::Names names = Address::Names::Unknown;
  const TypeInfo* type = nullptr;  // Component: its type, when known
  const FieldInfo* field = nullptr;
  // type_index has no default constructor, so void stands for no resource type.
  std::type_index resourceType = typeid(void);
};

// Translates a field's declared kind into what the next step may do with it. A component reference
// whose type is not registered gets a null type, and readSteps then leaves the steps after it to
// be checked by resolve.
Static fromField(const FieldInfo& f) {
  Static s;
  switch (f.kind) {
    case FieldKind::ObjectRef: s.names = Address::Names::Object; break;
    case FieldKind::ComponentRef:
      s.names = Address::Names::Component;
      s.type = TypeRegistry::instance().find(f.refType);
      break;
    case FieldKind::Resource:
      s.names = Address::Names::Resource;
      s.resourceType = f.resourceType;
      break;
    case FieldKind::Array:
      s.names = Address::Names::List;
      // The list keeps its own description because an index step needs its element to learn what
      // the elements are.
      s.field = &f;
      break;
    default:
      s.names = Address::Names::Value;
      s.field = &f;
      break;
  }
  return s;
}

std::string_view namesWord(Address::Names n) {
  switch (n) {
    case Address::Names::Object: return "an object";
    case Address::Names::Component: return "a component";
    case Address::Names::Value: return "a value";
    case Address::Names::List: return "a list";
    case Address::Names::Resource: return "a resource";
    case Address::Names::GlobalInt: return "a value";
    case Address::Names::Unknown: return "something";
  }
  return "something";
}

// Reads steps from pos, which must stand on a separator, to the end of the text. st is what the
// text before the step names: each branch checks that the step fits it, fills the step and
// replaces st. For "X/4:Text.text", pos starts at 1 and st goes from component to object to a Text
// component to whatever its field text holds. An Unknown st lets every kind of step through. The
// caller sets a.text first, since the messages quote it.
void readSteps(Address& a, std::string_view text, std::size_t pos, Static st) {
  auto fail = [&](const std::string& what) { throw AddressError(fmt::format("address '{}': {}", a.text, what)); };
  while (pos < text.size()) {
    char c = text[pos];
    std::string_view before = text.substr(0, pos);
    AddressStep step;
    if (c == '.') {
      std::size_t start = ++pos;
      while (pos < text.size() && identChar(text[pos])) ++pos;
      if (pos == start) fail(fmt::format("a field name must follow '.' after '{}'", before));
      step.kind = AddressStep::Kind::Field;
      step.name = std::string(text.substr(start, pos - start));
      if (st.names == Address::Names::Component && st.type) {
        const FieldInfo* f = st.type->field(step.name);
        // The type's own fields are looked up first, so a registered field called "enabled" wins
        // over the built-in switch.
        if (!f && step.name == "enabled") f = &enabledField();
        if (!f) fail(fmt::format("{} has no field '{}'", st.type->name, step.name));
        if (f->kind == FieldKind::Event)
          fail(fmt::format("{}.{} is an event: press the button that runs it", st.type->name, step.name));
        st = fromField(*f);
      } else if (st.names == Address::Names::Component || st.names == Address::Names::Unknown) {
        st = Static{};  // the type is known only when it runs
      } else if (st.names == Address::Names::Resource) {
        auto* r = TypeRegistry::instance().findResource(st.resourceType);
        bool material = st.resourceType == typeid(engine::Material);
        if (!material) fail(fmt::format("'{}' is a {}, which has no fields", before, r ? r->name : "resource"));
        if (step.name != "color") fail(fmt::format("a Material has only the field 'color', not '{}'", step.name));
        st = fromField(materialColourField());
      } else if (st.names == Address::Names::Object) {
        fail(fmt::format("'{}' is an object: name one of its components first, as in '{}:Type.{}'", before,
                         before, step.name));
      } else {
        fail(fmt::format("'{}' is {}, which has no field '{}'", before, namesWord(st.names), step.name));
      }
    } else if (c == '[') {
      std::size_t close = text.find(']', pos);
      if (close == std::string_view::npos) fail("'[' without ']'");
      std::string_view digits = text.substr(pos + 1, close - pos - 1);
      if (!allDigits(digits)) fail(fmt::format("'[{}]' is not an index (a whole number from 0)", digits));
      step.kind = AddressStep::Kind::Index;
      step.index = toIndex(digits, a.text);
      pos = close + 1;
      if (st.names == Address::Names::List) {
        // The element's description carries the checking on: an index into a list of object
        // references names an object, which may be followed by '/' or ':' but not by '.'. Without
        // a description the result is Unknown.
        st = st.field && st.field->element ? fromField(*st.field->element) : Static{};
      } else if (st.names == Address::Names::Unknown) {
        st = Static{};
      } else {
        fail(fmt::format("'{}' is {}, not a list", before, namesWord(st.names)));
      }
    } else if (c == '/') {
      std::size_t start = ++pos;
      while (pos < text.size() && text[pos] != '/' && text[pos] != ':' && text[pos] != '[') ++pos;
      // A child name ends only at '/', ':' or '[', so it may hold spaces and dots: "X/Door.001"
      // asks for the child "Door.001", not for a field.
      std::string_view name = text.substr(start, pos - start);
      if (name.empty()) fail(fmt::format("a child index or name must follow '/' after '{}'", before));
      // Digits alone mean a position counted from 0, so "X/4" is the fifth child. A child that is
      // itself called "4" cannot be named by such a step.
      if (allDigits(name)) {
        step.kind = AddressStep::Kind::ChildIndex;
        step.index = toIndex(name, a.text);
      } else {
        step.kind = AddressStep::Kind::ChildName;
        step.name = std::string(name);
      }
      // A component is accepted as well as an object, because it stands for the object that
      // carries it.
      if (st.names != Address::Names::Object && st.names != Address::Names::Component &&
          st.names != Address::Names::Unknown)
        fail(fmt::format("'{}' is {}, which has no children", before, namesWord(st.names)));
      st = Static{};
      st.names = Address::Names::Object;
    } else if (c == ':') {
      std::size_t start = ++pos;
      while (pos < text.size() && identChar(text[pos])) ++pos;
      std::string_view name = text.substr(start, pos - start);
      if (name.empty()) fail(fmt::format("a component type must follow ':' after '{}'", before));
      if (st.names != Address::Names::Object && st.names != Address::Names::Component &&
          st.names != Address::Names::Unknown)
        fail(fmt::format("'{}' is {}, which has no components", before, namesWord(st.names)));
      step.kind = AddressStep::Kind::Component;
      step.name = std::string(name);
      // Material is matched before the registry is asked, as it is a resource and not a component.
      // step.type stays null, and that null is how resolve recognises the step.
      if (name == "Material") {
        st = Static{};
        st.names = Address::Names::Resource;
        st.resourceType = typeid(engine::Material);
      } else {
        step.type = TypeRegistry::instance().find(name);
        if (!step.type) fail(fmt::format("unknown component type '{}'{}", name, knownTypesHint(false)));
        st = Static{};
        st.names = Address::Names::Component;
        st.type = step.type;
      }
    } else {
      fail(fmt::format("unexpected '{}' after '{}'", c, before));
    }
    a.steps.push_back(std::move(step));
  }
  // What the last step left in st is what the whole address names; with no steps it is the
  // starting point passed in.
  a.names = st.names;
  a.field = st.field;
}

// Turns a value just read into a position for the next step. References are followed here, and an
// empty one gives Kind::Empty instead of an error, so that resolve can accept it at the end of an
// address and refuse it in the middle.
Resolved fromValue(Value v, const FieldInfo* f) {
  Resolved r;
  r.field = f;
  if (std::holds_alternative<std::monostate>(v.v)) return r;
  if (auto* o = std::get_if<engine::ObjectRef>(&v.v)) {
    if (Object* obj = o->get()) {
      r.kind = Resolved::Kind::Object;
      r.object = obj;
    }
    return r;
  }
  if (auto* h = std::get_if<engine::ComponentHandle>(&v.v)) {
    if (Component* c = h->get()) {
      r.kind = Resolved::Kind::Component;
      r.component = c;
      // The object is filled in too, so that child and component steps can go on from a component.
      r.object = &c->object();
    }
    return r;
  }
  if (auto* res = std::get_if<std::shared_ptr<engine::Resource>>(&v.v)) {
    if (*res) {
      r.kind = Resolved::Kind::Resource;
      r.resource = *res;
    }
    return r;
  }
  // Everything else, lists included, stays a plain value; its description in r.field lets an index
  // step describe the element and describeValue name an enum.
  r.kind = Resolved::Kind::Value;
  r.value = std::move(v);
  return r;
}

}  // namespace

bool isGlobalScriptField(std::string_view name) {
  for (auto& g : globalInts())
    if (name == g.name) return true;
  return false;
}

// An unknown name gives 0, which looks the same as a stored 0, so ask isGlobalScriptField first.
// parseAddress has done so for every address it returns.
int globalScriptValue(std::string_view name) {
  for (auto& g : globalInts())
    if (name == g.name) return *g.value;
  return 0;
}

// The root is the longest run of letters, digits and underscores at the start, and it may not
// begin with a digit. What follows it goes to readSteps.
Address parseAddress(std::string_view text) {
  Address a;
  a.text = std::string(text);
  std::size_t pos = 0;
  while (pos < text.size() && identChar(text[pos])) ++pos;
  std::string_view root = text.substr(0, pos);
  if (root.empty() || !identStart(root[0]))
    throw AddressError(fmt::format("address '{}': it must start with a script or component type", text));
  // Handled before the registry lookup and without readSteps: all the text after the dot must be
  // one name from the table, so "GlobalScript.Selected_Bus[0]" is refused.
  if (root == "GlobalScript") {
    a.root = Address::Root::GlobalScript;
    if (pos >= text.size() || text[pos] != '.')
      throw AddressError(fmt::format("address '{}': name one of GlobalScript's ints, as in GlobalScript.Selected_Bus", text));
    std::string_view field = text.substr(pos + 1);
    if (!isGlobalScriptField(field)) {
      std::vector<std::string> names;
      for (auto& g : globalInts()) names.emplace_back(g.name);
      throw AddressError(fmt::format("address '{}': GlobalScript has no int '{}' (it has {})", text, field,
                                     fmt::join(names, ", ")));
    }
    AddressStep step;
    step.kind = AddressStep::Kind::Field;
    step.name = std::string(field);
    a.steps.push_back(step);
    a.names = Address::Names::GlobalInt;
    return a;
  }
  a.root = Address::Root::Type;
  a.rootType = TypeRegistry::instance().find(root);
  if (!a.rootType) throw AddressError(
        fmt::format("address '{}': unknown script or component type '{}'{}", text, root, knownTypesHint(false)));
  // The root counts as a component of a known type, so its first field is checked at once, and
  // "UIManager[0]" is refused because a component is not a list.
  Static st;
  st.names = Address::Names::Component;
  st.type = a.rootType;
  readSteps(a, text, pos, st);
  return a;
}

// Splits at the first ':'. "Canvas/Play/:Text.text" becomes the path "Canvas/Play" and the steps
// Text and text. The path part is not cut into steps, so digits in it are not read as child
// indexes here.
Address parsePathAddress(std::string_view path) {
  Address a;
  a.root = Address::Root::Path;
  a.text = "path " + std::string(path);
  std::size_t colon = path.find(':');
  // Without a colon the count is npos, and substr then takes the whole text.
  std::string_view objectPath = path.substr(0, colon);
  while (!objectPath.empty() && objectPath.back() == '/') objectPath.remove_suffix(1);
  if (objectPath.empty() || objectPath.front() == '/')
    throw AddressError(fmt::format("path '{}': it must start with the name of a root object", path));
  if (objectPath.find("//") != std::string_view::npos)
    throw AddressError(fmt::format("path '{}': an empty name between two '/'", path));
  a.path = std::string(objectPath);
  Static st;
  st.names = Address::Names::Object;
  // Holds for a bare path; when steps follow, their result replaces it below.
  a.names = Address::Names::Object;
  if (colon != std::string_view::npos) {
    // The steps after the path read against the path text, so that messages quote it whole.
    Address rest;
    rest.text = a.text;
    readSteps(rest, path, colon, st);
    a.steps = std::move(rest.steps);
    a.names = rest.names;
    a.field = rest.field;
  }
  return a;
}

namespace {
// What firstLive last found for a kind, kept while nothing it depends on has moved: the
// hierarchy's structure version (objects made, destroyed, moved or switched, components added
// or switched) and the roots in their order (a root kept across scenes moves to the front). A
// step that waits for a condition asks every frame, and the walk visits every object.
struct FoundLive {
  const engine::Engine* engine = nullptr;
  const TypeInfo* type = nullptr;
  uint64_t version = 0;
  std::vector<Object*> roots;
  // Null is kept as well, so a type with no live component costs one walk per change and not one
  // per call.
  Component* found = nullptr;
};
// One list per thread, so it needs no lock. It holds one entry for each pair of engine and type
// asked for.
thread_local std::vector<FoundLive> foundLive;
Component* searchFirstLive(const TypeInfo& type, const engine::Engine& engine);
}  // namespace

// Looks for the entry of this engine and type and walks the hierarchy again only if the version or
// the order of the roots differs from what the entry recorded. The first request for a pair adds
// an entry.
Component* firstLive(const TypeInfo& type, const engine::Engine& engine) {
  const uint64_t version = engine::detail::structureVersion();
  std::vector<Object*> roots = engine.roots();
  for (FoundLive& f : foundLive)
    if (f.engine == &engine && f.type == &type) {
      if (f.version != version || f.roots != roots) {
        f.found = searchFirstLive(type, engine);
        f.version = version;
        // Moving is fine here: the comparison is done and the function returns before roots could
        // be used again.
        f.roots = std::move(roots);
      }
      return f.found;
    }
  foundLive.push_back({&engine, &type, version, std::move(roots), searchFirstLive(type, engine)});
  return foundLive.back().found;
}

namespace {
// One walk gathers two candidates: the first component that is active and enabled, and the first
// of any state as a fallback.
Component* searchFirstLive(const TypeInfo& type, const engine::Engine& engine) {
  Component* found = nullptr;
  Component* firstAny = nullptr;
  engine.forEachObject([&](Object& o) {
    // The callback has no way to end the walk, so once a component is found the remaining visits
    // return at once. Without this a later object would overwrite the first match.
    if (found) return;
    for (auto& c : o.components()) {
      if (!type.isInstance(*c)) continue;
      if (c->isActiveAndEnabled()) {
        found = c.get();
        return;
      }
      if (!firstAny) firstAny = c.get();
    }
  });
  return found ? found : firstAny;
}
}  // namespace

// cur is the position reached and so_far its spelling for messages. Each step checks the live kind
// again, since parsing had to let steps after an unknown type through. The pointers in the result
// are borrowed from the scene, while a resource is shared.
Resolved resolve(const Address& a, const engine::Engine& engine) {
  Resolved cur;
  std::string so_far;
  switch (a.root) {
    case Address::Root::GlobalScript: {
      cur.kind = Resolved::Kind::Value;
      // The parser gives this root exactly one step, the int's name, so nothing is left to follow.
      cur.value = Value{globalScriptValue(a.steps.at(0).name)};
      return cur;
    }
    case Address::Root::Type: {
      Component* c = firstLive(*a.rootType, engine);
      if (!c) throw ResolveError(fmt::format("no live {}", a.rootType->name));
      cur.kind = Resolved::Kind::Component;
      cur.component = c;
      cur.object = &c->object();
      so_far = a.rootType->name;
      break;
    }
    case Address::Root::Path: {
      Object* o = engine.findByPath(a.path);
      if (!o) throw ResolveError(fmt::format("no object at path '{}'", a.path));
      cur.kind = Resolved::Kind::Object;
      cur.object = o;
      so_far = a.path;
      break;
    }
  }

  for (const AddressStep& step : a.steps) {
    // Tested before a step and not after it, so an empty reference fails only if the address goes
    // on. If UIManager.Panel is empty, that address resolves to Empty, but UIManager.Panel/0
    // reports "UIManager.Panel is not set".
    if (cur.kind == Resolved::Kind::Empty) throw ResolveError(fmt::format("{} is not set", so_far));
    std::string next = so_far;
    switch (step.kind) {
      case AddressStep::Kind::Field: next += "." + step.name; break;
      case AddressStep::Kind::Index: next += fmt::format("[{}]", step.index); break;
      case AddressStep::Kind::ChildIndex: next += fmt::format("/{}", step.index); break;
      case AddressStep::Kind::ChildName: next += "/" + step.name; break;
      case AddressStep::Kind::Component: next += ":" + step.name; break;
    }

    switch (step.kind) {
      case AddressStep::Kind::Field: {
        if (cur.kind == Resolved::Kind::Resource) {
          // The cast tells a material from other resources, which the parser cannot do when the
          // type before the field was unknown.
          auto* m = dynamic_cast<engine::Material*>(cur.resource.get());
          if (!m || step.name != "color") throw ResolveError(fmt::format("{} has no field '{}'", so_far, step.name));
          cur = fromValue(Value{m->color}, &materialColourField());
          break;
        }
        if (cur.kind != Resolved::Kind::Component)
          throw ResolveError(fmt::format("{} is {}, which has no field '{}'", so_far,
                                         cur.kind == Resolved::Kind::Object ? "an object" : "a value", step.name));
        Component* c = cur.component;
        const TypeInfo* t = c->type();
        // A component may come without type information; it then offers no field but "enabled".
        const FieldInfo* f = t ? t->field(step.name) : nullptr;
        if (!f && step.name == "enabled") {
          cur = fromValue(Value{c->enabled()}, &enabledField());
          break;
        }
        // An event is refused here too, because the parser sees it only when it knows the
        // component's type.
        if (!f || f->kind == FieldKind::Event)
          throw ResolveError(fmt::format("{} ({}) has no field '{}'", so_far, c->typeName(), step.name));
        cur = fromValue(f->get(*c), f);
        break;
      }
      case AddressStep::Kind::Index: {
        auto* list = cur.kind == Resolved::Kind::Value ? std::get_if<engine::ValueList>(&cur.value.v) : nullptr;
        if (!list) throw ResolveError(fmt::format("{} is not a list", so_far));
        // Three elements allow the indexes 0 to 2; index 3 throws. The cast is reached only for an
        // index that is not negative.
        if (step.index < 0 || static_cast<std::size_t>(step.index) >= list->size())
          throw ResolveError(fmt::format("{} has {} elements, so no index {}", so_far, list->size(), step.index));
        const FieldInfo* element = cur.field ? cur.field->element.get() : nullptr;
        // Has to be a copy: list points into cur.value, which the assignment to cur replaces.
        Value v = (*list)[static_cast<std::size_t>(step.index)];
        cur = fromValue(std::move(v), element);
        break;
      }
      case AddressStep::Kind::ChildIndex:
      case AddressStep::Kind::ChildName: {
        Object* o = cur.object;
        if (!o || (cur.kind != Resolved::Kind::Object && cur.kind != Resolved::Kind::Component))
          throw ResolveError(fmt::format("{} is not an object", so_far));
        Object* child = nullptr;
        if (step.kind == AddressStep::Kind::ChildIndex) {
          // The count is checked before child() is called, so an index that is too large becomes a
          // ResolveError with the object's path and count.
          if (static_cast<std::size_t>(step.index) >= o->childCount())
            throw ResolveError(fmt::format("'{}' has {} children, so no child {}", o->path(), o->childCount(), step.index));
          child = &o->child(step.index);
        } else {
          child = o->findChild(step.name);
          if (!child) throw ResolveError(fmt::format("'{}' has no child '{}'", o->path(), step.name));
        }
        // Reset first, so that no component, value or field description from the previous position
        // stays beside the new object.
        cur = Resolved{};
        cur.kind = Resolved::Kind::Object;
        cur.object = child;
        break;
      }
      case AddressStep::Kind::Component: {
        Object* o = cur.object;
        if (!o || (cur.kind != Resolved::Kind::Object && cur.kind != Resolved::Kind::Component))
          throw ResolveError(fmt::format("{} is not an object", so_far));
        if (!step.type) {  // Material: the one of the object's mesh renderer
          auto* mr = o->getComponent<engine::MeshRenderer>();
          if (!mr) throw ResolveError(fmt::format("'{}' has no MeshRenderer, so no material", o->path()));
          auto m = mr->material();
          // Cleared before the material is tested, so a renderer without one leaves Kind::Empty:
          // acceptable at the end of the address, "is not set" if ".color" follows.
          cur = Resolved{};
          if (m) {
            cur.kind = Resolved::Kind::Resource;
            cur.resource = m.shared();
          }
          break;
        }
        Component* found = nullptr;
        // Takes the first match in component order, whether or not it is enabled, unlike
        // firstLive, which prefers an active one.
        for (auto& c : o->components())
          if (step.type->isInstance(*c)) {
            found = c.get();
            break;
          }
        if (!found) throw ResolveError(fmt::format("'{}' has no {}", o->path(), step.type->name));
        cur = Resolved{};
        cur.kind = Resolved::Kind::Component;
        cur.component = found;
        cur.object = o;
        break;
      }
    }
    // Moves on only after the step has succeeded, so an error names the last thing that was
    // reached.
    so_far = std::move(next);
  }
  return cur;
}

// Picks the wording by the type held in the value. The field description is optional and is needed
// only to name enums stored as plain ints, directly or inside a list.
std::string describeValue(const Value& value, const FieldInfo* field) {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "nothing";
        } else if constexpr (std::is_same_v<T, int>) {
          // Without an enum description the bare number is shown.
          if (field && field->kind == FieldKind::Enum && field->enumInfo) return field->enumInfo->nameOf(x);
          return std::to_string(x);
        } else if constexpr (std::is_same_v<T, float>) {
          return fmt::format("{}", x);
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return fmt::format("\"{}\"", x);
        } else if constexpr (std::is_same_v<T, engine::EnumValue>) {
          return x.info ? x.info->nameOf(x.value) : std::to_string(x.value);
        } else if constexpr (std::is_same_v<T, engine::Colour>) {
          return fmt::format("({}, {}, {}, {})", x.r, x.g, x.b, x.a);
        } else if constexpr (std::is_same_v<T, engine::Vec3>) {
          return fmt::format("({}, {}, {})", x.x, x.y, x.z);
        } else if constexpr (std::is_same_v<T, engine::ObjectRef>) {
          Object* o = x.get();
          // A reference that no longer leads to an object reads as "nothing", like one that was
          // never set.
          return o ? fmt::format("'{}'", o->path()) : "nothing";
        } else if constexpr (std::is_same_v<T, engine::ComponentHandle>) {
          Component* c = x.get();
          return c ? fmt::format("{} on '{}'", c->typeName(), c->object().path()) : "nothing";
        } else if constexpr (std::is_same_v<T, std::shared_ptr<engine::Resource>>) {
          return x ? fmt::format("'{}'", x->name) : "nothing";
        } else {
          std::vector<std::string> items;
          const FieldInfo* element = field ? field->element.get() : nullptr;
          // Elements are described by the same function with the element's own description, so
          // nested lists work and an empty list gives "[]".
          for (auto& e : x) items.push_back(describeValue(e, element));
          return fmt::format("[{}]", fmt::join(items, ", "));
        }
      },
      value.v);
}

// Uses the pointer that belongs to the kind without testing it, so a Resolved built elsewhere must
// fill both component and object for Kind::Component, as resolve and fromValue do.
std::string describeResolved(const Resolved& r) {
  switch (r.kind) {
    case Resolved::Kind::Empty: return "nothing";
    case Resolved::Kind::Object: return fmt::format("'{}'", r.object->path());
    case Resolved::Kind::Component: return fmt::format("{} on '{}'", r.component->typeName(), r.object->path());
    case Resolved::Kind::Value: return describeValue(r.value, r.field);
    case Resolved::Kind::Resource: return fmt::format("'{}'", r.resource->name);
  }
  return "nothing";
}

}  // namespace stopline::app
