/*
 * Turns YAML object descriptions into a flat tree of node, component and field plans, and later
 * turns such a tree into live engine objects. Parsing appends nodes and keeps every reference to
 * another object as path text, because its target may not be read yet. Resolving then replaces
 * those paths with node and component indices and runs the checks of the component kinds. Building
 * makes all objects first and sets their fields afterwards, so the indices can become live
 * references. Mistakes in the text are reported with file and line while reading goes on, so one
 * pass can show several of them.
 */
#include "platform/scene/scene_tree.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/scene/yaml_util.h"

namespace stopline::scene {

using engine::Component;
using engine::FieldInfo;
using engine::FieldKind;
using engine::TypeInfo;
using engine::TypeRegistry;
using engine::Value;

// ---- small helpers --------------------------------------------------------------------------

// An empty file (or one of comments only) has no marks: its mistakes are on line 1.
int lineOf(const YAML::Node& node) { return node.Mark().line >= 0 ? node.Mark().line + 1 : 1; }

// Gives text ready to append to an error message, or an empty string when no candidate is near
// enough. Case is ignored while comparing, but the candidate is quoted in its own spelling.
std::string suggestion(std::string_view word, const std::vector<std::string>& candidates) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
  };
  // Edits, counting a swap of two neighbours as one ("titel" is one from "title").
  auto distance = [](const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits that turn the first i letters of a into the first j letters
    // of b; the first row and column stand for inserting or deleting everything.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // The swap of neighbours. For "titel" and "title" the last cell sees l/e against e/l and
        // takes d[3][3] + 1 = 1; without this step the result would be 2, above the limit for a
        // word of five letters.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    return d[a.size()][b.size()];
  };
  const std::string w = lower(word);
  // Longer words may be further off: up to 7 letters allow 1 edit, 8 letters allow 2, 12 allow 3.
  const std::size_t limit = std::max<std::size_t>(1, w.size() / 4);
  std::string best;
  // Starting one above the limit lets the strict comparison below accept distances up to the limit
  // itself. Among equally near candidates the first one in the list stays.
  std::size_t bestDistance = limit + 1;
  for (const auto& c : candidates) {
    std::size_t d = distance(w, lower(c));
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  // A candidate spelled exactly like the word is no help and gives no hint, while one that differs
  // only in case has distance 0 and is still offered, as "Slider" for "slider".
  return best.empty() || best == word ? std::string() : " (did you mean '" + best + "'?)";
}

namespace {

// The three name lists here are built only once a lookup has failed, to feed suggestion().
std::vector<std::string> typeNames() {
  std::vector<std::string> out;
  for (auto* t : TypeRegistry::instance().all()) out.push_back(t->name);
  return out;
}

std::vector<std::string> fieldNames(const TypeInfo& type) {
  std::vector<std::string> out;
  for (auto& f : type.fields) out.push_back(f.name);
  return out;
}

std::vector<std::string> opNames(const TypeInfo& type) {
  std::vector<std::string> out;
  for (auto& o : type.ops) out.push_back(o.name);
  return out;
}

// Whether `concrete` passes `test`, asked of a fresh instance (constructors of components and
// scripts do not touch the engine), and remembered: kinds never change during a run.
bool askInstance(const TypeInfo& concrete, const void* question, const std::function<bool(const Component&)>& test) {
  // Shared by all callers, on whatever thread they parse, hence the mutex. The key pairs the
  // concrete type with the address of the wanted type or of the field, so one map serves both
  // kindIs and fieldTakes.
  static std::mutex mutex;
  static std::map<std::pair<const TypeInfo*, const void*>, bool> answers;
  {
    // The lock is let go before the instance is created and tested. Two threads may then work out
    // the same answer at once, which costs time but stores the same result.
    std::lock_guard lock(mutex);
    if (auto it = answers.find({&concrete, question}); it != answers.end()) return it->second;
  }
  bool answer = false;
  // A type that cannot be created has no instance to ask, so its answer is false, and that is
  // remembered too.
  if (concrete.create) {
    auto instance = concrete.create();
    answer = test(*instance);
  }
  std::lock_guard lock(mutex);
  answers[{&concrete, question}] = answer;
  return answer;
}

// Accepts "A" and "A/B"; refuses "", "/A", "A/" and "A//B". A path that passes therefore splits
// into names that are all non-empty.
bool validPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  return path.find("//") == std::string_view::npos;
}

// The parts are views into `path`, so its text must outlive them. There is always at least one
// part, so callers may read parts[0]; "A/B/C" gives A, B and C.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto slash = path.find('/', start);
    out.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// Joins only the first `count` parts, which lets findPath name the object it had reached when the
// next step failed. `count` must not exceed the number of parts.
std::string joinPath(const std::vector<std::string_view>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

std::string argKindText(engine::ArgKind kind) {
  switch (kind) {
    case engine::ArgKind::Int: return "an int";
    case engine::ArgKind::Float: return "a float";
    case engine::ArgKind::String: return "a string";
    case engine::ArgKind::None: break;
  }
  return "no argument";
}

}  // namespace

// A kind always matches itself, even one without a constructor to make an instance from; otherwise
// the wanted type judges a sample instance of the concrete one.
bool kindIs(const TypeInfo& concrete, const TypeInfo& wanted) {
  if (&concrete == &wanted) return true;
  return askInstance(concrete, &wanted, wanted.isInstance);
}

// A field with no `accepts` test takes every kind.
bool fieldTakes(const FieldInfo& field, const TypeInfo& concrete) {
  if (!field.accepts) return true;
  return askInstance(concrete, &field, field.accepts);
}

