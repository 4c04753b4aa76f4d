#include "app/window/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "app/window/meshes.h"

namespace stopline::window {
namespace {

using engine::Colour;
using engine::Vec3;

constexpr float kGroundY = -0.05f;
const Vec3 kSunDirection{0.35f, 0.85f, 0.40f};  // towards the sun

// The mesh shaders come in three kinds, chosen per material: a plain colour, a texture over
// the mesh's UVs, and a texture tiled over the world's ground plane (road markings). A software
// renderer shades every pixel with the whole program, branches and all, so each kind carries
// only what it draws.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uSun;
uniform vec3 uCamera;
out vec3 vWorld;
out float vLight;
#ifdef UV_TEXTURE
out vec2 vUv;
#endif
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  // Lit per vertex (the shapes are flat-faced): both sides of a face are lit.
  vec3 n = normalize(uNormalMatrix * aNormal);
  if (dot(n, uCamera - world.xyz) < 0.0) n = -n;
  float diffuse = max(dot(n, uSun), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vLight = 0.28 + 0.17 * sky + 0.62 * diffuse;
#ifdef UV_TEXTURE
  vUv = aUv;
#endif
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vWorld;
in float vLight;
#ifdef UV_TEXTURE
in vec2 vUv;
#endif
uniform vec4 uColour;
uniform sampler2D uTexture;
uniform float uWorldTile;
uniform vec3 uCamera;
uniform vec3 uHaze;
uniform float uHazeScale;  // 1 / haze distance², 0 for no haze
out vec4 fragColour;
void main() {
  vec4 base = uColour;
#if defined(UV_TEXTURE)
  base *= texture(uTexture, vUv);
#elif defined(WORLD_TEXTURE)
  // A world-tiled texture (road markings) lies over the material's colour by its alpha.
  vec4 t = texture(uTexture, vWorld.xz / uWorldTile);
  base.rgb = mix(base.rgb, t.rgb, t.a);
#endif
  vec3 toCamera = uCamera - vWorld;
  float haze = 1.0 - exp(-dot(toCamera, toCamera) * uHazeScale);
  fragColour = vec4(mix(base.rgb * vLight, uHaze, haze), base.a);
}
)";

// The sky: a triangle over the screen at the far plane, so the depth test leaves it only the
// pixels nothing else holds. Its view rays are found per corner; a pixel only normalises.
const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
noperspective out vec4 vFar;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vFar = uInverseViewProjection * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
noperspective in vec4 vFar;
uniform vec3 uCamera;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColour;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uCamera);
  fragColour = vec4(mix(uHorizon, uZenith, sqrt(clamp(dir.y, 0.0, 1.0))), 1.0);
}
)";

// The endless ground: a square round the camera, out to the far plane, just below y = 0. It is
// drawn after the scene's opaque meshes at (almost) the far depth, so it only fills what they
// left open, never fights a ground the scene brings itself, and still hides the sky behind it.
const char* kGroundVertex = R"(
uniform mat4 uViewProjection;
uniform vec3 uCamera;
uniform float uGroundY;
uniform float uReach;
out vec3 vWorld;
void main() {
  vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
  vWorld = vec3(uCamera.x + corner.x * uReach, uGroundY, uCamera.z + corner.y * uReach);
  vec4 clip = uViewProjection * vec4(vWorld, 1.0);
  clip.z = clip.w * 0.999999;
  gl_Position = clip;
}
)";

const char* kGroundFragment = R"(
in vec3 vWorld;
uniform vec3 uCamera;
uniform vec3 uHorizon;
uniform vec3 uGrass;
uniform float uHazeScale;
out vec4 fragColour;
void main() {
  vec2 g = vWorld.xz;
  vec2 w = max(fwidth(g), vec2(1e-4));
  // A faint grid: lines every 10 m, and every metre close by.
  vec2 major = abs(fract(g / 10.0 - 0.5) - 0.5) * 10.0 / w;
  vec2 minor = abs(fract(g - 0.5) - 0.5) / w;
  vec3 toCamera = uCamera - vWorld;
  float d2 = dot(toCamera, toCamera);
  float lineMajor = 1.0 - clamp(min(major.x, major.y) / 1.5, 0.0, 1.0);
  float lineMinor = (1.0 - clamp(min(minor.x, minor.y), 0.0, 1.0)) * clamp(1.0 - sqrt(d2) / 60.0, 0.0, 1.0);
  vec2 cell = floor(g / 10.0);
  float patch = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
  vec3 c = uGrass * (0.92 + 0.12 * patch);
  c *= 1.0 - 0.22 * lineMajor - 0.08 * lineMinor;
  fragColour = vec4(mix(c, uHorizon, 1.0 - exp(-d2 * uHazeScale)), 1.0);
}
)";

