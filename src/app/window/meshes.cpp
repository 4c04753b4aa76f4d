/*
 * Builds triangle meshes, either in code or copied from a model, and works out which triangles
 * form closed solids. The shape makers open a part, append vertices and indices through small
 * helpers, then close it, so each index run gets one material slot. Lookup by name sits on top and
 * falls back to a box. The analysis takes a finished mesh: solidTriangles welds corners by
 * position, joins triangles into pieces over shared edges and judges each piece by its open edges
 * and signed volume; solidWinding reduces that to one answer for the mesh.
 */
#include "app/window/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "platform/engine/log.h"
#include "platform/scene/gltf_model.h"
#include "platform/scene/scene_loader.h"

namespace stopline::window {
namespace {

using engine::Vec3;
constexpr float kPi = std::numbers::pi_v<float>;

// Returns the new vertex's index, which callers need for the quads and triangles they add
// afterwards.
uint32_t addVertex(MeshData& m, Vec3 p, Vec3 n, float u, float v) {
  m.vertices.push_back({p, n, u, v});
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The corners must go round the rim in order: the quad is cut along the a to c diagonal, so
// swapping two neighbours would fold it. Reversing the order turns both triangles the other way
// round.
void addQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// The count stays 0 until endPart measures what was appended in between, so the calls must pair up
// and parts cannot nest. In a 32-segment wheel the tread and two sidewalls add 3 × 192 indices:
// the first part is {0, 576}, the hub part {576, 192}.
void beginPart(MeshData& m) { m.parts.push_back({static_cast<uint32_t>(m.indices.size()), 0}); }
void endPart(MeshData& m) { m.parts.back().indexCount = static_cast<uint32_t>(m.indices.size()) - m.parts.back().firstIndex; }

// The side of a cylinder around `axis` (0: x, 1: y) from -half to +half along it.
Vec3 onAxis(int axis, float along, float a, float b) {
  return axis == 0 ? Vec3{along, a, b} : Vec3{a, along, b};
}

void addTube(MeshData& m, int axis, float radius, float half, int segments) {
  // Runs to `segments` inclusive: the last column lies on the first but carries u = 1, so a
  // texture does not run backwards across the closing quad.
  for (int i = 0; i <= segments; ++i) {
    const float t = static_cast<float>(i) / segments;
    const float ang = t * 2 * kPi;
    const float c = std::cos(ang), s = std::sin(ang);
    const Vec3 n = onAxis(axis, 0, c, s);
    addVertex(m, onAxis(axis, -half, c * radius, s * radius), n, t, 0);
    addVertex(m, onAxis(axis, half, c * radius, s * radius), n, t, 1);
  }
  // Counted back from the end, so a tube can follow other shapes in the same mesh. Column i holds
  // base + 2i at -half and base + 2i + 1 at +half.
  const uint32_t base = static_cast<uint32_t>(m.vertices.size()) - static_cast<uint32_t>(2 * (segments + 1));
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = base + static_cast<uint32_t>(2 * i);
    addQuad(m, a, a + 2, a + 3, a + 1);
  }
}

void addDisc(MeshData& m, int axis, float radius, float at, float normalSign, int segments) {
  const Vec3 n = onAxis(axis, normalSign, 0, 0);
  // The disc has its own rim vertices even where it meets a tube, because the flat normal differs
  // from the tube's and keeps the edge sharp.
  const uint32_t centre = addVertex(m, onAxis(axis, at, 0, 0), n, 0.5f, 0.5f);
  for (int i = 0; i <= segments; ++i) {
    const float ang = static_cast<float>(i) / segments * 2 * kPi;
    const float c = std::cos(ang), s = std::sin(ang);
    addVertex(m, onAxis(axis, at, c * radius, s * radius), n, 0.5f + c * 0.5f, 0.5f + s * 0.5f);
  }
  // Rim vertex i is centre + 1 + i. The repeated last rim vertex saves wrapping round: with 32
  // segments the final triangle is centre, centre + 32, centre + 33.
  for (int i = 0; i < segments; ++i)
    m.indices.insert(m.indices.end(), {centre, centre + 1 + static_cast<uint32_t>(i), centre + 2 + static_cast<uint32_t>(i)});
}

// A flat ring across the x axis at x = `at` (a wheel's sidewall).
void addRing(MeshData& m, float inner, float outer, float at, float normalSign, int segments) {
  const Vec3 n{normalSign, 0, 0};
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float t = static_cast<float>(i) / segments;
    const float ang = t * 2 * kPi;
    const float c = std::cos(ang), s = std::sin(ang);
    addVertex(m, {at, c * inner, s * inner}, n, t, 0);
    addVertex(m, {at, c * outer, s * outer}, n, t, 1);
  }
  for (int i = 0; i < segments; ++i) {
    // The same column layout as in addTube, with the inner rim on even offsets and the outer on
    // odd ones.
    const uint32_t a = base + static_cast<uint32_t>(2 * i);
    addQuad(m, a, a + 2, a + 3, a + 1);
  }
}

}  // namespace