// Keeps at most one plan for each field, the last one given. An override in a copy thus replaces
// the template's value whole: a list or a set of event bindings is not merged with the old one.
// The replaced field also moves to the end, and buildTree sets fields in this order.
void ComponentPlan::set(FieldPlan field) {
  std::erase_if(fields, [&](const FieldPlan& f) { return f.field == field.field; });
  fields.push_back(std::move(field));
}

// ---- the parser -----------------------------------------------------------------------------

void TreeParser::error(const YAML::Node& at, std::string message) { diag_.error(file_, lineOf(at), std::move(message)); }
void TreeParser::error(int line, std::string message) { diag_.error(file_, line, std::move(message)); }

namespace {
const std::vector<std::string_view> kObjectKeys = {"name",  "tag",        "active",   "position", "rotation",
                                                   "scale", "components", "children", "copy",     "edit"};
// An edit changes an object that the template already has, so it can neither rename it nor give it
// children.
const std::vector<std::string_view> kEditKeys = {"tag", "active", "position", "rotation", "scale", "components"};
}  // namespace

// Appends the object and everything below it, and returns its index, or -1 when no node was made.
// A parent of -1 makes it a root.
int TreeParser::parseObject(const YAML::Node& node, Tree& tree, int parent) {
  if (!node.IsMap()) {
    error(node, "an object is a map with at least a 'name', got " + describe(node));
    return -1;
  }
  MapReader map(this, node, "an object", kObjectKeys);
  // Leaves before a node is added, since a copy brings its own nodes from the template.
  if (map.has("copy")) return parseCopy(node, tree, parent);
  if (map.has("edit")) error(map.keyNode("edit"), "'edit' belongs to a copy of a template (it needs 'copy')");

  // The node is addressed by index from here on, not by reference: parsing its children grows
  // tree.nodes, which can move the nodes in memory.
  const int index = static_cast<int>(tree.nodes.size());
  tree.nodes.emplace_back();
  tree.nodes[index].file = file_;
  tree.nodes[index].line = lineOf(node);
  tree.nodes[index].parent = parent;
  if (parent >= 0)
    tree.nodes[parent].children.push_back(index);
  else
    tree.roots.push_back(index);

  // The node is kept in spite of the missing name, so that the mistakes in its components and
  // children are reported in the same pass.
  if (!map.has("name")) error(node, "an object needs a 'name'");
  applyObjectKeys(node, tree, index, Keys::Object);

  parseChildren(map, tree, index);
  return index;
}

// Shared by plain objects and copies; for a copy the new objects follow the children the template
// gave its root. A 'children:' key with nothing after it counts as an empty list.
void TreeParser::parseChildren(const MapReader& map, Tree& tree, int index) {
  if (!map.has("children")) return;
  const YAML::Node children = map.value("children");
  if (children.IsSequence()) {
    for (const auto& child : children) parseObject(child, tree, index);
  } else if (!children.IsNull()) {
    error(children, "'children' is a list of objects, got " + describe(children));
  }
}

// Writes only the keys that are present, so in a copy or an edit whatever the map leaves out keeps
// the template's value. `keys` also decides whether components are added as new ones (Object) or
// laid over those already there (Copy, Edit).
void TreeParser::applyObjectKeys(const YAML::Node& node, Tree& tree, int index, Keys keys) {
  const bool merge = keys != Keys::Object;
  // Each caller's map has already gone through a reader that was given the parser and the allowed
  // keys, so this one gets no parser to report to.
  MapReader map(nullptr, node);
  if (keys != Keys::Edit && map.has("name")) {
    const YAML::Node v = map.value("name");
    std::string name;
    // `name` is filled inside the condition, and only for a scalar, so the search for '/' in the
    // next branch works on the text just read.
    if (!v.IsScalar() || (name = v.Scalar()).empty())
      error(map.line("name"), "'name' is a non-empty text, got " + describe(v));
    else if (name.find('/') != std::string::npos)
      error(map.line("name"), "the name '" + name + "' contains '/', which separates the names of a path");
    else
      tree.nodes[index].name = name;
  }
  if (map.has("tag")) {
    const YAML::Node v = map.value("tag");
    if (!v.IsScalar() || v.Scalar().empty())
      error(map.line("tag"), "'tag' is a non-empty text, got " + describe(v));
    else
      tree.nodes[index].tag = v.Scalar();
  }
  if (map.has("active")) {
    const YAML::Node v = map.value("active");
    if (auto b = readBool(v))
      tree.nodes[index].active = *b;
    else
      error(map.line("active"), "'active' is true or false, got " + describe(v));
  }
  // position, rotation and scale are each written [x, y, z]; a rotation in degrees.
  auto vec3Key = [&](const char* key, const char* written, auto store) {
    if (!map.has(key)) return;
    const YAML::Node v = map.value(key);
    if (auto p = readVec3(v))
      store(tree.nodes[index], *p);
    else
      error(map.line(key), fmt::format("'{}' is {}, got {}", key, written, describe(v)));
  };
  vec3Key("position", "[x, y, z]", [](NodePlan& n, engine::Vec3 p) { n.position = p; });
  // The file's angles become a quaternion here, so the plan holds what buildTree assigns to the
  // object.
  vec3Key("rotation", "[x, y, z] in degrees", [](NodePlan& n, engine::Vec3 r) { n.rotation = engine::Quat::fromEuler(r); });
  vec3Key("scale", "[x, y, z]", [](NodePlan& n, engine::Vec3 s) { n.scale = s; });
  if (map.has("components")) {
    const YAML::Node list = map.value("components");
    if (list.IsSequence()) {
      // The result is not needed: parseComponent has reported its mistakes itself, and the
      // remaining entries are still worth checking.
      for (const auto& item : list) parseComponent(item, tree, index, merge);
    } else if (!list.IsNull()) {
      error(map.line("components"), "'components' is a list of '- Kind: {field: value}', got " + describe(list));
    }
  }
}