std::string withVersion(const char* source, const char* defines) {
#ifdef __EMSCRIPTEN__
  // WebGL 2: GLSL ES 3.00. It has no noperspective (the sky is smooth-shaded there) and
  // reserves the word patch, which the ground's shader names a variable.
  return std::string("#version 300 es\nprecision highp float;\n#define noperspective\n#define patch groundPatch\n") +
         defines + source;
#else
  return std::string("#version 330 core\n") + defines + source;
#endif
}

Vec3 normalised(Vec3 v) {
  const float l = v.length();
  return l > 0 ? v * (1.0f / l) : v;
}

Vec3 rgb(const Colour& c) { return {c.r, c.g, c.b}; }
Vec3 mixRgb(Vec3 a, Vec3 b, float t) { return a * (1 - t) + b * t; }

void uniform3(GLuint program, const char* name, Vec3 v) { glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z); }
void uniformMat4(GLuint program, const char* name, const Mat4& m) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.data());
}

// Inverse of a general 4×4 (for the sky's view rays); the identity when singular.
Mat4 inverse(const Mat4& a) {
  const float* m = a.data();
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  Mat4 r;
  if (std::fabs(det) < 1e-20f) return r;
  for (int i = 0; i < 16; ++i) r.m[static_cast<std::size_t>(i)] = inv[i] / det;
  return r;
}

void collectFrom(const engine::Object& o, const Mat4& parent, std::vector<MeshDraw>& out) {
  if (!o.live() || !o.activeSelf() || o.pendingDestroy()) return;
  if (auto* scenery = o.getComponent<engine::StaticScenery>(); scenery && scenery->enabled()) {
    out.push_back({nullptr, Mat4::identity(), scenery});
    return;
  }
  const Mat4 world = parent * Mat4::trs(o.localPosition, o.localRotation, o.localScale);
  for (auto* r : o.getComponents<engine::MeshRenderer>())
    if (r->enabled()) out.push_back({r, world});
  for (const engine::Object* child : o.children()) collectFrom(*child, world, out);
}

}  // namespace

std::vector<engine::Camera*> camerasInDrawOrder(const engine::Engine& engine) {
  std::vector<engine::Camera*> cameras;
  engine.forEachObject([&](engine::Object& o) {
    for (auto* c : o.getComponents<engine::Camera>())
      if (c->isActiveAndEnabled()) cameras.push_back(c);
  });
  std::stable_sort(cameras.begin(), cameras.end(), [](const engine::Camera* a, const engine::Camera* b) {
    const bool aTarget = static_cast<bool>(a->targetTexture), bTarget = static_cast<bool>(b->targetTexture);
    if (aTarget != bTarget) return aTarget;
    return a->depth < b->depth;
  });
  return cameras;
}

Mat4 viewMatrix(const engine::Object& object) {
  // The inverse of the camera's rigid pose, then +z forward turned into OpenGL's -z.
  const engine::Quat r = object.rotation().normalized();
  const Mat4 inverseRotation = Mat4::rotation(r.inverse());
  Mat4 flip = Mat4::scaling({1, 1, -1});
  return flip * inverseRotation * Mat4::translation(object.position() * -1.0f);
}

std::vector<MeshDraw> collectMeshes(const engine::Engine& engine) {
  std::vector<MeshDraw> out;
  for (const engine::Object* root : engine.roots()) collectFrom(*root, Mat4::identity(), out);
  return out;
}

