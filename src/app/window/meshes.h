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
#include "platform/scene/gltf_model.h"

namespace stopline::window {

// A model's vertices and parts are the window's own: a model mesh uploads as it is read.
using MeshVertex = scene::ModelVertex;
// A run of indices drawn with one material slot.
using MeshPart = scene::ModelPart;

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

// The same triangles with unshared corners, each lit by its face's normal (flat shading).
MeshData flattened(const MeshData& mesh);

// The corners of the box round a mesh's vertices (both at the origin for an empty mesh).
void meshBounds(const MeshData& mesh, engine::Vec3& lo, engine::Vec3& hi);

// Which of the mesh's triangles belong to closed solids, each wound the same way round seen
// from outside: from outside only their fronts are ever seen, and one seen from behind is
// hidden by a nearer front one. Per triangle: +1 counter-clockwise seen from outside (x, y, z
// taken as a right-handed frame), -1 clockwise, 0 not part of a closed solid (a plane, a sign,
// a band laid on a wall, triangles that disagree on their way round). Triangles sharing an
// edge make one piece; corners at the same place count as one (a flat-shaded mesh's unshared
// corners too). ±2: a piece closed but for its lowest level (a building without a floor),
// whose inside can only be seen through its walls from above that level (`base`, per triangle:
// that level's y).
// `piece`, per triangle: the piece it belongs to, numbered from 0 (a degenerate triangle is a
// piece of its own).
struct SolidTriangles {
  std::vector<int> winding;
  std::vector<float> base;
  std::vector<uint32_t> piece;
  uint32_t pieces = 0;
};
SolidTriangles solidTriangles(const MeshData& mesh);
// +1 or -1 when every triangle of the mesh is of a closed solid wound that way, else 0.
int solidWinding(const MeshData& mesh);

// The mesh for a MeshRenderer's mesh name; false in `known` for a name that is not built in.
MeshData makeBuiltinMesh(std::string_view name, bool* known = nullptr);

// A built-in shape, or a model file's mesh for "models/<file>.glb#<MeshName>" (each glTF
// primitive one part). A model that cannot be read is logged and drawn as a box (`known` false).
MeshData makeMesh(std::string_view name, bool* known = nullptr);

}  // namespace stopline::window