MeshData makeBox() {
  MeshData m;
  beginPart(m);
  // Each face: its normal and two in-plane axes.
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  // A shared corner could hold only one normal, so each face has four vertices of its own: 24
  // vertices and 36 indices. In each row u × v equals n, so the corners run counter-clockwise seen
  // from outside and solidWinding gives +1. The first face starts at (0.5, -0.5, 0.5).
  for (const auto& f : faces) {
    const Vec3 n = f[0], u = f[1], v = f[2];
    const Vec3 c = n * 0.5f;
    const uint32_t a = addVertex(m, c - u * 0.5f - v * 0.5f, n, 0, 0);
    const uint32_t b = addVertex(m, c + u * 0.5f - v * 0.5f, n, 1, 0);
    const uint32_t d = addVertex(m, c + u * 0.5f + v * 0.5f, n, 1, 1);
    const uint32_t e = addVertex(m, c - u * 0.5f + v * 0.5f, n, 0, 1);
    addQuad(m, a, b, d, e);
  }
  endPart(m);
  return m;
}

MeshData makeCylinder(int segments) {
  MeshData m;
  beginPart(m);
  addTube(m, 1, 0.5f, 1.0f, segments);
  addDisc(m, 1, 0.5f, 1.0f, 1, segments);
  addDisc(m, 1, 0.5f, -1.0f, -1, segments);
  endPart(m);
  return m;
}

MeshData makeSphere(int rings, int segments) {
  MeshData m;
  beginPart(m);
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / rings;
    const float phi = v * kPi;  // from the south pole up
    const float y = -std::cos(phi), ring = std::sin(phi);
    // At a pole the whole row falls on one place, so each quad touching it has one triangle
    // without area; the solid analysis allows for these.
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / segments;
      const float th = u * 2 * kPi;
      const Vec3 n{ring * std::cos(th), y, ring * std::sin(th)};
      addVertex(m, n * 0.5f, n, u, v);
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // Rows start at multiples of `row` because the sphere is alone in its mesh: with 32
      // segments, vertex 5 of row 2 is 2 × 33 + 5 = 71.
      const uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
      addQuad(m, a, a + row, a + row + 1, a + 1);
    }
  endPart(m);
  return m;
}

MeshData makePlane() {
  MeshData m;
  beginPart(m);
  const Vec3 n{0, 1, 0};
  const uint32_t a = addVertex(m, {-5, 0, -5}, n, 0, 0);
  const uint32_t b = addVertex(m, {5, 0, -5}, n, 1, 0);
  const uint32_t c = addVertex(m, {5, 0, 5}, n, 1, 1);
  const uint32_t d = addVertex(m, {-5, 0, 5}, n, 0, 1);
  addQuad(m, a, b, c, d);
  endPart(m);
  return m;
}

MeshData makeWheel(int segments) {
  MeshData m;
  // kHub is both the sidewalls' inner radius and the hub discs' radius, so the two parts meet
  // without a gap.
  constexpr float kRadius = 0.5f, kHalfWidth = 0.2f, kHub = 0.32f;
  beginPart(m);
  addTube(m, 0, kRadius, kHalfWidth, segments);
  addRing(m, kHub, kRadius, kHalfWidth, 1, segments);
  addRing(m, kHub, kRadius, -kHalfWidth, -1, segments);
  endPart(m);
  beginPart(m);
  addDisc(m, 0, kHub, kHalfWidth, 1, segments);
  addDisc(m, 0, kHub, -kHalfWidth, -1, segments);
  endPart(m);
  return m;
}