// The order matters: the template's nodes come first, then the keys of the copy's root, then the
// edits, then the added children. As the edits run before parseChildren, their paths reach only
// objects that came from the template.
int TreeParser::parseCopy(const YAML::Node& node, Tree& tree, int parent) {
  MapReader map(nullptr, node);
  const YAML::Node copy = map.value("copy");
  if (!copy.IsScalar() || copy.Scalar().empty()) {
    error(map.line("copy"), "'copy' names a template, got " + describe(copy));
    return -1;
  }
  std::string whyNot;
  const Tree* source = assets_.templateTree(copy.Scalar(), whyNot);
  if (!source) {
    error(copy, whyNot);
    return -1;
  }
  const int index = appendTree(tree, *source, parent);
  // Only the root is marked as written in this file; the nodes below keep the file they were read
  // from. checkComponents goes by this mark, and so does the file name in buildTree's log line.
  tree.nodes[index].file = file_;
  tree.nodes[index].line = lineOf(node);
  // This may rename the root. The edits below are not disturbed, because findUnder starts from the
  // name the root has at that moment.
  applyObjectKeys(node, tree, index, Keys::Copy);

  if (map.has("edit")) {
    const YAML::Node edits = map.value("edit");
    if (!edits.IsMap()) {
      error(edits, "'edit' maps paths inside the copy to changes, got " + describe(edits));
    } else {
      MapReader editMap(this, edits, "'edit'");
      for (const auto& [key, keyNode, value] : editMap.entries()) {
        // A path that leads nowhere skips only this edit; the others are still applied.
        int target = findUnder(tree, index, key, whyNot);
        if (target < 0) {
          error(keyNode, whyNot);
          continue;
        }
        if (!value.IsMap()) {
          error(value, "an edit is a map of " + fmt::format("{}", fmt::join(kEditKeys, ", ")) + ", got " +
                           describe(value));
          continue;
        }
        MapReader check(this, value, "an edit", kEditKeys);
        applyObjectKeys(value, tree, target, Keys::Edit);
      }
    }
  }
  parseChildren(map, tree, index);
  return index;
}

// Reads one entry of a 'components' list and returns false if anything in it was wrong. With
// `merge` the result depends on how many components of exactly this kind the node has: none adds a
// new one, one is overridden field by field, more is an error.
bool TreeParser::parseComponent(const YAML::Node& item, Tree& tree, int node, bool merge) {
  // Two forms are accepted: '- Kind' alone, and a map with Kind as its single key. A map of two or
  // more keys stays whole as kindNode, gives an empty kind and is refused below.
  const bool single = item.IsMap() && item.size() == 1;
  const YAML::Node kindNode = single ? YAML::Node(item.begin()->first) : item;
  // The default node is null, which parseFields takes as "no fields written".
  const YAML::Node fields = single ? YAML::Node(item.begin()->second) : YAML::Node();
  const std::string kind = kindNode.IsScalar() ? kindNode.Scalar() : std::string();
  if (kind.empty()) {
    error(item, "a component is written '- Kind: {field: value, ...}', got " + describe(item));
    return false;
  }
  const TypeInfo* type = TypeRegistry::instance().find(kind);
  if (!type) {
    error(kindNode, "unknown component or script '" + kind + "'" + suggestion(kind, typeNames()));
    return false;
  }
  if (!type->create) {
    error(kindNode, type->name + " cannot be added from a file (it has no default constructor)");
    return false;
  }
  ComponentPlan plan;
  plan.type = type;
  plan.line = lineOf(kindNode);
  // A component with wrong fields is still added, holding the fields that were right. References
  // and bindings to it can then be resolved without a second, misleading error that the object has
  // no such component.
  bool ok = parseFields(*type, fields, plan);

  auto& components = tree.nodes[node].components;
  if (merge) {
    // Compares the type itself, not kindIs, so a related kind is not overridden. Entries of the
    // same list count as well: a kind the template lacks, written twice in a copy, gives one
    // component, the second entry laid over the first. The pointers hold because `components` does
    // not grow before they are used.
    std::vector<ComponentPlan*> same;
    for (auto& c : components)
      if (c.type == type) same.push_back(&c);
    if (same.size() > 1) {
      error(kindNode, fmt::format("'{}' carries {} {} components; an override needs exactly one",
                                  tree.nodes[node].name, same.size(), type->name));
      return false;
    }
    if (same.size() == 1) {
      for (auto& f : plan.fields) same[0]->set(std::move(f));
      return ok;
    }
  }
  components.push_back(std::move(plan));
  return ok;
}

// Fields are read independently: a wrong one is reported and left out, and the rest are still set
// in the plan. A kind with nothing written keeps the values its constructor gives it.
bool TreeParser::parseFields(const TypeInfo& type, const YAML::Node& fields, ComponentPlan& out) {
  if (fields.IsNull()) return true;
  if (!fields.IsMap()) {
    error(fields, "the fields of " + type.name + " are a map {field: value, ...}, got " + describe(fields));
    return false;
  }
  bool ok = true;
  MapReader map(this, fields, type.name);
  for (const auto& [key, keyNode, value] : map.entries()) {
    const FieldInfo* field = type.field(key);
    if (!field) {
      error(keyNode, type.name + " has no field '" + key + "'" + suggestion(key, fieldNames(type)));
      ok = false;
      continue;
    }
    FieldPlan plan;
    plan.field = field;
    // Set before the value is read, because parseEvent reports an empty value on this line;
    // parseValue gets the same line as its nullLine.
    plan.line = lineOf(keyNode);
    bool fieldOk = field->kind == FieldKind::Event ? parseEvent(type, *field, value, plan)
                                                     : parseValue(*field, type.name + "." + key, value, plan.value, true,
                                                                 lineOf(keyNode));
    if (fieldOk)
      out.set(std::move(plan));
    else
      ok = false;
  }
  return ok;
}

