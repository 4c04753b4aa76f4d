#pragma once
// Meshes from glTF 2.0 model files (assets/models/*.glb), named by a mesh renderer as
// "models/<file>.glb#<MeshName>" (the path relative to the assets folder). Each primitive of the
// mesh is one part, drawn with the renderer's material of the same slot. The files are made by
// the generator scripts in tools/models/ and read here, once each per run.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace stopline::scene {

struct ModelVertex {
  engine::Vec3 position;
  engine::Vec3 normal;
  float u = 0, v = 0;
};

struct ModelPart {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// One mesh of a model file: every primitive's vertices in one list, its triangles as indices,
// one part per primitive in the file's order; the bounds of its positions.
struct ModelMesh {
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<ModelPart> parts;
  engine::Vec3 min{0, 0, 0}, max{0, 0, 0};
};

// A model that cannot be read: the file and what is wrong with it.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when a mesh name refers to a model file rather than a built-in shape.
bool isModelReference(std::string_view mesh);

// The mesh a reference names, read from `assetsDir` (cached: each file is read once). Throws
// ModelError for a malformed reference, a missing or unreadable file, an unknown mesh name, or
// a mesh the game cannot draw (not triangles, no positions, indices out of range).
const ModelMesh& modelMesh(std::string_view reference, const std::filesystem::path& assetsDir);

// Reads one mesh of a file without the cache (for tools and tests).
ModelMesh readModelMesh(const std::filesystem::path& file, std::string_view meshName);

// The names of a file's meshes, in file order.
std::vector<std::string> modelMeshNames(const std::filesystem::path& file);

}  // namespace stopline::scene
