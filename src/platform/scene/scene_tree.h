#pragma once
// The loader's inside: object trees as read from a file (scene or template), checked against
// the type registry and with every path already resolved to a node of the tree, and the step
// that turns such a tree into engine objects on the main thread.
#include <memory>
#include <string>
#include <string_view>
#include <functional>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/scene/scene_error.h"

namespace stopline::scene {

// A field value as read. References name a node (and a component of it) of the same tree;
// resources are held weakly, so that templates naming each other make no ownership cycles
// (the asset library keeps every resource alive).
struct ValuePlan {
  enum class Kind { Plain, Object, Component, Resource, List };
  Kind kind = Kind::Plain;
  engine::Value plain;                   // Plain
  std::weak_ptr<engine::Resource> resource;  // Resource (expired and unset: null)
  bool resourceSet = false;
  // Object, Component: a path still to resolve (empty once resolved or when written null).
  std::string path;
  std::string explicitKind;              // Component: the `PATH:Kind` part
  const engine::FieldInfo* refField = nullptr;  // Component: the field (or element) expecting it
  std::string label;                     // "Kind.field", for messages
  int line = 0;
  int node = -1, component = -1;         // resolved; -1: not set
  std::vector<ValuePlan> list;           // List
};

struct BindingPlan {
  std::string path;  // the target's path, until resolved
  int line = 0;
  const engine::TypeInfo* type = nullptr;
  std::string op;
  engine::Value arg;
  int node = -1, component = -1;
};

struct FieldPlan {
  const engine::FieldInfo* field = nullptr;
  int line = 0;
  ValuePlan value;
  std::vector<BindingPlan> bindings;  // events
};

struct ComponentPlan {
  const engine::TypeInfo* type = nullptr;
  int line = 0;
  std::vector<FieldPlan> fields;
  // Writes or replaces the value of one field.
  void set(FieldPlan field);
};

struct NodePlan {
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  engine::Vec3 position;
  engine::Quat rotation;
  engine::Vec3 scale{1, 1, 1};
  int parent = -1;
  std::vector<int> children;
  std::vector<ComponentPlan> components;
  std::string file;
  int line = 0;
};

struct Tree {
  std::vector<NodePlan> nodes;
  std::vector<int> roots;
};

// Where the parser finds resources and template trees by name.
class AssetLookup {
 public:
  virtual ~AssetLookup() = default;
  virtual std::shared_ptr<engine::Resource> resource(std::string_view name) const = 0;
  // The expanded tree of a template; null when there is none (the message says why).
  virtual const Tree* templateTree(std::string_view name, std::string& whyNot) const = 0;
  // Every resource name, for "did you mean".
  virtual std::vector<std::string> names() const = 0;
};

class MapReader;

// Reads objects of one file into a tree. Mistakes go to `diagnostics`; the parser goes on
// with the rest of the file.
class TreeParser {
 public:
  TreeParser(const AssetLookup& assets, std::string file, Diagnostics& diagnostics)
      : assets_(assets), file_(std::move(file)), diag_(diagnostics) {}

  // Appends the object (and its subtree) under `parent` (-1: a root); its index, -1 when the
  // object could not be read at all.
  int parseObject(const YAML::Node& node, Tree& tree, int parent);
  // Resolves every path written in this file. `scopeRoots`: the nodes paths start from;
  // `templateName`: set when they are a template's (for messages).
  void resolve(Tree& tree, const std::vector<int>& scopeRoots, const std::string& templateName = {});
  // Runs each component kind's own check (TypeInfo::check) on what this file wrote.
  void checkComponents(const Tree& tree);

  // A field value of a registered kind (also used for data assets, `allowSceneRefs` false).
  // `nullLine`: the line to blame when the value is empty (its key's).
  bool parseValue(const engine::FieldInfo& field, const std::string& label, const YAML::Node& value,
                  ValuePlan& out, bool allowSceneRefs, int nullLine = 0);
  void error(const YAML::Node& at, std::string message);
  void error(int line, std::string message);
  const std::string& file() const { return file_; }

 private:
  bool parseComponent(const YAML::Node& item, Tree& tree, int node, bool merge);
  bool parseFields(const engine::TypeInfo& type, const YAML::Node& fields, ComponentPlan& out);
  bool parseEvent(const engine::TypeInfo& owner, const engine::FieldInfo& field, const YAML::Node& value,
                  FieldPlan& out);
  // What a map may change: a new object, the root of a copy (components merge), an edit
  // inside a copy (no name).
  enum class Keys { Object, Copy, Edit };
  void applyObjectKeys(const YAML::Node& node, Tree& tree, int index, Keys keys);
  int parseCopy(const YAML::Node& node, Tree& tree, int parent);
  // The 'children' of an object or a copy, appended under `index`.
  void parseChildren(const MapReader& map, Tree& tree, int index);
  int findUnder(const Tree& tree, int from, std::string_view relativePath, std::string& whyNot) const;
  int findPath(const Tree& tree, const std::vector<int>& roots, std::string_view path, std::string& whyNot) const;
  void resolveValue(Tree& tree, const std::vector<int>& scopeRoots, ValuePlan& v);
  // Every plan written by this parser that still holds a path (copied template content does not).
  void forEachPending(Tree& tree, const std::function<void(ValuePlan&)>& onValue,
                      const std::function<void(BindingPlan&)>& onBinding);

  const AssetLookup& assets_;
  std::string file_;
  Diagnostics& diag_;
  std::string templateScope_;
};

// 1-based line of a node.
int lineOf(const YAML::Node& node);

// Is a component of registered type `concrete` a `wanted` (that type or derived from it)?
bool kindIs(const engine::TypeInfo& concrete, const engine::TypeInfo& wanted);
// Does a component reference field (or array element) take a component of type `concrete`?
bool fieldTakes(const engine::FieldInfo& field, const engine::TypeInfo& concrete);

// The value a resolved plan stands for, with the objects and components made from the tree.
engine::Value valueOf(const ValuePlan& plan, const std::vector<engine::Object*>& objects,
                      const std::vector<std::vector<engine::Component*>>& components);

// Creates the objects of the subtrees at `roots` under `parent` (null: scene roots), with
// their components and field values; nothing enters the world yet. Returns the objects by
// node index (null for nodes outside those subtrees).
std::vector<engine::Object*> buildTree(const Tree& tree, const std::vector<int>& roots, engine::Engine& engine,
                                       engine::Object* parent);

// Appends a copy of a template's tree (root at index 0) under `parent`; the copy's root index.
int appendTree(Tree& into, const Tree& from, int parent);

// A template read from an asset file: a tree whose root (index 0) is the copy.
class FileTemplate : public engine::Template {
 public:
  engine::Object& build(engine::Engine& engine, engine::Object* parent) const override;
  Tree tree;
  bool ready = false;
};

// " (did you mean 'X'?)" when one of `candidates` is close to `word`; empty otherwise.
std::string suggestion(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace stopline::scene
