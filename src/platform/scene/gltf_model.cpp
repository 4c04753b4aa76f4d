/*
 * Turns the triangle meshes of glTF files into flat vertex and index lists the game can draw. The
 * file is parsed into a tinygltf model, the mesh is found in it by name, and convert copies its
 * primitives out through bounds-checked accessor views. modelMesh does this behind one mutex and
 * keeps both parsed files and converted meshes; readModelMesh and modelMeshNames parse the file
 * afresh and keep nothing. Bad input ends in a ModelError, thrown before a mesh reaches the cache.
 */
#include "platform/scene/gltf_model.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

// The glTF reader is compiled here, without its image decoders: the game's models carry no
// images (their colours are the scene's materials).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace stopline::scene {
namespace {

using engine::Vec3;

// Any image a file names is left undecoded.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // True lets the load go on; false would make the reader reject the whole file because of an
  // image.
  return true;
}

std::unique_ptr<tinygltf::Model> readFile(const std::filesystem::path& file) {
  auto model = std::make_unique<tinygltf::Model>();
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(skipImage, nullptr);
  std::string error, warning;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) throw ModelError(fmt::format("{}: no such model file", file.string()));
  // Goes by the extension exactly as written: only '.glb' is read as binary, and other names are
  // parsed as glTF's JSON text.
  const bool binary = file.extension() == ".glb";
  const bool ok = binary ? reader.LoadBinaryFromFile(model.get(), &error, &warning, file.string())
                         : reader.LoadASCIIFromFile(model.get(), &error, &warning, file.string());
  if (!ok) throw ModelError(fmt::format("{}: not a readable glTF file: {}", file.string(), error.empty() ? warning : error));
  return model;
}

// The elements of an accessor as floats (`width` per element) or as indices.
struct View {
  // Points into the model's own buffer, so a View must not outlive the model it was made from.
  const unsigned char* data = nullptr;
  std::size_t count = 0, stride = 0;
  int componentType = 0;
  int components = 0;
};

// Follows the chain from accessor to buffer view to buffer and checks each index on the way, since
// a file may hold a wrong number and tinygltf uses -1 for a missing one. The element getters below
// check nothing themselves and rely on the range proved here.
View viewOf(const tinygltf::Model& m, int accessorIndex, const std::string& where) {
  if (accessorIndex < 0 || accessorIndex >= static_cast<int>(m.accessors.size()))
    throw ModelError(fmt::format("{}: accessor {} does not exist", where, accessorIndex));
  const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(accessorIndex)];
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
    throw ModelError(fmt::format("{}: accessor {} has no buffer view", where, accessorIndex));
  const tinygltf::BufferView& bv = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (bv.buffer < 0 || bv.buffer >= static_cast<int>(m.buffers.size()))
    throw ModelError(fmt::format("{}: buffer view {} has no buffer", where, a.bufferView));
  const tinygltf::Buffer& b = m.buffers[static_cast<std::size_t>(bv.buffer)];
  View v;
  v.componentType = a.componentType;
  v.components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (v.components <= 0 || size <= 0) throw ModelError(fmt::format("{}: accessor {} has an unknown type", where, accessorIndex));
  const std::size_t element = static_cast<std::size_t>(v.components) * static_cast<std::size_t>(size);
  const int declared = a.ByteStride(bv);
  v.stride = declared > 0 ? static_cast<std::size_t>(declared) : element;
  v.count = a.count;
  const std::size_t start = bv.byteOffset + a.byteOffset;
  // The last element needs only its own bytes, not a full stride: 3 positions of 12 bytes with a
  // stride of 16 end at start + 2 * 16 + 12 = start + 44. A count of 0 is handled apart because
  // count - 1 would wrap round.
  const std::size_t end = v.count == 0 ? start : start + (v.count - 1) * v.stride + element;
  if (end > bv.byteOffset + bv.byteLength || end > b.data.size())
    throw ModelError(fmt::format("{}: accessor {} reaches past the end of its buffer", where, accessorIndex));
  v.data = b.data.data() + start;
  return v;
}

// Copied with memcpy since the bytes may not be aligned for a float. The caller must have checked
// that the components are floats, that i is below count and c below components.
float floatAt(const View& v, std::size_t i, int c) {
  float f = 0;
  std::memcpy(&f, v.data + i * v.stride + static_cast<std::size_t>(c) * sizeof(float), sizeof(float));
  return f;
}