// Fills `out` from one YAML value, or reports why it cannot and returns false. Plain values are
// converted at once, resources are looked up at once, and references to objects or components are
// only stored as paths for resolveValue. Callers whose file cannot name scene objects pass
// allowSceneRefs as false.
bool TreeParser::parseValue(const FieldInfo& field, const std::string& label, const YAML::Node& v, ValuePlan& out,
                            bool allowSceneRefs, int nullLine) {
  const int line = v.IsNull() && nullLine > 0 ? nullLine : lineOf(v);
  // Label and line stay with the plan because resolveValue reports its mistakes after the YAML has
  // been left behind.
  out.label = label;
  out.line = line;
  auto wrong = [&](std::string expected) {
    error(line, label + " expects " + expected + ", got " + describe(v));
    return false;
  };
  switch (field.kind) {
    case FieldKind::Int: {
      auto i = readInt(v);
      if (!i) return wrong("an int");
      out.plain = Value{*i};
      return true;
    }
    case FieldKind::Float: {
      auto f = readFloat(v);
      if (!f) return wrong("a number");
      out.plain = Value{*f};
      return true;
    }
    case FieldKind::Bool: {
      auto b = readBool(v);
      if (!b) return wrong("true or false");
      out.plain = Value{*b};
      return true;
    }
    case FieldKind::String: {
      if (!v.IsScalar()) return wrong("a text (write \"\" for an empty one)");
      out.plain = Value{std::string(v.Scalar())};
      return true;
    }
    case FieldKind::Enum: {
      const auto& info = *field.enumInfo;
      const std::string expected = fmt::format("one of {}", fmt::join(info.names, ", "));
      if (!v.IsScalar()) return wrong(expected);
      // A number is tried before a name and is taken as the value itself. With three names, 0 to 2
      // are accepted and 3 is refused.
      if (auto i = readInt(v)) {
        if (*i < 0 || static_cast<std::size_t>(*i) >= info.names.size()) {
          error(line, fmt::format("{}: {} is not a value of it (expected {}, or 0 to {})", label, *i, expected,
                               info.names.size() - 1));
          return false;
        }
        out.plain = Value{engine::EnumValue{*i, &info}};
        return true;
      }
      auto value = info.valueOf(v.Scalar());
      if (!value) {
        error(line, fmt::format("{}: '{}' is not a value of it (expected {}){}", label, v.Scalar(), expected,
                             suggestion(v.Scalar(), info.names)));
        return false;
      }
      out.plain = Value{engine::EnumValue{*value, &info}};
      return true;
    }
    case FieldKind::Colour: {
      auto c = readColour(v);
      if (!c) return wrong("a colour [r, g, b] or [r, g, b, a], each from 0 to 1");
      out.plain = Value{*c};
      return true;
    }
    case FieldKind::Vec3: {
      auto p = readVec3(v);
      if (!p) return wrong("[x, y, z]");
      out.plain = Value{*p};
      return true;
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: {
      // Set before any return, so that even an empty reference is known as one when valueOf turns
      // it into a value.
      out.kind = field.kind == FieldKind::ObjectRef ? ValuePlan::Kind::Object : ValuePlan::Kind::Component;
      out.refField = &field;
      if (!allowSceneRefs) {
        error(line, label + " refers to a scene object, which a resource file cannot set (leave it out)");
        return false;
      }
      // An empty reference is valid. Its path stays empty, so forEachPending passes it by and
      // nothing is looked up.
      if (v.IsNull()) return true;
      const std::string expected = field.kind == FieldKind::ObjectRef
                                       ? std::string("the path of an object")
                                       : "the path of an object with a " + field.typeDescription();
      if (!v.IsScalar()) return wrong(expected);
      std::string path = v.Scalar();
      if (field.kind == FieldKind::ComponentRef) {
        // An optional ':Kind' picks one component: 'Hud/Score:Text' splits into the path
        // 'Hud/Score' and the kind 'Text'. The last colon counts, so 'A:B:Text' means the object
        // 'A:B'. Object references are not split, and a colon there is part of the name.
        if (auto colon = path.rfind(':'); colon != std::string::npos) {
          std::string kind = path.substr(colon + 1);
          path = path.substr(0, colon);
          const TypeInfo* type = TypeRegistry::instance().find(kind);
          if (!type) {
            error(line, "unknown component or script '" + kind + "' in '" + v.Scalar() + "'" + suggestion(kind, typeNames()));
            return false;
          }
          // Whether the kind suits the field can be told now; whether the object carries such a
          // component has to wait for resolveValue.
          if (!fieldTakes(field, *type)) {
            error(line, label + " expects a " + field.typeDescription() + ", and a " + type->name + " is not one");
            return false;
          }
          out.explicitKind = kind;
        }
      }
      // Tested after the kind is cut off, so ':Text', which leaves no path at all, is refused
      // here.
      if (!validPath(path)) {
        error(line, "'" + path + "' is not a path (names joined by '/')");
        return false;
      }
      // A path that is not empty marks the value as pending until it is resolved.
      out.path = path;
      return true;
    }
    case FieldKind::Resource: {
      out.kind = ValuePlan::Kind::Resource;
      // No resource is a valid value too; `resourceSet` is raised only further down, when one was
      // found.
      if (v.IsNull()) return true;
      const std::string typeName = field.typeDescription();
      if (!v.IsScalar() || v.Scalar().empty()) return wrong("the name of a " + typeName);
      auto resource = assets_.resource(v.Scalar());
      if (!resource) {
        error(line, "unknown resource '" + v.Scalar() + "' for " + label + suggestion(v.Scalar(), assets_.names()));
        return false;
      }
      // A field declared for the base Resource takes any resource. If the wanted type is not in
      // the registry the test is skipped, and a mismatch can show only when buildTree sets the
      // field.
      if (field.resourceType != typeid(engine::Resource)) {
        const auto* wanted = TypeRegistry::instance().findResource(field.resourceType);
        if (wanted && !wanted->isInstance(*resource)) {
          error(line, label + " expects a " + typeName + ", but '" + v.Scalar() + "' is a " + resourceKind(*resource));
          return false;
        }
      }
      // The plan does not own the resource: valueOf has to lock it first. Whoever keeps the tree
      // must keep the asset library alive as well, as ParsedFileScene does.
      out.resource = resource;
      out.resourceSet = true;
      return true;
    }
    case FieldKind::Array: {
      out.kind = ValuePlan::Kind::List;
      if (!v.IsSequence()) return wrong("a list of " + field.element->typeDescription());
      bool ok = true;
      std::size_t i = 0;
      // Elements go through parseValue again, labelled 'Kind.field[0]', 'Kind.field[1]' and so on,
      // so lists of lists and lists of references work too. After a wrong element the rest are
      // still checked, but the result is false and parseFields then drops the whole list.
      for (const auto& item : v) {
        ValuePlan element;
        if (parseValue(*field.element, fmt::format("{}[{}]", label, i++), item, element, allowSceneRefs))
          out.list.push_back(std::move(element));
        else
          ok = false;
      }
      return ok;
    }
    // parseFields hands event fields to parseEvent, so they do not come this way from a component.
    case FieldKind::Event:
      error(line, label + " is an event, which a resource cannot have");
      return false;
  }
  return false;
}

// Reads the bindings of an event field. A wrong target does not stop the check of the call, but a
// wrong call ends that binding, since the argument can be judged only once the operation is known.
// One wrong binding makes the result false, and parseFields then leaves the field out.
bool TreeParser::parseEvent(const TypeInfo& owner, const FieldInfo& field, const YAML::Node& value, FieldPlan& out) {
  const std::string label = owner.name + "." + field.name;
  if (!value.IsSequence()) {
    error(value.IsNull() ? out.line : lineOf(value), label + " expects a list of bindings {target: PATH, call: Kind.Operation, arg: ...}, got " +
                     describe(value));
    return false;
  }
  bool ok = true;
  for (const auto& item : value) {
    if (!item.IsMap()) {
      error(item, "a binding is {target: PATH, call: Kind.Operation, arg: ...}, got " + describe(item));
      ok = false;
      continue;
    }
    MapReader map(this, item, "a binding", {"target", "call", "arg"});
    BindingPlan b;
    b.line = lineOf(item);
    bool bindingOk = true;
    if (!map.has("target")) {
      error(item, "a binding needs a 'target' (the path of the object whose operation it calls)");
      bindingOk = false;
    } else {
      const YAML::Node t = map.value("target");
      if (!t.IsScalar() || !validPath(t.Scalar())) {
        error(t, "'target' is the path of an object, got " + describe(t));
        bindingOk = false;
      } else {
        b.path = t.Scalar();
      }
    }
    if (!map.has("call")) {
      error(item, "a binding needs a 'call' (Kind.Operation)");
      ok = false;
      continue;
    }
    const YAML::Node call = map.value("call");
    const std::string text = call.IsScalar() ? call.Scalar() : std::string();
    const auto dot = text.find('.');
    // Splits at the first dot with text needed on both sides: 'Door.Open' gives Door and Open,
    // while '.Open' and 'Door.' are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
      error(call, "'call' is written Kind.Operation, got " + describe(call));
      ok = false;
      continue;
    }
    const std::string kind = text.substr(0, dot), opName = text.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::instance().find(kind);
    if (!type) {
      error(call, "unknown script or component '" + kind + "' in call '" + text + "'" + suggestion(kind, typeNames()));
      ok = false;
      continue;
    }
    const engine::OpInfo* op = type->op(opName);
    if (!op) {
      error(call, type->name + " has no operation '" + opName + "'" +
                      (type->ops.empty() ? std::string(" (it has none)") : suggestion(opName, opNames(*type))));
      ok = false;
      continue;
    }
    b.type = type;
    b.op = op->name;
    // A slider supplies its own value only to an operation that takes a float. An operation with
    // an int or string argument bound to the same event still needs its 'arg' written.
    const bool passesValue = owner.name == "Slider" && field.name == "onValueChanged" && op->arg == engine::ArgKind::Float;
    const bool hasArg = map.has("arg");
    const YAML::Node arg = hasArg ? map.value("arg") : YAML::Node();
    if (passesValue) {
      if (hasArg) {
        error(arg, label + " passes the slider's value to " + text + ", so the binding takes no 'arg'");
        bindingOk = false;
      }
    } else if (op->arg == engine::ArgKind::None) {
      if (hasArg) {
        error(arg, text + " takes no argument, got 'arg' " + describe(arg));
        bindingOk = false;
      }
    } else if (!hasArg) {
      error(item, text + " takes " + argKindText(op->arg) + " argument: the binding needs 'arg'");
      bindingOk = false;
    } else {
      std::optional<Value> a;
      if (op->arg == engine::ArgKind::Int) {
        if (auto i = readInt(arg)) a = Value{*i};
      } else if (op->arg == engine::ArgKind::Float) {
        if (auto f = readFloat(arg)) a = Value{*f};
      } else if (arg.IsScalar()) {
        a = Value{std::string(arg.Scalar())};
      }
      if (!a) {
        error(arg, text + " takes " + argKindText(op->arg) + ", got 'arg' " + describe(arg));
        bindingOk = false;
      } else {
        b.arg = *a;
      }
    }
    if (bindingOk)
      out.bindings.push_back(std::move(b));
    else
      ok = false;
  }
  return ok;
}