SceneRenderer::SceneRenderer() {
  const char* defines[] = {"", "#define UV_TEXTURE\n", "#define WORLD_TEXTURE\n"};
  const char* names[] = {"mesh", "textured mesh", "world-tiled mesh"};
  for (std::size_t k = 0; k < meshPrograms_.size(); ++k) {
    MeshProgram& p = meshPrograms_[k];
    p.id = buildProgram(names[k], withVersion(kMeshVertex, defines[k]).c_str(), withVersion(kMeshFragment, defines[k]).c_str());
    if (!p.id) continue;
    p.model = glGetUniformLocation(p.id, "uModel");
    p.normal = glGetUniformLocation(p.id, "uNormalMatrix");
    p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
    p.sun = glGetUniformLocation(p.id, "uSun");
    p.camera = glGetUniformLocation(p.id, "uCamera");
    p.colour = glGetUniformLocation(p.id, "uColour");
    p.worldTile = glGetUniformLocation(p.id, "uWorldTile");
    p.haze = glGetUniformLocation(p.id, "uHaze");
    p.hazeScale = glGetUniformLocation(p.id, "uHazeScale");
    p.texture = glGetUniformLocation(p.id, "uTexture");
  }
  skyProgram_ = buildProgram("sky", withVersion(kSkyVertex, "").c_str(), withVersion(kSkyFragment, "").c_str());
  groundProgram_ = buildProgram("ground", withVersion(kGroundVertex, "").c_str(), withVersion(kGroundFragment, "").c_str());
  glGenVertexArrays(1, &emptyVao_);
}

bool SceneRenderer::ready() const {
  for (const MeshProgram& p : meshPrograms_)
    if (!p.id) return false;
  return skyProgram_ && groundProgram_;
}

SceneRenderer::Shading SceneRenderer::shadingOf(const engine::Material* material, GlTextures& textures, GLuint& texture) {
  texture = 0;
  if (material)
    if (const engine::Texture* t = material->mainTexture.get()) texture = textures.textureFor(*t);
  if (!texture) return Shading::Plain;
  return material->worldTile > 0 ? Shading::WorldTexture : Shading::UvTexture;
}

// Walks a static subtree as the per-object drawing would, gathering world-space triangles.
void gatherStatic(const engine::Object& o, const Mat4& parent,
                  std::map<const engine::Material*, std::pair<std::shared_ptr<engine::Material>, MeshData>>& groups,
                  std::map<std::string, MeshData, std::less<>>& shapes) {
  if (!o.live() || !o.activeSelf() || o.pendingDestroy()) return;
  const Mat4 world = parent * Mat4::trs(o.localPosition, o.localRotation, o.localScale);
  const auto normal = world.normalMatrix();
  for (auto* r : o.getComponents<engine::MeshRenderer>()) {
    if (!r->enabled()) continue;
    auto shape = shapes.find(r->mesh);
    if (shape == shapes.end()) shape = shapes.emplace(r->mesh, makeMesh(r->mesh)).first;
    const MeshData& data = shape->second;
    const auto& materials = r->sharedMaterials.items();
    for (std::size_t part = 0; part < data.parts.size(); ++part) {
      std::shared_ptr<engine::Material> material;
      if (!materials.empty()) material = materials[std::min(part, materials.size() - 1)].shared();
      auto& [keep, merged] = groups[material.get()];
      keep = material;
      const MeshPart& p = data.parts[part];
      for (uint32_t i = p.firstIndex; i < p.firstIndex + p.indexCount; ++i) {
        MeshVertex v = data.vertices[data.indices[i]];
        v.position = world.transformPoint(v.position);
        const Vec3 n = v.normal;
        v.normal = {normal[0] * n.x + normal[3] * n.y + normal[6] * n.z, normal[1] * n.x + normal[4] * n.y + normal[7] * n.z,
                    normal[2] * n.x + normal[5] * n.y + normal[8] * n.z};
        merged.indices.push_back(static_cast<uint32_t>(merged.vertices.size()));
        merged.vertices.push_back(v);
      }
    }
  }
  for (const engine::Object* child : o.children()) gatherStatic(*child, world, groups, shapes);
}

// A mesh's vertices and indices on the GPU, with the vertex layout the mesh shaders read.
GpuBuffers upload(const MeshData& data) {
  GpuBuffers g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, u)));
  glBindVertexArray(0);
  return g;
}

void release(GpuBuffers& g) {
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ebo);
  g = {};
}