// Parts keep their number and order, so a part index means the same in the mesh and its flattened
// copy.
MeshData flattened(const MeshData& mesh) {
  MeshData out;
  out.vertices.reserve(mesh.indices.size());
  out.indices.reserve(mesh.indices.size());
  for (const MeshPart& part : mesh.parts) {
    out.parts.push_back({static_cast<uint32_t>(out.indices.size()), 0});
    // The bound drops an incomplete triangle at a part's end.
    for (uint32_t i = part.firstIndex; i + 2 < part.firstIndex + part.indexCount; i += 3) {
      MeshVertex a = mesh.vertices[mesh.indices[i]], b = mesh.vertices[mesh.indices[i + 1]], c = mesh.vertices[mesh.indices[i + 2]];
      Vec3 n = (b.position - a.position).cross(c.position - a.position);
      const float l = n.length();
      // A triangle seen from its front keeps the side its corners' normals face.
      if (l > 0) n = n * (1.0f / l);
      // A triangle without area has no direction of its own and takes its first corner's normal.
      // For makePlane the cross product points to (0, -1, 0); its dot product with the summed
      // normals is -3, so it is turned to (0, 1, 0).
      if (l == 0 || n.dot(a.normal + b.normal + c.normal) < 0) n = l == 0 ? a.normal : n * -1.0f;
      for (MeshVertex* v : {&a, &b, &c}) {
        v->normal = n;
        out.indices.push_back(static_cast<uint32_t>(out.vertices.size()));
        out.vertices.push_back(*v);
      }
    }
    out.parts.back().indexCount = static_cast<uint32_t>(out.indices.size()) - out.parts.back().firstIndex;
  }
  return out;
}

void meshBounds(const MeshData& mesh, Vec3& lo, Vec3& hi) {
  if (mesh.vertices.empty()) {
    lo = hi = {0, 0, 0};
    return;
  }
  // Starting from a real vertex means no artificial extreme can survive into the box.
  lo = hi = mesh.vertices.front().position;
  for (const MeshVertex& v : mesh.vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
}

SolidTriangles solidTriangles(const MeshData& mesh) {
  const std::size_t count = mesh.indices.size() / 3;
  SolidTriangles out{std::vector<int>(count, 0), std::vector<float>(count, 0), std::vector<uint32_t>(count, 0), 0};
  // Corners welded by position (to a tenth of a millimetre), so shared places are one corner.
  std::map<std::array<long long, 3>, uint32_t> places;
  std::vector<uint32_t> place(mesh.vertices.size());
  std::vector<float> placeY;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 p = mesh.vertices[i].position;
    // 0.49998 and 0.50003 both round to 5000 and weld. Rounding has borders, though: 0.50004 and
    // 0.50006 stay apart.
    const std::array<long long, 3> key{std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
    // The number offered is the count before insertion; a known place keeps its old one. placeY
    // grows only with a new place, so both stay in step.
    place[i] = places.emplace(key, static_cast<uint32_t>(places.size())).first->second;
    if (placeY.size() < places.size()) placeY.push_back(p.y);
  }
  auto corner = [&](std::size_t t, int k) { return place[mesh.indices[t * 3 + static_cast<std::size_t>(k)]]; };
  auto degenerate = [&](std::size_t t) { return corner(t, 0) == corner(t, 1) || corner(t, 1) == corner(t, 2) || corner(t, 2) == corner(t, 0); };
  // The pieces: triangles joined by their edges.
  std::vector<std::size_t> piece(count);
  for (std::size_t t = 0; t < count; ++t) piece[t] = t;
  // Union-find: a triangle that points to itself stands for its piece, and each lookup shortens
  // the path it walks.
  auto root = [&](std::size_t t) {
    while (piece[t] != t) t = piece[t] = piece[piece[t]];
    return t;
  };
  std::map<std::pair<uint32_t, uint32_t>, std::size_t> firstOnEdge;
  for (std::size_t t = 0; t < count; ++t) {
    if (degenerate(t)) continue;
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = corner(t, k), b = corner(t, (k + 1) % 3);
      // The key ignores direction, so neighbours meet here whichever way they run, and a third
      // triangle on an edge joins the same piece.
      const auto [it, added] = firstOnEdge.emplace(std::minmax(a, b), t);
      if (!added) piece[root(t)] = root(it->second);
    }
  }
  // Per piece: how often each edge is run along one way less the other (0 for all when it is
  // closed and its triangles agree on their way round), its lowest level, its volume.
  struct Piece {
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    float lo = 1e30f;
    double volume = 0;
  };
  std::map<std::size_t, Piece> pieces;
  auto at = [&](std::size_t t, int k) { return mesh.vertices[mesh.indices[t * 3 + static_cast<std::size_t>(k)]].position; };
  for (std::size_t t = 0; t < count; ++t) {
    if (degenerate(t)) continue;
    // The joining is finished, so roots no longer change and can serve as keys.
    Piece& p = pieces[root(t)];
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = corner(t, k), b = corner(t, (k + 1) % 3);
      // Neighbours that agree run their shared edge in opposite directions and cancel to 0; two
      // that both run it from 3 to 7 leave 2.
      p.edges[std::minmax(a, b)] += a < b ? 1 : -1;
      p.lo = std::min(p.lo, at(t, k).y);
    }
  }
  // Six times the volume, from a point on the piece's lowest level, so a missing floor there
  // adds nothing: positive when the triangles run counter-clockwise seen from outside.
  for (std::size_t t = 0; t < count; ++t) {
    if (degenerate(t)) continue;
    // This needs a second pass because `lo` is final only once all the piece's corners have been
    // seen.
    Piece& p = pieces[root(t)];
    const Vec3 o{0, p.lo, 0};
    p.volume += static_cast<double>((at(t, 0) - o).dot((at(t, 1) - o).cross(at(t, 2) - o)));
  }
  std::map<std::size_t, int> windings;
  for (auto& [id, p] : pieces) {
    // Open along its lowest level only: every open edge lies there (and the piece stands up
    // from it: a flat piece is no solid).
    bool closed = true, openBase = true;
    float hi = p.lo;
    for (const auto& [edge, balance] : p.edges) {
      // Balanced edges count towards the height too, so this comes before the skip.
      hi = std::max({hi, placeY[edge.first], placeY[edge.second]});
      if (balance == 0) continue;
      closed = false;
      if (placeY[edge.first] - p.lo > 1e-3f || placeY[edge.second] - p.lo > 1e-3f) openBase = false;
    }
    // A box 3 high without its floor has open edges only at its base and gives 2; without its lid
    // as well it gives 0. The volume's sign then sets the direction, and a volume near zero
    // cancels the result.
    const int w = closed ? 1 : openBase && hi - p.lo > 0.05f ? 2 : 0;
    windings[id] = p.volume > 1e-9 ? w : p.volume < -1e-9 ? -w : 0;
  }
  std::map<std::size_t, uint32_t> numbers;
  // Degenerate triangles were never joined, so each is its own root and gets its own number.
  for (std::size_t t = 0; t < count; ++t)
    out.piece[t] = numbers.emplace(root(t), static_cast<uint32_t>(numbers.size())).first->second;
  out.pieces = static_cast<uint32_t>(numbers.size());
  for (std::size_t t = 0; t < count; ++t) {
    if (degenerate(t)) continue;
    out.winding[t] = windings[root(t)];
    out.base[t] = pieces[root(t)].lo;
  }
  return out;
}