// ---- paths ----------------------------------------------------------------------------------

int TreeParser::findPath(const Tree& tree, const std::vector<int>& roots, std::string_view path,
                         std::string& whyNot) const {
  auto parts = splitPath(path);
  // All objects of the wanted name are collected instead of stopping at the first, so that a path
  // that could mean two objects is an error and not a silent choice. Siblings may share a name as
  // long as no path leads through it.
  std::vector<int> matches;
  for (int r : roots)
    if (tree.nodes[r].name == parts[0]) matches.push_back(r);
  if (matches.empty()) {
    std::vector<std::string> names;
    for (int r : roots) names.push_back(tree.nodes[r].name);
    // While a template is resolved, the name of its root says more than a spelling hint, so it
    // takes the hint's place.
    whyNot = fmt::format("no object at path '{}': there is no root object '{}'{}", path, parts[0],
                         templateScope_.empty() ? suggestion(parts[0], names)
                                                : " (the root is '" + templateScope_ + "')");
    return -1;
  }
  if (matches.size() > 1) {
    whyNot = fmt::format("path '{}' is ambiguous: there are {} root objects named '{}'", path, matches.size(), parts[0]);
    return -1;
  }
  int at = matches[0];
  // Goes down one name at a time from the matched root. For 'A/B/C' with no C, i is 2 and the
  // message names 'A/B' as the object without that child.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    matches.clear();
    std::vector<std::string> names;
    for (int c : tree.nodes[at].children) {
      names.push_back(tree.nodes[c].name);
      if (tree.nodes[c].name == parts[i]) matches.push_back(c);
    }
    if (matches.empty()) {
      whyNot = fmt::format("no object at path '{}': '{}' has no child '{}'{}", path, joinPath(parts, i), parts[i],
                           suggestion(parts[i], names));
      return -1;
    }
    if (matches.size() > 1) {
      whyNot = fmt::format("path '{}' is ambiguous: '{}' has {} children named '{}'", path, joinPath(parts, i),
                           matches.size(), parts[i]);
      return -1;
    }
    at = matches[0];
  }
  return at;
}