SceneRenderer::Batch& SceneRenderer::batch(const engine::StaticScenery& scenery) {
  for (auto& b : batches_)
    if (b->scenery.get() == &scenery) return *b;
  auto b = std::make_unique<Batch>();
  b->scenery = engine::Ref<engine::StaticScenery>(const_cast<engine::StaticScenery*>(&scenery));
  std::map<const engine::Material*, std::pair<std::shared_ptr<engine::Material>, MeshData>> groups;
  std::map<std::string, MeshData, std::less<>> shapes;
  const engine::Object& root = scenery.object();
  const Mat4 parent = root.parent() ? Mat4::trs(root.parent()->position(), root.parent()->rotation(), root.parent()->lossyScale())
                                    : Mat4::identity();
  gatherStatic(root, parent, groups, shapes);
  for (auto& [key, entry] : groups) {
    auto& [material, data] = entry;
    Batch::Group g;
    g.material = material;
    g.count = static_cast<GLsizei>(data.indices.size());
    g.buffers = upload(data);
    b->groups.push_back(g);
  }
  batches_.push_back(std::move(b));
  return *batches_.back();
}

void SceneRenderer::dropGoneBatches() {
  std::erase_if(batches_, [](const std::unique_ptr<Batch>& b) {
    if (b->scenery) return false;
    for (auto& g : b->groups) release(g.buffers);
    return true;
  });
}

SceneRenderer::~SceneRenderer() {
  for (auto& b : batches_)
    for (auto& g : b->groups) release(g.buffers);
  for (auto& [name, m] : meshes_) release(m.buffers);
  glDeleteVertexArrays(1, &emptyVao_);
  for (const MeshProgram& p : meshPrograms_)
    if (p.id) glDeleteProgram(p.id);
  if (skyProgram_) glDeleteProgram(skyProgram_);
  if (groundProgram_) glDeleteProgram(groundProgram_);
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh(const std::string& name) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  const MeshData data = makeMesh(name);
  GpuMesh g;
  g.buffers = upload(data);
  for (const auto& p : data.parts) g.parts.emplace_back(p.firstIndex, p.indexCount);
  return meshes_.emplace(name, std::move(g)).first->second;
}

void SceneRenderer::render(const engine::Engine& engine, int width, int height, GlTextures& textures, GLuint screen) {
  glBindFramebuffer(GL_FRAMEBUFFER, screen);
  glViewport(0, 0, width, height);
  glClearColor(0.05f, 0.05f, 0.06f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!ready()) return;
  const auto cameras = camerasInDrawOrder(engine);
  if (cameras.empty()) return;
  dropGoneBatches();
  const auto meshes = collectMeshes(engine);
  for (const engine::Camera* camera : cameras) {
    if (engine::Texture* target = camera->targetTexture.get(); target) {
      GlTextures::Target& t = textures.targetFor(*target);
      glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
      drawCamera(*camera, meshes, t.width, t.height, false, textures);
      t.drawn = true;
      glBindFramebuffer(GL_FRAMEBUFFER, screen);
    } else {
      drawCamera(*camera, meshes, width, height, true, textures);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, screen);
  glViewport(0, 0, width, height);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::drawCamera(const engine::Camera& camera, const std::vector<MeshDraw>& meshes, int width, int height,
                               bool toScreen, GlTextures& textures) {
  glViewport(0, 0, width, height);
  const Vec3 background = rgb(camera.background);
  const Vec3 horizon = mixRgb(background, {1, 1, 1}, 0.25f);
  const Vec3 zenith = background.scaled({0.55f, 0.68f, 0.95f});
  glClearColor(background.x, background.y, background.z, 1);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const float nearClip = std::max(camera.nearClip, 0.01f);
  const float farClip = std::max(camera.farClip, nearClip + 1.0f);
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const Mat4 projection = Mat4::perspective(std::clamp(camera.fieldOfView, 1.0f, 179.0f), aspect, nearClip, farClip);
  const Mat4 viewProjection = projection * viewMatrix(camera.object());
  const Vec3 eye = camera.object().position();
  const float hazeDistance = toScreen ? std::min(farClip * 0.45f, 900.0f) : 0.0f;
  const float hazeScale = hazeDistance > 0 ? 1.0f / (hazeDistance * hazeDistance) : 0.0f;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  const Vec3 sun = normalised(kSunDirection);
  for (const MeshProgram& p : meshPrograms_) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, viewProjection.data());
    glUniform3f(p.sun, sun.x, sun.y, sun.z);
    glUniform3f(p.camera, eye.x, eye.y, eye.z);
    glUniform3f(p.haze, horizon.x, horizon.y, horizon.z);
    glUniform1f(p.hazeScale, hazeScale);
    glUniform1i(p.texture, 0);
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  // Opaque parts first; then the ground and the sky where nothing covers them (with a software
  // renderer their shading is a good part of a frame, so the depth test skips every pixel a mesh
  // already holds); then the see-through parts over all of it.
  drawMeshes(meshes, textures, false);
  if (toScreen) {
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao_);
    glUseProgram(groundProgram_);
    uniformMat4(groundProgram_, "uViewProjection", viewProjection);
    uniform3(groundProgram_, "uCamera", eye);
    uniform3(groundProgram_, "uHorizon", horizon);
    uniform3(groundProgram_, "uGrass", {0.36f, 0.55f, 0.27f});
    glUniform1f(glGetUniformLocation(groundProgram_, "uGroundY"), kGroundY);
    glUniform1f(glGetUniformLocation(groundProgram_, "uReach"), farClip);
    glUniform1f(glGetUniformLocation(groundProgram_, "uHazeScale"), hazeScale);
    if (eye.y > kGroundY) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUseProgram(skyProgram_);
    uniformMat4(skyProgram_, "uInverseViewProjection", inverse(viewProjection));
    uniform3(skyProgram_, "uCamera", eye);
    uniform3(skyProgram_, "uHorizon", horizon);
    uniform3(skyProgram_, "uZenith", zenith);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_BLEND);
  }
  drawMeshes(meshes, textures, true);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Each shading kind draws its parts in turn, so a program is chosen three times per pass rather