uint32_t indexAt(const View& v, std::size_t i) {
  const unsigned char* p = v.data + i * v.stride;
  switch (v.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { uint16_t s; std::memcpy(&s, p, 2); return s; }
    default: { uint32_t s; std::memcpy(&s, p, 4); return s; }
  }
}

Vec3 vec3At(const View& v, std::size_t i) { return {floatAt(v, i, 0), floatAt(v, i, 1), floatAt(v, i, 2)}; }

ModelMesh convert(const tinygltf::Model& m, const tinygltf::Mesh& mesh, const std::string& where) {
  ModelMesh out;
  if (mesh.primitives.empty()) throw ModelError(fmt::format("{}: the mesh has no primitives", where));
  // The bounds start from the first vertex of the whole mesh, not from zero; otherwise a mesh
  // spanning x 5 to 7 would get a min of 0.
  bool first = true;
  for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
    const tinygltf::Primitive& prim = mesh.primitives[p];
    const std::string at = fmt::format("{} primitive {}", where, p);
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
      throw ModelError(fmt::format("{}: only triangles can be drawn (mode {})", at, prim.mode));
    auto attribute = [&](const char* name) {
      auto it = prim.attributes.find(name);
      return it == prim.attributes.end() ? -1 : it->second;
    };
    if (attribute("POSITION") < 0) throw ModelError(fmt::format("{}: no POSITION attribute", at));
    const View pos = viewOf(m, attribute("POSITION"), at);
    if (pos.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || pos.components != 3)
      throw ModelError(fmt::format("{}: POSITION must be three floats", at));
    View nrm, uv;
    const bool hasNormals = attribute("NORMAL") >= 0;
    const bool hasUvs = attribute("TEXCOORD_0") >= 0;
    if (hasNormals) {
      nrm = viewOf(m, attribute("NORMAL"), at);
      // The count must match because the vertex loop reads normals with the position's index.
      if (nrm.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || nrm.components != 3 || nrm.count != pos.count)
        throw ModelError(fmt::format("{}: NORMAL must be three floats per position", at));
    }
    if (hasUvs) {
      uv = viewOf(m, attribute("TEXCOORD_0"), at);
      if (uv.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || uv.components != 2 || uv.count != pos.count)
        throw ModelError(fmt::format("{}: TEXCOORD_0 must be two floats per position", at));
    }
    // Indices in a file count from the start of their own primitive, while all primitives share
    // one vertex list here. If the first has 4 vertices, base is 4 for the second and its index 2
    // becomes 6.
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    for (std::size_t i = 0; i < pos.count; ++i) {
      ModelVertex v;
      v.position = vec3At(pos, i);
      if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z))
        throw ModelError(fmt::format("{}: position {} is not a number", at, i));
      if (hasNormals) v.normal = vec3At(nrm, i);
      if (hasUvs) { v.u = floatAt(uv, i, 0); v.v = floatAt(uv, i, 1); }
      if (first) { out.min = out.max = v.position; first = false; }
      out.min = {std::min(out.min.x, v.position.x), std::min(out.min.y, v.position.y), std::min(out.min.z, v.position.z)};
      out.max = {std::max(out.max.x, v.position.x), std::max(out.max.y, v.position.y), std::max(out.max.z, v.position.z)};
      out.vertices.push_back(v);
    }
    ModelPart part{static_cast<uint32_t>(out.indices.size()), 0};
    if (prim.indices >= 0) {
      const View idx = viewOf(m, prim.indices, at);
      if (idx.components != 1 || (idx.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                  idx.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                  idx.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
        throw ModelError(fmt::format("{}: indices must be unsigned integers", at));
      for (std::size_t i = 0; i < idx.count; ++i) {
        const uint32_t k = indexAt(idx, i);
        // Compared before base is added: afterwards a bad index could land unnoticed on another
        // primitive's vertex.
        if (k >= pos.count) throw ModelError(fmt::format("{}: index {} is {}, past its {} vertices", at, i, k, pos.count));
        out.indices.push_back(base + k);
      }
    } else {
      for (std::size_t i = 0; i < pos.count; ++i) out.indices.push_back(base + static_cast<uint32_t>(i));
    }
    part.indexCount = static_cast<uint32_t>(out.indices.size()) - part.firstIndex;
    if (part.indexCount % 3 != 0) throw ModelError(fmt::format("{}: {} indices do not make whole triangles", at, part.indexCount));
    // Without normals each triangle is lit by its own face (the vertices are shared only
    // when the file shares them, so a missing normal is rebuilt per face).
    if (!hasNormals)
      for (uint32_t i = part.firstIndex; i + 2 < part.firstIndex + part.indexCount; i += 3) {
        // The pointers hold because the vertex list does not grow in this loop. The cross product
        // is left unscaled, so at a shared vertex larger triangles weigh more; corners (0,0,0),
        // (1,0,0), (0,1,0) add (0,0,1).
        ModelVertex* v[3] = {&out.vertices[out.indices[i]], &out.vertices[out.indices[i + 1]], &out.vertices[out.indices[i + 2]]};
        const Vec3 n = (v[1]->position - v[0]->position).cross(v[2]->position - v[0]->position);
        for (ModelVertex* x : v) x->normal = x->normal + n;
      }
    out.parts.push_back(part);
  }
  for (ModelVertex& v : out.vertices) {
    // Scales the summed normals, and those from the file, to length 1. A zero length, as from
    // triangles without area, gets an upward normal instead of a division by zero.
    const float l = v.normal.length();
    v.normal = l > 0 ? v.normal * (1.0f / l) : Vec3{0, 1, 0};
  }
  return out;
}