int solidWinding(const MeshData& mesh) {
  const SolidTriangles solid = solidTriangles(mesh);
  if (solid.winding.empty()) return 0;
  // The first triangle sets the expected direction, so a mesh starting with a ±2 or degenerate
  // triangle gives 0.
  const int w = solid.winding.front();
  if (w != 1 && w != -1) return 0;
  for (std::size_t t = 0; t < solid.winding.size(); ++t) {
    if (solid.winding[t] == w) continue;
    // A triangle with two corners at one place (at a sphere's poles) covers nothing.
    const Vec3 a = mesh.vertices[mesh.indices[t * 3]].position, b = mesh.vertices[mesh.indices[t * 3 + 1]].position,
               c = mesh.vertices[mesh.indices[t * 3 + 2]].position;
    // The cross product's length is twice the area, so only triangles of practically no area may
    // differ.
    if (solid.winding[t] != 0 || (b - a).cross(c - a).length() > 1e-7f) return 0;
  }
  return w;
}

MeshData makeBuiltinMesh(std::string_view name, bool* known) {
  if (known) *known = true;
  if (name == "box" || name == "cube") return makeBox();
  if (name == "cylinder") return makeCylinder();
  if (name == "sphere") return makeSphere();
  if (name == "plane") return makePlane();
  if (name == "wheel") return makeWheel();
  if (known) *known = false;
  return makeBox();
}

MeshData makeMesh(std::string_view name, bool* known) {
  if (!scene::isModelReference(name)) return makeBuiltinMesh(name, known);
  try {
    const scene::ModelMesh& model = scene::modelMesh(name, scene::defaultAssetsDir());
    // Copies the model's arrays, so callers can change the result without touching the model.
    // `known` turns true only after that succeeded.
    MeshData m{model.vertices, model.indices, model.parts};
    if (known) *known = true;
    return m;
  } catch (const scene::ModelError& e) {
    // Drawn as a box, so the scene still shows where the model should be.
    engine::log::errorf("{}", e.what());
    if (known) *known = false;
    return makeBox();
  }
}

}  // namespace stopline::window