// Finds an object below `from` by a path that leaves out the name of `from` itself. The path is
// checked here because the keys of 'edit' come straight from the file, unlike reference paths,
// which were checked when parsed.
int TreeParser::findUnder(const Tree& tree, int from, std::string_view relativePath, std::string& whyNot) const {
  if (!validPath(relativePath)) {
    whyNot = "'" + std::string(relativePath) + "' is not a path (names joined by '/')";
    return -1;
  }
  // Paths inside a copy start below its root: make it the only root of a lookup.
  std::string full = tree.nodes[from].name + "/" + std::string(relativePath);
  // With a copy named 'Gate' and the path 'Door/Lock' this looks up 'Gate/Door/Lock' among the
  // single root `from`, so another object called 'Gate' elsewhere cannot make it ambiguous.
  int found = findPath(tree, {from}, full, whyNot);
  if (found < 0) whyNot += " (in the copy '" + tree.nodes[from].name + "')";
  return found;
}

// Visits the references and binding targets that still hold a path, including those inside lists.
// Plans from a tree that was resolved before being copied in hold indices only and are passed by.
// The callbacks must not add nodes, components or fields, since those vectors are being walked.
void TreeParser::forEachPending(Tree& tree, const std::function<void(ValuePlan&)>& onValue,
                                const std::function<void(BindingPlan&)>& onBinding) {
  std::function<void(ValuePlan&)> visit = [&](ValuePlan& v) {
    if (v.kind == ValuePlan::Kind::List) {
      for (auto& e : v.list) visit(e);
    } else if (!v.path.empty()) {
      onValue(v);
    }
  };
  for (auto& node : tree.nodes)
    for (auto& c : node.components)
      for (auto& f : c.fields) {
        visit(f.value);
        for (auto& b : f.bindings)
          if (!b.path.empty()) onBinding(b);
      }
}

// Turns the path of one value into a node index and, for a component reference, the position of
// the component on that node. A failure is reported and the indices are left as they were.
void TreeParser::resolveValue(Tree& tree, const std::vector<int>& scopeRoots, ValuePlan& v) {
  std::string whyNot;
  std::string path = std::move(v.path);
  // A string that was moved from need not be empty, and an empty path is what marks the value as
  // no longer pending.
  v.path.clear();
  int node = findPath(tree, scopeRoots, path, whyNot);
  if (node < 0) {
    error(v.line, v.label + ": " + whyNot);
    return;
  }
  if (v.kind == ValuePlan::Kind::Object) {
    v.node = node;
    return;
  }
  // parseValue has already found this kind in the registry, so a null pointer here means that no
  // kind was written.
  const TypeInfo* explicitType = v.explicitKind.empty() ? nullptr : TypeRegistry::instance().find(v.explicitKind);
  std::vector<int> candidates;
  const auto& components = tree.nodes[node].components;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const TypeInfo& t = *components[i].type;
    // With a kind written, components of that kind or a member of its family count; without one,
    // whatever the field accepts does.
    if (explicitType ? kindIs(t, *explicitType) : fieldTakes(*v.refField, t)) candidates.push_back(static_cast<int>(i));
  }
  const std::string wanted = explicitType ? explicitType->name : v.refField->typeDescription();
  if (candidates.empty()) {
    error(v.line, v.label + ": '" + path + "' has no " + wanted);
    return;
  }
  if (candidates.size() > 1) {
    if (explicitType)
      error(v.line, fmt::format("{}: '{}' has {} {} components; a reference needs exactly one", v.label, path,
                                candidates.size(), wanted));
    else
      error(v.line, fmt::format("{}: '{}' has {} components that are a {}; write '{}:Kind' to pick one", v.label,
                                path, candidates.size(), wanted, path));
    return;
  }
  v.node = node;
  // This is a position in the node's component list. buildTree adds components in the same order,
  // so the list must not be reordered or have entries removed after resolving.
  v.component = candidates[0];
}

