#pragma once
// The built-in meshes a MeshRenderer names: "box", "cylinder", "sphere", "plane", "wheel".
// Sizes follow the usual primitives of scene editors, so scene data reads naturally:
//   box       1 × 1 × 1, centred
//   cylinder  diameter 1, height 2 along y, centred
//   sphere    diameter 1, centred
//   plane     10 × 10 on the x-z plane, facing +y
//   wheel     diameter 1, width 0.4, its axle along x (a car faces +z): tread and sidewalls
//             in the first mesh part, the hub discs in the second (a second material slot paints the rims)
// An unknown name draws as a box; "models/<file>.glb#<MeshName>" is a model's mesh (makeMesh).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace stopline::window {

struct MeshVertex {
  engine::Vec3 position;
  engine::Vec3 normal;
  float u = 0, v = 0;
};

// A run of indices drawn with one material slot.
struct MeshPart {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  std::vector<MeshPart> parts;
};

MeshData makeBox();
MeshData makeCylinder(int segments = 32);
MeshData makeSphere(int rings = 16, int segments = 32);
MeshData makePlane();
MeshData makeWheel(int segments = 32);

// The mesh for a MeshRenderer's mesh name; false in `known` for a name that is not built in.
MeshData makeBuiltinMesh(std::string_view name, bool* known = nullptr);

// A built-in shape, or a model file's mesh for "models/<file>.glb#<MeshName>" (each glTF
// primitive one part). A model that cannot be read is logged and drawn as a box (`known` false).
MeshData makeMesh(std::string_view name, bool* known = nullptr);

}  // namespace stopline::window