// With duplicate names the first in file order wins. The result refers into the model, which must
// stay alive while it is used.
const tinygltf::Mesh& findMesh(const tinygltf::Model& m, std::string_view name, const std::filesystem::path& file) {
  for (const tinygltf::Mesh& mesh : m.meshes)
    if (mesh.name == name) return mesh;
  throw ModelError(fmt::format("{}: no mesh named '{}'", file.string(), name));
}

struct Cache {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<tinygltf::Model>, std::less<>> files;
  std::map<std::string, ModelMesh, std::less<>> meshes;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

// Looks at the prefix only; modelMesh checks the rest, so 'models/car' passes here and is rejected
// there for lacking a '#'.
bool isModelReference(std::string_view mesh) { return mesh.starts_with("models/"); }

ModelMesh readModelMesh(const std::filesystem::path& file, std::string_view meshName) {
  auto model = readFile(file);
  return convert(*model, findMesh(*model, meshName, file), fmt::format("{}#{}", file.string(), meshName));
}

std::vector<std::string> modelMeshNames(const std::filesystem::path& file) {
  auto model = readFile(file);
  std::vector<std::string> names;
  for (const tinygltf::Mesh& mesh : model->meshes) names.push_back(mesh.name);
  return names;
}

const ModelMesh& modelMesh(std::string_view reference, const std::filesystem::path& assetsDir) {
  const auto hash = reference.find('#');
  if (!isModelReference(reference) || hash == std::string_view::npos || hash + 1 == reference.size())
    throw ModelError(fmt::format("'{}' is not a model reference: expected models/<file>.glb#<MeshName>", reference));
  const std::filesystem::path file = assetsDir / std::string(reference.substr(0, hash));
  // With assetsDir 'assets', 'models/car.glb#Body' gives the key 'assets/models/car.glb#Body', so
  // the same reference under another assets folder is a separate entry.
  const std::string key = (file.string() + std::string(reference.substr(hash)));
  Cache& c = cache();
  // Held through reading and converting, so two threads asking for the same mesh do the work once;
  // requests for other meshes wait meanwhile.
  std::lock_guard lock(c.mutex);
  if (auto it = c.meshes.find(key); it != c.meshes.end()) return it->second;
  auto f = c.files.find(file.string());
  // A failed read throws before the emplace, so nothing is stored and the next request tries
  // again. A parsed file stays, so its second mesh needs no new parse.
  if (f == c.files.end()) f = c.files.emplace(file.string(), readFile(file)).first;
  const std::string_view name = reference.substr(hash + 1);
  ModelMesh mesh = convert(*f->second, findMesh(*f->second, name, file), fmt::format("{}#{}", file.string(), name));
  // Map entries keep their address when others are added, and none is removed here, so the
  // returned reference holds for the rest of the run.
  return c.meshes.emplace(key, std::move(mesh)).first->second;
}

}  // namespace stopline::scene