// To be called once the whole tree is parsed, because a reference may name an object written
// later. Paths start at scopeRoots; a template name that is not empty changes only the wording of
// the errors. The component checks come last and see the finished tree.
void TreeParser::resolve(Tree& tree, const std::vector<int>& scopeRoots, const std::string& templateName) {
  templateScope_ = templateName;
  forEachPending(
      tree, [&](ValuePlan& v) { resolveValue(tree, scopeRoots, v); },
      [&](BindingPlan& b) {
        std::string whyNot;
        std::string path = std::move(b.path);
        // Cleared for the same reason as in resolveValue: the binding is then no longer pending,
        // whether or not its target is found.
        b.path.clear();
        const std::string call = b.type->name + "." + b.op;
        int node = findPath(tree, scopeRoots, path, whyNot);
        if (node < 0) {
          error(b.line, "binding " + call + ": " + whyNot);
          return;
        }
        std::vector<int> candidates;
        const auto& components = tree.nodes[node].components;
        for (std::size_t i = 0; i < components.size(); ++i)
          if (kindIs(*components[i].type, *b.type)) candidates.push_back(static_cast<int>(i));
        if (candidates.size() != 1) {
          error(b.line, candidates.empty()
                            ? fmt::format("binding {}: '{}' has no {}", call, path, b.type->name)
                            : fmt::format("binding {}: '{}' has {} {} components; a binding needs exactly one", call,
                                          path, candidates.size(), b.type->name));
          return;
        }
        // A button calls the operation by name on the component it finds, so a member of a
        // family must declare the operation itself.
        const TypeInfo& concrete = *components[candidates[0]].type;
        if (!concrete.op(b.op)) {
          error(b.line, fmt::format("binding {}: the {} on '{}' does not declare the operation '{}' itself", call,
                                    concrete.name, path, b.op));
          return;
        }
        b.node = node;
        b.component = candidates[0];
      });
  templateScope_.clear();
  checkComponents(tree);
}

namespace {

// A component as written in the tree, for its kind's check.
class WrittenPlan : public engine::WrittenComponent {
 public:
  // Holds references to the tree and the plan, so it may be used only while both exist;
  // checkComponents makes one for the length of a single check.
  WrittenPlan(const Tree& tree, int node, const ComponentPlan& plan) : tree_(tree), node_(node), plan_(plan) {}
  bool wrote(std::string_view field) const override { return find(field) != nullptr; }
  // A field that was not written, or is not a list, counts as 0 entries; wrote() tells these cases
  // apart from a list written empty.
  std::size_t entries(std::string_view field) const override {
    const FieldPlan* f = find(field);
    return f && f->value.kind == ValuePlan::Kind::List ? f->value.list.size() : 0;
  }
  // Gives nothing both for a field that was not written and for one whose value is not a vector.
  std::optional<engine::Vec3> vector(std::string_view field) const override {
    const FieldPlan* f = find(field);
    if (const auto* v = f ? std::get_if<engine::Vec3>(&f->value.plain.v) : nullptr) return *v;
    return std::nullopt;
  }
  std::size_t childCount() const override { return tree_.nodes[static_cast<std::size_t>(node_)].children.size(); }
  bool objectHas(std::string_view type) const override { return has(node_, type); }
  bool subtreeHas(std::string_view type) const override {
    // An explicit stack in place of recursion. The object itself is looked at first, so subtreeHas
    // is also true when only the object has the type.
    std::vector<int> stack{node_};
    while (!stack.empty()) {
      int at = stack.back();
      stack.pop_back();
      if (has(at, type)) return true;
      for (int child : tree_.nodes[static_cast<std::size_t>(at)].children) stack.push_back(child);
    }
    return false;
  }

 private:
  const FieldPlan* find(std::string_view field) const {
    for (const auto& f : plan_.fields)
      if (f.field && f.field->name == field) return &f;
    return nullptr;
  }
  bool has(int node, std::string_view type) const {
    const TypeInfo* wanted = TypeRegistry::instance().find(type);
    // A type name that the registry does not know counts as absent.
    if (!wanted) return false;
    for (const auto& c : tree_.nodes[static_cast<std::size_t>(node)].components)
      if (kindIs(*c.type, *wanted)) return true;
    return false;
  }
  const Tree& tree_;
  int node_;
  const ComponentPlan& plan_;
};

}  // namespace

void TreeParser::checkComponents(const Tree& tree) {
  // Only what this file wrote: a template's own components are checked with the template.
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const NodePlan& n = tree.nodes[i];
    if (n.file != file_) continue;
    for (const auto& c : n.components) {
      // Kinds without a check of their own have nothing to say here; the others may return several
      // messages, all reported on the line of the component.
      if (!c.type->check) continue;
      for (auto& message : c.type->check(WrittenPlan(tree, static_cast<int>(i), c))) error(c.line, std::move(message));
    }
  }
}