// than once per part.
void SceneRenderer::drawMeshes(const std::vector<MeshDraw>& meshes, GlTextures& textures, bool seeThrough) {
  for (Shading shading : {Shading::Plain, Shading::UvTexture, Shading::WorldTexture}) {
    const MeshProgram& p = meshPrograms_[static_cast<std::size_t>(shading)];
    glUseProgram(p.id);
    for (const MeshDraw& draw : meshes) {
      if (draw.scenery) {
        drawBatch(batch(*draw.scenery), textures, seeThrough, shading);
        continue;
      }
      const auto& materials = draw.renderer->sharedMaterials.items();
      const GpuMesh& g = mesh(draw.renderer->mesh);
      bool placed = false;
      for (std::size_t part = 0; part < g.parts.size(); ++part) {
        const engine::Material* material = nullptr;
        if (!materials.empty()) material = materials[std::min(part, materials.size() - 1)].get();
        const Colour c = material ? material->color : Colour{0.8f, 0.8f, 0.8f, 1};
        if ((c.a < 0.999f) != seeThrough) continue;
        GLuint texture = 0;
        if (shadingOf(material, textures, texture) != shading) continue;
        if (!placed) {
          glUniformMatrix4fv(p.model, 1, GL_FALSE, draw.world.data());
          const auto normal = draw.world.normalMatrix();
          glUniformMatrix3fv(p.normal, 1, GL_FALSE, normal.data());
          glBindVertexArray(g.buffers.vao);
          placed = true;
        }
        glUniform4f(p.colour, c.r, c.g, c.b, c.a);
        if (shading == Shading::WorldTexture) glUniform1f(p.worldTile, material->worldTile);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.parts[part].second), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(g.parts[part].first) * sizeof(uint32_t)));
      }
    }
  }
}

void SceneRenderer::drawBatch(const Batch& batch, GlTextures& textures, bool seeThrough, Shading shading) {
  const MeshProgram& p = meshPrograms_[static_cast<std::size_t>(shading)];
  bool placed = false;
  for (const Batch::Group& g : batch.groups) {
    const engine::Material* material = g.material.get();
    const Colour c = material ? material->color : Colour{0.8f, 0.8f, 0.8f, 1};
    if ((c.a < 0.999f) != seeThrough) continue;
    GLuint texture = 0;
    if (shadingOf(material, textures, texture) != shading) continue;
    if (!placed) {
      // Merged scenery is in world space already.
      const Mat4 identity = Mat4::identity();
      glUniformMatrix4fv(p.model, 1, GL_FALSE, identity.data());
      const auto normal = identity.normalMatrix();
      glUniformMatrix3fv(p.normal, 1, GL_FALSE, normal.data());
      placed = true;
    }
    glUniform4f(p.colour, c.r, c.g, c.b, c.a);
    if (shading == Shading::WorldTexture) glUniform1f(p.worldTile, material->worldTile);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(g.buffers.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  }
}

}  // namespace stopline::window
