#pragma once
// Reading YAML strictly: numbers and booleans only as plain scalars, every key known, none
// repeated. Shared by the scene, template, resource and scene-list readers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"

namespace stopline::scene {

class TreeParser;

// How a value reads in a message: "\"abc\"", "a list", "a map", "nothing".
std::string describe(const YAML::Node& node);

std::optional<int> readInt(const YAML::Node& node);
std::optional<float> readFloat(const YAML::Node& node);
std::optional<bool> readBool(const YAML::Node& node);
std::optional<engine::Vec3> readVec3(const YAML::Node& node);
// [r, g, b] or [r, g, b, a], each from 0 to 1.
std::optional<engine::Colour> readColour(const YAML::Node& node);

// The registered kind of a resource, for messages ("Material", "Template").
std::string resourceKind(const engine::Resource& resource);

// The entries of a map in file order. With a reporter, repeated keys are errors (the first
// counts) and, when `allowed` is given, so are keys not in it.
class MapReader {
 public:
  struct Entry {
    std::string key;
    YAML::Node keyNode;
    YAML::Node value;
  };
  MapReader(TreeParser* reporter, const YAML::Node& map, std::string_view context = {},
            const std::vector<std::string_view>& allowed = {});
  bool has(std::string_view key) const { return find(key) != nullptr; }
  YAML::Node value(std::string_view key) const;
  YAML::Node keyNode(std::string_view key) const;
  // The line to blame for the value of `key`: its own, or the key's when it is empty (an
  // empty value's position is the next token's).
  int line(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  const Entry* find(std::string_view key) const;
  std::vector<Entry> entries_;
};

}  // namespace stopline::scene