// ---- copies and building --------------------------------------------------------------------

int appendTree(Tree& into, const Tree& from, int parent) {
  // Indices in `from` count from 0, so each moves up by the number of nodes already here: with 10
  // nodes present, node 2 becomes 12. Negative indices mean "none" and must stay negative.
  const int offset = static_cast<int>(into.nodes.size());
  auto shift = [offset](int i) { return i < 0 ? i : i + offset; };
  std::function<void(ValuePlan&)> shiftValue = [&](ValuePlan& v) {
    // Only the node index moves; the component index counts within its node and stays right.
    v.node = shift(v.node);
    for (auto& e : v.list) shiftValue(e);
  };
  // `from` is copied node by node and left unchanged, so a template can be used again. It must be
  // a different tree from `into`, whose vector grows during the loop, and its node 0 must be its
  // only root, as only that one is linked to the parent below.
  for (const NodePlan& n : from.nodes) {
    NodePlan copy = n;
    copy.parent = n.parent < 0 ? parent : n.parent + offset;
    for (int& c : copy.children) c += offset;
    for (auto& comp : copy.components)
      for (auto& f : comp.fields) {
        shiftValue(f.value);
        for (auto& b : f.bindings) b.node = shift(b.node);
      }
    into.nodes.push_back(std::move(copy));
  }
  if (parent >= 0)
    into.nodes[parent].children.push_back(offset);
  else
    into.roots.push_back(offset);
  return offset;
}

// `objects` and `components` are indexed like the nodes of the tree. A reference to a node that
// was not built, or never resolved, gives an empty Value instead of a bad access.
Value valueOf(const ValuePlan& plan, const std::vector<engine::Object*>& objects,
              const std::vector<std::vector<Component*>>& components) {
  auto built = [&](int node) { return node >= 0 && static_cast<std::size_t>(node) < objects.size() && objects[node]; };
  switch (plan.kind) {
    case ValuePlan::Kind::Plain: return plan.plain;
    case ValuePlan::Kind::Object:
      return built(plan.node) ? Value{engine::ObjectRef(objects[plan.node])} : Value{};
    case ValuePlan::Kind::Component: {
      if (!built(plan.node) || plan.component < 0) return Value{};
      Component* c = components[plan.node][plan.component];
      // The handle names the component by slot and generation, not by pointer.
      return Value{engine::ComponentHandle{c->slotIndex(), c->slotGeneration()}};
    }
    case ValuePlan::Kind::Resource: {
      // The plan holds the resource weakly; if it has been freed since, the field gets an empty
      // value.
      auto r = plan.resource.lock();
      return r ? Value{r} : Value{};
    }
    case ValuePlan::Kind::List: {
      engine::ValueList list;
      for (auto& e : plan.list) list.push_back(valueOf(e, objects, components));
      return Value{std::move(list)};
    }
  }
  return Value{};
}

// Builds the given roots with everything below them in two passes: first all objects and
// components, then the fields. The result has one entry for each node of the tree, null where a
// node lies under none of the roots.
std::vector<engine::Object*> buildTree(const Tree& tree, const std::vector<int>& roots, engine::Engine& engine,
                                       engine::Object* parent) {
  std::vector<engine::Object*> objects(tree.nodes.size(), nullptr);
  std::vector<std::vector<Component*>> components(tree.nodes.size());
  // Lists the nodes in the order they were created, parents first, so the second pass touches only
  // what exists.
  std::vector<int> built;
  std::function<void(int, engine::Object*)> create = [&](int index, engine::Object* under) {
    const NodePlan& n = tree.nodes[index];
    engine::Object& o = engine.createObject(n.name, under);
    o.setTag(n.tag);
    o.localPosition = n.position;
    o.localRotation = n.rotation;
    o.localScale = n.scale;
    if (!n.active) o.setActive(false);  // dormant: no handlers run
    objects[index] = &o;
    built.push_back(index);
    // Plan order is kept, since references and bindings name a component by its position in this
    // list.
    for (const auto& c : n.components) components[index].push_back(&o.addComponent(c.type->create()));
    for (int child : n.children) create(child, &o);
  };
  for (int r : roots) create(r, parent);

  // Every object exists now, so references can be set.
  for (int index : built) {
    const NodePlan& n = tree.nodes[index];
    for (std::size_t i = 0; i < n.components.size(); ++i) {
      Component& target = *components[index][i];
      for (const auto& f : n.components[i].fields) {
        if (f.field->kind == FieldKind::Event) {
          engine::Event* event = f.field->event(target);
          // Bindings that the component's constructor may have made are removed, so the event ends
          // up with exactly what the plan holds.
          event->bindings.clear();
          for (const auto& b : f.bindings) {
            // A binding whose target was not resolved, or lies outside the roots being built, is
            // left out.
            if (b.node < 0 || !objects[b.node]) continue;
            event->bindings.push_back({engine::Ref<Component>(components[b.node][b.component]), b.op, b.arg});
          }
          continue;
        }
        // A field that cannot be set is logged with its place in the file, and the others are
        // still set.
        try {
          f.field->set(target, valueOf(f.value, objects, components));
        } catch (const std::exception& e) {
          // Checked when the file was read; only a type the registry cannot tell apart gets here.
          engine::log::errorf("{}:{}: {}", n.file, f.line, e.what());
        }
      }
    }
  }
  return objects;
}

// Node 0 is the template's root, so building from it covers the whole tree. Only the list of
// pointers is dropped on return; the object itself was made by the engine.
engine::Object& FileTemplate::build(engine::Engine& engine, engine::Object* parent) const {
  return *buildTree(tree, {0}, engine, parent)[0];
}

}  // namespace stopline::scene
