/*
 * Turns YAML nodes into typed values and map entries, leaving the handling of a bad value to the
 * caller. The read functions report nothing themselves: they return an empty optional, and
 * describe() supplies the wording for a message. Vectors and colours are built on readFloat, so
 * its strictness applies to each of their elements. MapReader does its filtering once, in the
 * constructor, and sends mistakes to the TreeParser; its lookups afterwards see just the accepted
 * entries.
 */
#include "platform/scene/yaml_util.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/registry.h"
#include "platform/scene/scene_tree.h"

namespace stopline::scene {
namespace {
// A plain (unquoted) scalar: only these can be numbers or booleans.
bool plain(const YAML::Node& node) { return node.IsScalar() && node.Tag() != "!"; }
}  // namespace

std::string describe(const YAML::Node& node) {
  // IsDefined comes first because asking an invalid node for its type throws in yaml-cpp.
  if (!node.IsDefined() || node.IsNull()) return "nothing";
  if (node.IsSequence()) return "a list";
  if (node.IsMap()) return "a map";
  return "\"" + node.Scalar() + "\"";
}

std::optional<int> readInt(const YAML::Node& node) {
  if (!plain(node)) return std::nullopt;
  std::string_view s = node.Scalar();
  // from_chars takes a leading '-' but not a '+', so the plus is dropped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be consumed: "12" gives 12, while "12px" and "1.5" stop early and give
  // nothing. A number too large for int sets ec.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

std::optional<float> readFloat(const YAML::Node& node) {
  if (!plain(node)) return std::nullopt;
  std::string_view s = node.Scalar();
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  float value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars also accepts "inf" and "nan", hence the finite check.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> readBool(const YAML::Node& node) {
  if (!plain(node)) return std::nullopt;
  const std::string& s = node.Scalar();
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

std::optional<engine::Vec3> readVec3(const YAML::Node& node) {
  if (!node.IsSequence() || node.size() != 3) return std::nullopt;
  auto x = readFloat(node[0]), y = readFloat(node[1]), z = readFloat(node[2]);
  if (!x || !y || !z) return std::nullopt;
  return engine::Vec3{*x, *y, *z};
}

std::optional<engine::Colour> readColour(const YAML::Node& node) {
  if (!node.IsSequence() || (node.size() != 3 && node.size() != 4)) return std::nullopt;
  // Alpha starts at 1, so [1, 0, 0] reads as opaque red.
  float c[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < node.size(); ++i) {
    auto v = readFloat(node[i]);
    if (!v || *v < 0 || *v > 1) return std::nullopt;
    c[i] = *v;
  }
  return engine::Colour{c[0], c[1], c[2], c[3]};
}

std::string resourceKind(const engine::Resource& resource) {
  auto& registry = engine::TypeRegistry::instance();
  // The exact dynamic type wins; the loop below catches unregistered subclasses of the three base
  // kinds.
  if (auto* exact = registry.findResource(std::type_index(typeid(resource)))) return exact->name;
  for (const char* kind : {"Template", "Material", "Texture"})
    if (auto* info = registry.findResource(kind); info && info->isInstance(resource)) return info->name;
  return "resource";
}

MapReader::MapReader(TreeParser* reporter, const YAML::Node& map, std::string_view context,
                     const std::vector<std::string_view>& allowed) {
  // Anything but a map leaves the reader empty without a report.
  if (!map.IsMap()) return;
  entries_.reserve(map.size());
  const auto end = map.end();
  for (auto it = map.begin(); it != end; ++it) {
    const YAML::Node key = it->first;
    if (!key.IsScalar()) {
      if (reporter) reporter->error(key, "a key is a name, got " + describe(key));
      continue;
    }
    const std::string& name = key.Scalar();
    // Looks among the entries accepted so far. Without a reporter, repeated and unknown keys are
    // still dropped, just silently.
    if (find(name)) {
      if (reporter) reporter->error(key, "'" + name + "' is written twice" + (context.empty() ? "" : " in " + std::string(context)));
      continue;
    }
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      if (reporter)
        reporter->error(key, fmt::format("unknown key '{}' in {}{} (expected {})", name, context,
                                         suggestion(name, std::vector<std::string>(allowed.begin(), allowed.end())),
                                         fmt::join(allowed, ", ")));
      continue;
    }
    entries_.push_back({name, key, it->second});
  }
}

const MapReader::Entry* MapReader::find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.key == key) return &e;
  return nullptr;
}

// A missing key gives a null node, the same as a key written without a value; has() tells them
// apart.
YAML::Node MapReader::value(std::string_view key) const {
  const Entry* e = find(key);
  return e ? e->value : YAML::Node();
}

int MapReader::line(std::string_view key) const {
  const Entry* e = find(key);
  // Lines count from 1, so 0 means the key is absent.
  if (!e) return 0;
  return e->value.IsNull() ? lineOf(e->keyNode) : lineOf(e->value);
}

YAML::Node MapReader::keyNode(std::string_view key) const {
  const Entry* e = find(key);
  return e ? e->keyNode : YAML::Node();
}

}  // namespace stopline::scene
