#include "app/window/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "app/window/meshes.h"
#include "platform/engine/log.h"

namespace stopline::window {

bool drawingOff(std::string_view pass) {
  static const std::string off = [] {
    const char* v = std::getenv("STOPLINE_DRAW_OFF");
    return "," + std::string(v ? v : "") + ",";
  }();
  return off.find("," + std::string(pass) + ",") != std::string::npos;
}

namespace {

using engine::Colour;
using engine::Vec3;

constexpr float kGroundY = -0.05f;
const Vec3 kSunDirection{0.35f, 0.85f, 0.40f};  // towards the sun

// The light of the world: the sun (its direction and colour) and the hemisphere's ambient light,
// the sky's from above and the ground's from below.
const Vec3 kSunLight{0.68f, 0.63f, 0.55f};
const Vec3 kSkyLight{0.40f, 0.45f, 0.52f};
const Vec3 kGroundLight{0.30f, 0.28f, 0.24f};
const Vec3 kGrass{0.36f, 0.55f, 0.27f};

// The mesh shaders come in three kinds, chosen per material: a plain colour, a texture over
// the mesh's UVs, and a texture tiled over the world's ground plane (road markings); each with
// or without shadows. A software renderer shades every pixel with the whole program, branches
// and all, so each kind carries only what it draws: the light is found per vertex, and a pixel
// only looks up its shadow and its haze.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// The material's colour: per corner in merged scenery (each triangle one material's), the
// same for a whole draw otherwise.
layout(location = 3) in vec4 aColour;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uSun;
uniform vec3 uCamera;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
uniform vec3 uSunLight;
uniform float uHazeScale;  // 1 / haze distance², 0 for no haze
// The light that falls on the corner; but for a world-tiled texture, which lies over the
// colour, times the colour already (it is the same over each triangle).
out vec3 vAmbient;
out vec3 vDirect;
out float vHaze;
out float vAlpha;
#ifdef UV_TEXTURE
out vec2 vUv;
#endif
#ifdef WORLD_TEXTURE
out vec2 vGround;
out vec3 vColour;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
out vec3 vShadow;
#endif
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  // The haze grows slowly with distance: found per corner, it is close enough across a face.
  vec3 toCamera = uCamera - world.xyz;
  vHaze = 1.0 - exp(-dot(toCamera, toCamera) * uHazeScale);
  // Both sides of a face are lit: the one seen takes the normal that faces the camera.
  vec3 n = normalize(uNormalMatrix * aNormal);
  if (dot(n, uCamera - world.xyz) < 0.0) n = -n;
  float toSun = dot(n, uSun);
  vAmbient = mix(uGroundLight, uSkyLight, 0.5 + 0.5 * n.y);
  vDirect = uSunLight * max(toSun, 0.0);
  vAlpha = aColour.a;
#ifdef UV_TEXTURE
  vUv = aUv;
#endif
#ifdef WORLD_TEXTURE
  vGround = world.xz;
  vColour = aColour.rgb;
#else
  vAmbient *= aColour.rgb;
  vDirect *= aColour.rgb;
#endif
#ifdef SHADOWS
  // Looked up a little off the surface, towards the sun's side, so a face does not shade itself.
  vShadow = (uShadowMatrix * vec4(world.xyz + n * (toSun >= 0.0 ? 0.06 : -0.06), 1.0)).xyz;
#endif
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vAmbient;
in vec3 vDirect;
in float vHaze;
in float vAlpha;
#ifdef UV_TEXTURE
in vec2 vUv;
#endif
#ifdef WORLD_TEXTURE
in vec2 vGround;
in vec3 vColour;
#endif
uniform sampler2D uTexture;
uniform float uWorldTile;
uniform vec3 uHaze;
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
in vec3 vShadow;
#endif
out vec4 fragColour;
void main() {
  vec3 light = vAmbient;
#ifdef SHADOWS
  // Filtered over four texels.
  light += vDirect * texture(uShadowMap, vec3(vShadow.xy, min(vShadow.z, 1.0)));
#else
  light += vDirect;
#endif
  float alpha = vAlpha;
#if defined(UV_TEXTURE)
  vec4 t = texture(uTexture, vUv);
  light *= t.rgb;
  alpha *= t.a;
#elif defined(WORLD_TEXTURE)
  // A world-tiled texture (road markings) lies over the material's colour by its alpha.
  vec4 t = texture(uTexture, vGround / uWorldTile);
  light *= mix(vColour, t.rgb, t.a);
#endif
  fragColour = vec4(mix(light, uHaze, vHaze), alpha);
}
)";

// The depth of what casts shadows, seen from the sun.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0)); }
)";

const char* kDepthFragment = R"(
out vec4 fragColour;
void main() { fragColour = vec4(1.0); }
)";

// The sky: a dome round the camera at the far depth, so the depth test leaves it only the pixels
// nothing else holds. Its colour is found per corner (the dome is fine enough for the gradient
// and the sun's glow), so a pixel only passes its colour on. Below the horizon it is the haze
// the ground fades into: no sky ever shows under the ground.
const char* kSkyVertex = R"(
layout(location = 0) in vec3 aDirection;
uniform mat4 uViewProjection;
uniform vec3 uCamera;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uSun;
uniform vec3 uSunColour;
out vec3 vColour;
void main() {
  vec3 c = mix(uHorizon, uZenith, sqrt(clamp(aDirection.y, 0.0, 1.0)));
  float s = max(dot(aDirection, uSun), 0.0);
  float s2 = s * s, s4 = s2 * s2;
  c += uSunColour * (0.3 * s4 * s4 * step(-0.02, aDirection.y));
  vColour = c;
  vec4 clip = uViewProjection * vec4(uCamera + aDirection * 10.0, 1.0);
  clip.z = clip.w;
  gl_Position = clip;
}
)";

const char* kSkyFragment = R"(
in vec3 vColour;
out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)";

// The sun's disc: a small square facing the camera at the far depth, blended over the sky.
const char* kSunVertex = R"(
uniform mat4 uViewProjection;
uniform vec3 uCamera;
uniform vec3 uSun;
out vec2 vAt;
void main() {
  vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
  vec3 side = normalize(cross(uSun, vec3(0.0, 1.0, 0.0)));
  vec3 up = cross(side, uSun);
  vAt = corner;
  vec4 clip = uViewProjection * vec4(uCamera + (uSun + (side * corner.x + up * corner.y) * 0.09) * 10.0, 1.0);
  clip.z = clip.w;
  gl_Position = clip;
}
)";

// A layer of one colour over the whole target (the screen's dimming, laid over the 3D view
// before it is scaled up).
const char* kDimVertex = R"(
void main() {
  gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0, 0.0, 1.0);
}
)";

const char* kDimFragment = R"(
uniform vec4 uColour;
out vec4 fragColour;
void main() { fragColour = uColour; }
)";

const char* kSunFragment = R"(
in vec2 vAt;
uniform vec3 uSunColour;
out vec4 fragColour;
void main() {
  float r = dot(vAt, vAt);
  float disc = clamp((0.16 - r) * 40.0, 0.0, 1.0);
  float glow = clamp(1.0 - r, 0.0, 1.0);
  fragColour = vec4(uSunColour, clamp(disc + 0.35 * glow * glow, 0.0, 1.0));
}
)";

// The endless ground: rings round the camera, finer near it, out to the far plane, just below
// y = 0. It is drawn after the scene's opaque meshes at (almost) the far depth, so it only fills
// what they left open, never fights a ground the scene brings itself, and still hides the sky
// behind it. Its haze is found per corner (the rings are close enough for it).
const char* kGroundVertex = R"(
layout(location = 0) in vec3 aRing;  // x, z: the offset from the camera, in reaches
uniform mat4 uViewProjection;
uniform vec3 uCamera;
uniform float uGroundY;
uniform float uReach;
uniform float uHazeScale;
out float vHaze;
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
out vec3 vShadow;
#endif
void main() {
  vec3 world = vec3(uCamera.x + aRing.x * uReach, uGroundY, uCamera.z + aRing.z * uReach);
  vec3 toCamera = uCamera - world;
  vHaze = 1.0 - exp(-dot(toCamera, toCamera) * uHazeScale);
#ifdef SHADOWS
  vShadow = (uShadowMatrix * vec4(world + vec3(0.0, 0.06, 0.0), 1.0)).xyz;
#endif
  vec4 clip = uViewProjection * vec4(world, 1.0);
  clip.z = clip.w * 0.999999;
  gl_Position = clip;
}
)";

const char* kGroundFragment = R"(
in float vHaze;
uniform vec3 uHorizon;
uniform vec3 uGrass;     // already times the sky's light
uniform vec3 uSunGrass;  // the grass times the sun's light and height
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
in vec3 vShadow;
#endif
out vec4 fragColour;
void main() {
#ifdef SHADOWS
  vec3 c = uGrass + uSunGrass * texture(uShadowMap, vec3(vShadow.xy, min(vShadow.z, 1.0)));
#else
  vec3 c = uGrass + uSunGrass;
#endif
  fragColour = vec4(mix(c, uHorizon, vHaze), 1.0);
}
)";

// The ground's rings and the sky's dome, as vertices (a position each) and triangles.
struct SimpleMesh {
  std::vector<float> positions;
  std::vector<uint32_t> indices;
};

SimpleMesh groundRings() {
  SimpleMesh m;
  constexpr int kSegments = 32;
  // In reaches (the far plane's distance): doubling outwards from a few metres.
  std::vector<float> radii{0};
  for (float r = 1.0f / 1024; r < 1.0f; r *= 2) radii.push_back(r);
  radii.push_back(1.0f);
  for (float r : radii)
    for (int s = 0; s < kSegments; ++s) {
      const float a = static_cast<float>(s) / kSegments * 6.2831853f;
      // The outer ring reaches past the far plane at its corners and along its sides alike.
      const float out = r == 1.0f ? 1.0f / std::cos(3.14159265f / kSegments) : 1.0f;
      m.positions.insert(m.positions.end(), {std::cos(a) * r * out, 0, std::sin(a) * r * out});
    }
  for (std::size_t ring = 0; ring + 1 < radii.size(); ++ring)
    for (int s = 0; s < kSegments; ++s) {
      const uint32_t a = static_cast<uint32_t>(ring * kSegments + s), b = static_cast<uint32_t>(ring * kSegments + (s + 1) % kSegments);
      m.indices.insert(m.indices.end(), {a, b + kSegments, a + kSegments, a, b, b + kSegments});
    }
  return m;
}

SimpleMesh skyDome() {
  SimpleMesh m;
  constexpr int kSegments = 32;
  // Elevations in degrees: dense round the horizon and the sun's height, to the zenith.
  const float elevations[] = {-90, -20, -4, 0, 3, 8, 15, 25, 35, 45, 55, 65, 78, 90};
  for (float e : elevations)
    for (int s = 0; s < kSegments; ++s) {
      const float a = static_cast<float>(s) / kSegments * 6.2831853f, el = e * 3.14159265f / 180;
      m.positions.insert(m.positions.end(), {std::cos(a) * std::cos(el), std::sin(el), std::sin(a) * std::cos(el)});
    }
  const std::size_t rings = std::size(elevations);
  for (std::size_t ring = 0; ring + 1 < rings; ++ring)
    for (int s = 0; s < kSegments; ++s) {
      const uint32_t a = static_cast<uint32_t>(ring * kSegments + s), b = static_cast<uint32_t>(ring * kSegments + (s + 1) % kSegments);
      m.indices.insert(m.indices.end(), {a, b + kSegments, a + kSegments, a, b, b + kSegments});
    }
  return m;
}

Vec3 normalised(Vec3 v) {
  const float l = v.length();
  return l > 0 ? v * (1.0f / l) : v;
}

Vec3 rgb(const Colour& c) { return {c.r, c.g, c.b}; }

// What lies flat on the ground (roads, pavements, painted lines, the ground itself) casts no
// shadow worth the drawing: it would fill the whole map for nothing. A thin thing held up
// (a shelter's roof) does cast.
bool castsShadow(Vec3 lo, Vec3 hi) { return hi.y - lo.y > 0.3f || lo.y > 0.3f; }

// On the screen, a piece of static scenery or a mesh whose box is less than this many of the
// 3D view's pixels across (corner to corner) seen from its nearest point is left out: a wheel,
// a bin or a lane's dash far down the street would cost its triangles for a pixel or so. It
// comes back as the camera nears it, while it is still that small.
constexpr float kSmallestPixels = 2;

// How far the box is from the point (0 inside it).
float distanceFrom(Vec3 p, Vec3 lo, Vec3 hi) {
  const Vec3 d{std::max({lo.x - p.x, 0.0f, p.x - hi.x}), std::max({lo.y - p.y, 0.0f, p.y - hi.y}), std::max({lo.z - p.z, 0.0f, p.z - hi.z})};
  return d.length();
}
Vec3 mixRgb(Vec3 a, Vec3 b, float t) { return a * (1 - t) + b * t; }

void uniform3(GLuint program, const char* name, Vec3 v) { glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z); }
void uniformMat4(GLuint program, const char* name, const Mat4& m) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.data());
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

Vec3 towardsTheSun() { return normalised(kSunDirection); }

Mat4 viewMatrix(const engine::Object& object) {
  // The inverse of the camera's rigid pose, then +z forward turned into OpenGL's -z.
  const engine::Quat r = object.rotation().normalized();
  const Mat4 inverseRotation = Mat4::rotation(r.inverse());
  Mat4 flip = Mat4::scaling({1, 1, -1});
  return flip * inverseRotation * Mat4::translation(object.position() * -1.0f);
}

ScreenSize sceneSize(float renderScale, int width, int height) {
  const float scale = std::clamp(renderScale, 0.25f, 1.0f);
  return {std::clamp(static_cast<int>(std::lround(static_cast<float>(width) * scale)), 1, std::max(width, 1)),
          std::clamp(static_cast<int>(std::lround(static_cast<float>(height) * scale)), 1, std::max(height, 1))};
}

std::vector<MeshDraw> collectMeshes(const engine::Engine& engine) {
  std::vector<MeshDraw> out;
  for (const engine::Object* root : engine.roots()) collectFrom(*root, Mat4::identity(), out);
  return out;
}

QualitySettings settingsFor(Quality quality) {
  switch (quality) {
    // The 3D view's pixels are most of a frame's cost with a software renderer: below high it
    // is drawn at two thirds (low: half) of the screen's width and height and scaled up under
    // the UI, which stays sharp. Low's shadow map reaches as far as normal's with texels twice
    // the size (12.5 cm: still finer than the half-sized view's pixels on the ground near by).
    case Quality::Low: return {.shadows = true, .shadowMapSize = 512, .shadowReach = 32, .staticShadowMargin = 128, .renderScale = 0.5f};
    case Quality::Normal:
      return {.shadows = true, .shadowMapSize = 1024, .shadowReach = 32, .staticShadowMargin = 256, .renderScale = 2.0f / 3.0f};
    case Quality::High: return {.shadows = true, .shadowMapSize = 2048, .shadowReach = 50, .staticShadowMargin = 256, .renderScale = 1.0f};
    case Quality::Auto: break;  // resolved against the renderer first
  }
  return {};
}

bool parseQuality(std::string_view text, Quality& quality) {
  if (text == "low") quality = Quality::Low;
  else if (text == "normal") quality = Quality::Normal;
  else if (text == "high") quality = Quality::High;
  else if (text == "auto") quality = Quality::Auto;
  else return false;
  return true;
}

bool softwareRenderer(std::string_view glRenderer) {
  for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
    if (glRenderer.find(software) != std::string_view::npos) return true;
  return false;
}

Quality resolveQuality(Quality chosen, std::string_view glRenderer) {
  if (chosen != Quality::Auto) return chosen;
  return softwareRenderer(glRenderer) ? Quality::Low : Quality::Normal;
}

namespace {
// GL_RENDERER; in a browser, which names its WebGL only "WebKit WebGL", what draws under it
// (SwiftShader when the browser draws on the processor) as its debug extension tells, where the
// browser has it.
std::string rendererName() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#ifdef __EMSCRIPTEN__
  constexpr GLenum kUnmaskedRenderer = 0x9246;  // UNMASKED_RENDERER_WEBGL
  if (emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_debug_renderer_info"))
    if (const auto* unmasked = reinterpret_cast<const char*>(glGetString(kUnmaskedRenderer)); unmasked && *unmasked)
      name = unmasked;
#endif
  return name ? name : "";
}

// Triangles handed over at a time to a software renderer: a few runs for a street's view.
constexpr long kHandOverRun = 3000;

QualitySettings settingsOnThisRenderer(Quality chosen) {
  const std::string name = rendererName();
  const Quality q = resolveQuality(chosen, name);
  engine::log::infof("drawing at {} quality on {}", q == Quality::Low ? "low" : q == Quality::High ? "high" : "normal",
                     name.empty() ? "an unnamed renderer" : name);
  QualitySettings settings = settingsFor(q);
  if (softwareRenderer(name)) settings.handOverTriangles = kHandOverRun;
  return settings;
}
}  // namespace

SceneRenderer::SceneRenderer(Quality quality) : SceneRenderer(settingsOnThisRenderer(quality)) {}

SceneRenderer::SceneRenderer(const QualitySettings& settings) : quality_(settings) {
  if (drawingOff("shadows")) quality_.shadows = false;
  if (drawingOff("staticshadow")) quality_.staticShadowMargin = 0;
  if (drawingOff("handover")) quality_.handOverTriangles = 0;
  // For measuring: the render scale of the quality overridden.
  if (const char* scale = std::getenv("STOPLINE_RENDER_SCALE"))
    quality_.renderScale = std::clamp(std::strtof(scale, nullptr), 0.25f, 1.0f);
  skyProgram_ = buildProgram("sky", shaderSource("", kSkyVertex).c_str(), shaderSource("", kSkyFragment).c_str());
  sunProgram_ = buildProgram("sun", shaderSource("", kSunVertex).c_str(), shaderSource("", kSunFragment).c_str());
  dimProgram_ = buildProgram("screen dim", shaderSource("", kDimVertex).c_str(), shaderSource("", kDimFragment).c_str());
  auto shape = [](const SimpleMesh& m) {
    Shape g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.positions.size() * sizeof(float)), m.positions.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(m.indices.size());
    return g;
  };
  skyDome_ = shape(skyDome());
  groundRings_ = shape(groundRings());
  groundPrograms_[0] = buildProgram("ground", shaderSource("", kGroundVertex).c_str(), shaderSource("", kGroundFragment).c_str());
  groundPrograms_[1] = buildProgram("ground with shadows", shaderSource("#define SHADOWS\n", kGroundVertex).c_str(),
                                    shaderSource("#define SHADOWS\n", kGroundFragment).c_str());
  depthProgram_ = buildProgram("shadow depth", shaderSource("", kDepthVertex).c_str(), shaderSource("", kDepthFragment).c_str());
  depthModel_ = glGetUniformLocation(depthProgram_, "uModel");
  depthViewProjection_ = glGetUniformLocation(depthProgram_, "uViewProjection");
  glGenVertexArrays(1, &emptyVao_);
  if (quality_.shadows) {
    // The shadow map: a depth texture compared as it is read, filtered over four texels.
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, quality_.shadowMapSize, quality_.shadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "./play: the shadow map cannot be drawn into; playing without shadows\n");
      quality_.shadows = false;
    } else {
      // Cleared once: its border a texel wide stays clear for good (see drawShadowMap).
      glDisable(GL_SCISSOR_TEST);
      glDepthMask(GL_TRUE);
      glClearDepth(1.0);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    if (quality_.shadows && quality_.staticShadowMargin > 0) {
      // The static scenery's depth map, the shadow map's size and a margin on each side.
      StaticShadow& s = staticShadow_;
      s.size = quality_.shadowMapSize + 2 * quality_.staticShadowMargin;
      glGenRenderbuffers(1, &s.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, s.size, s.size);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glGenFramebuffers(1, &s.framebuffer);
      glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth);
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Every caster drawn each time instead.
        glDeleteFramebuffers(1, &s.framebuffer);
        glDeleteRenderbuffers(1, &s.depth);
        s = {};
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

// A mesh program is built the first time it draws (a software GL compiles each for a while, and
// a scene may never need some), and takes the camera's values when it first draws for a camera.
const SceneRenderer::MeshProgram& SceneRenderer::program(Shading shading, bool shadowed) {
  const std::size_t k = static_cast<std::size_t>(shading) + (shadowed ? 3 : 0);
  MeshProgram& p = meshPrograms_[k];
  if (!p.built) {
    p.built = true;
    const char* kinds[] = {"", "#define UV_TEXTURE\n", "#define WORLD_TEXTURE\n"};
    const char* names[] = {"mesh", "textured mesh", "world-tiled mesh"};
    const std::string defines = std::string(kinds[k % 3]) + (k >= 3 ? "#define SHADOWS\n" : "");
    const std::string name = std::string(names[k % 3]) + (k >= 3 ? " with shadows" : "");
    p.id = buildProgram(name.c_str(), shaderSource(defines.c_str(), kMeshVertex).c_str(), shaderSource(defines.c_str(), kMeshFragment).c_str());
    if (!p.id) {
      failed_ = true;
      return p;
    }
    p.model = glGetUniformLocation(p.id, "uModel");
    p.normal = glGetUniformLocation(p.id, "uNormalMatrix");
    p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
    p.sun = glGetUniformLocation(p.id, "uSun");
    p.camera = glGetUniformLocation(p.id, "uCamera");
    p.worldTile = glGetUniformLocation(p.id, "uWorldTile");
    p.haze = glGetUniformLocation(p.id, "uHaze");
    p.hazeScale = glGetUniformLocation(p.id, "uHazeScale");
    p.texture = glGetUniformLocation(p.id, "uTexture");
    p.skyLight = glGetUniformLocation(p.id, "uSkyLight");
    p.groundLight = glGetUniformLocation(p.id, "uGroundLight");
    p.sunLight = glGetUniformLocation(p.id, "uSunLight");
    p.shadowMatrix = glGetUniformLocation(p.id, "uShadowMatrix");
    p.shadowMap = glGetUniformLocation(p.id, "uShadowMap");
  }
  if (p.id && p.cameraPass != cameraPass_) {
    p.cameraPass = cameraPass_;
    const CameraUniforms& c = cameraUniforms_;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, c.viewProjection.data());
    glUniform3f(p.sun, c.sun.x, c.sun.y, c.sun.z);
    glUniform3f(p.camera, c.eye.x, c.eye.y, c.eye.z);
    glUniform3f(p.haze, c.haze.x, c.haze.y, c.haze.z);
    glUniform1f(p.hazeScale, c.hazeScale);
    glUniform1i(p.texture, 0);
    glUniform3f(p.skyLight, kSkyLight.x, kSkyLight.y, kSkyLight.z);
    glUniform3f(p.groundLight, kGroundLight.x, kGroundLight.y, kGroundLight.z);
    glUniform3f(p.sunLight, kSunLight.x, kSunLight.y, kSunLight.z);
    if (p.shadowMatrix >= 0) glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMatrix_.data());
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
  }
  return p;
}

bool SceneRenderer::ready() const {
  if (failed_) return false;
  return skyProgram_ && sunProgram_ && groundPrograms_[0] && groundPrograms_[1] && depthProgram_;
}

SceneRenderer::Shading SceneRenderer::shadingOf(const engine::Material* material, GlTextures& textures, GLuint& texture) {
  texture = 0;
  if (material && !drawingOff("textures"))
    if (const engine::Texture* t = material->mainTexture.get()) texture = textures.textureFor(*t);
  if (!texture) return Shading::Plain;
  return material->worldTile > 0 ? Shading::WorldTexture : Shading::UvTexture;
}

const engine::Material* SceneRenderer::materialOf(const engine::MeshRenderer& r, std::size_t part) {
  const auto& materials = r.sharedMaterials.items();
  return materials.empty() ? nullptr : materials[std::min(part, materials.size() - 1)].get();
}

SceneRenderer::Frustum SceneRenderer::frustumOf(const Mat4& m) {
  Frustum f;
  for (int i = 0; i < 3; ++i)
    for (int sign : {1, -1}) {
      auto& plane = f[static_cast<std::size_t>(i * 2 + (sign > 0 ? 0 : 1))];
      for (int c = 0; c < 4; ++c) plane[static_cast<std::size_t>(c)] = m.at(3, c) + static_cast<float>(sign) * m.at(i, c);
    }
  return f;
}

bool SceneRenderer::visible(const Frustum& f, const Bounds& b) {
  for (const auto& p : f) {
    // The box's corner furthest along the plane's normal.
    const float x = p[0] >= 0 ? b.hi.x : b.lo.x, y = p[1] >= 0 ? b.hi.y : b.lo.y, z = p[2] >= 0 ? b.hi.z : b.lo.z;
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
  }
  return true;
}

SceneRenderer::Bounds SceneRenderer::worldBounds(const Mat4& world, Vec3 lo, Vec3 hi) {
  const Vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
  const Vec3 wc = world.transformPoint(c);
  Vec3 we;
  for (int row = 0; row < 3; ++row) {
    const float r = std::fabs(world.at(row, 0)) * e.x + std::fabs(world.at(row, 1)) * e.y + std::fabs(world.at(row, 2)) * e.z;
    (row == 0 ? we.x : row == 1 ? we.y : we.z) = r;
  }
  return {wc - we, wc + we};
}

namespace {

// Static scenery is merged by square of ground this many metres wide.
constexpr float kChunk = 48.0f;

Colour colourOf(const engine::Material* material) { return material ? material->color : Colour{0.8f, 0.8f, 0.8f, 1}; }
bool seeThroughColour(const Colour& c) { return c.a < 0.999f; }

// What is merged into one draw: the triangles of a square of ground drawn the same way.
struct GroupKey {
  int x = 0, z = 0;
  std::uintptr_t texture = 0;
  float worldTile = 0;
  bool seeThrough = false, casts = false;
  int winding = 0;
  bool operator<(const GroupKey& o) const {
    return std::tie(x, z, texture, worldTile, seeThrough, casts, winding) <
           std::tie(o.x, o.z, o.texture, o.worldTile, o.seeThrough, o.casts, o.winding);
  }
};
// Pieces (triangles joined by their edges: a window, a kerb, a lamp's head) are sorted by
// their size, across their box's corners, into classes a factor of √2 apart.
int sizeClass(float size) { return size > 0 ? std::clamp(static_cast<int>(std::floor(2 * std::log2(size))), -16, 16) : -16; }
// Per group, the triangles of each of its materials (in the order they were first met) in each
// class of piece size.
struct MaterialTriangles {
  std::shared_ptr<engine::Material> material;
  int sizeClass = 0;
  float largest = 0;  // the size of its largest piece
  MeshData data;
};
using StaticGroups = std::map<GroupKey, std::vector<MaterialTriangles>>;

// Walks a static subtree as the per-object drawing would, gathering world-space triangles.
struct StaticShape {
  MeshData data;
  SolidTriangles solid;
};
void gatherStatic(const engine::Object& o, const Mat4& parent, StaticGroups& groups, std::map<std::string, StaticShape, std::less<>>& shapes) {
  if (!o.live() || !o.activeSelf() || o.pendingDestroy()) return;
  const Mat4 world = parent * Mat4::trs(o.localPosition, o.localRotation, o.localScale);
  const auto normal = world.normalMatrix();
  for (auto* r : o.getComponents<engine::MeshRenderer>()) {
    if (!r->enabled()) continue;
    auto shape = shapes.find(r->mesh);
    if (shape == shapes.end()) {
      MeshData data = makeMesh(r->mesh);
      SolidTriangles solid = solidTriangles(data);
      shape = shapes.emplace(r->mesh, StaticShape{std::move(data), std::move(solid)}).first;
    }
    const MeshData& data = shape->second.data;
    const SolidTriangles& solid = shape->second.solid;
    // Whether the object casts a shadow, as it would drawn on its own.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    std::vector<Vec3> at(data.vertices.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
      const Vec3 p = at[i] = world.transformPoint(data.vertices[i].position);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const bool casts = !data.vertices.empty() && castsShadow(lo, hi);
    // Each piece's size in the world.
    std::vector<std::pair<Vec3, Vec3>> pieceBox(solid.pieces, {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}});
    for (std::size_t i = 0; i < data.indices.size(); ++i) {
      auto& [plo, phi] = pieceBox[solid.piece[i / 3]];
      const Vec3 p = at[data.indices[i]];
      plo = {std::min(plo.x, p.x), std::min(plo.y, p.y), std::min(plo.z, p.z)};
      phi = {std::max(phi.x, p.x), std::max(phi.y, p.y), std::max(phi.z, p.z)};
    }
    std::vector<float> pieceSize(solid.pieces);
    for (std::size_t k = 0; k < pieceSize.size(); ++k) pieceSize[k] = (pieceBox[k].second - pieceBox[k].first).length();
    // A solid open at its base (a building on the ground) is one as long as its base stays
    // level, at the ground, and the camera above the ground.
    const bool upright = std::fabs(world.at(0, 1)) < 1e-4f && std::fabs(world.at(2, 1)) < 1e-4f && std::fabs(world.at(1, 0)) < 1e-4f &&
                         std::fabs(world.at(1, 2)) < 1e-4f && world.at(1, 1) > 0;
    // In world space a mirrored object's triangles turn the other way round.
    const int mirror = world.determinant3() < 0 ? -1 : 1;
    auto windingOf = [&](std::size_t triangle) {
      const int w = solid.winding[triangle];
      if (w == 2 || w == -2)
        return upright && world.at(1, 1) * solid.base[triangle] + world.at(1, 3) < 0.1f ? w / 2 * mirror : 0;
      return w * mirror;
    };
    const auto& materials = r->sharedMaterials.items();
    for (std::size_t part = 0; part < data.parts.size(); ++part) {
      std::shared_ptr<engine::Material> material;
      if (!materials.empty()) material = materials[std::min(part, materials.size() - 1)].shared();
      const MeshPart& p = data.parts[part];
      const bool flat = material && material->flatShading;
      GroupKey key;
      key.texture = material ? reinterpret_cast<std::uintptr_t>(material->mainTexture.get()) : 0;
      key.worldTile = material ? material->worldTile : 0;
      key.seeThrough = seeThroughColour(colourOf(material.get()));
      key.casts = casts;
      for (uint32_t i = p.firstIndex; i + 2 < p.firstIndex + p.indexCount; i += 3) {
        key.winding = windingOf(i / 3);
        MeshVertex v[3];
        for (int k = 0; k < 3; ++k) {
          v[k] = data.vertices[data.indices[i + static_cast<uint32_t>(k)]];
          v[k].position = at[data.indices[i + static_cast<uint32_t>(k)]];
          const Vec3 n = v[k].normal;
          v[k].normal = normalised({normal[0] * n.x + normal[3] * n.y + normal[6] * n.z, normal[1] * n.x + normal[4] * n.y + normal[7] * n.z,
                                    normal[2] * n.x + normal[5] * n.y + normal[8] * n.z});
        }
        if (flat) {
          Vec3 n = normalised((v[1].position - v[0].position).cross(v[2].position - v[0].position));
          if (n.dot(v[0].normal + v[1].normal + v[2].normal) < 0) n = n * -1.0f;
          for (auto& corner : v) corner.normal = n;
        }
        const Vec3 centre = (v[0].position + v[1].position + v[2].position) * (1.0f / 3);
        key.x = static_cast<int>(std::floor(centre.x / kChunk));
        key.z = static_cast<int>(std::floor(centre.z / kChunk));
        const float size = pieceSize[solid.piece[i / 3]];
        const int sized = sizeClass(size);
        auto& list = groups[key];
        auto it = std::find_if(list.begin(), list.end(), [&](const MaterialTriangles& m) { return m.material == material && m.sizeClass == sized; });
        if (it == list.end()) it = list.insert(list.end(), {material, sized, 0, {}});
        it->largest = std::max(it->largest, size);
        MeshData& merged = it->data;
        for (const auto& corner : v) {
          merged.indices.push_back(static_cast<uint32_t>(merged.vertices.size()));
          merged.vertices.push_back(corner);
        }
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

// A view looking from `eye` towards `target` (OpenGL's: down -z), and an orthographic box.
Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 f = normalised(target - eye);
  const Vec3 r = normalised(f.cross(up));
  const Vec3 u = r.cross(f);
  Mat4 m;
  m.at(0, 0) = r.x, m.at(0, 1) = r.y, m.at(0, 2) = r.z, m.at(0, 3) = -r.dot(eye);
  m.at(1, 0) = u.x, m.at(1, 1) = u.y, m.at(1, 2) = u.z, m.at(1, 3) = -u.dot(eye);
  m.at(2, 0) = -f.x, m.at(2, 1) = -f.y, m.at(2, 2) = -f.z, m.at(2, 3) = f.dot(eye);
  return m;
}

Mat4 orthographic(float halfWidth, float nearClip, float farClip) {
  Mat4 m;
  m.at(0, 0) = 1 / halfWidth;
  m.at(1, 1) = 1 / halfWidth;
  m.at(2, 2) = -2 / (farClip - nearClip);
  m.at(2, 3) = -(farClip + nearClip) / (farClip - nearClip);
  return m;
}

}  // namespace

void SceneRenderer::releaseGroup(Batch::Group& g) {
  release(g.buffers);
  glDeleteBuffers(1, &g.colours);
  g.colours = 0;
}

void SceneRenderer::uploadColours(Batch::Group& g) {
  std::vector<Colour> colours(static_cast<std::size_t>(g.count));
  for (const auto& run : g.runs) std::fill_n(colours.begin() + run.first, run.count, run.colour);
  glBindBuffer(GL_ARRAY_BUFFER, g.colours);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(colours.size() * sizeof(Colour)), colours.data(), GL_STATIC_DRAW);
}

void SceneRenderer::mergeScenery(Batch& b) {
  StaticGroups groups;
  std::map<std::string, StaticShape, std::less<>> shapes;
  const engine::Object& root = b.scenery->object();
  const Mat4 parent = root.parent() ? Mat4::trs(root.parent()->position(), root.parent()->rotation(), root.parent()->lossyScale())
                                    : Mat4::identity();
  gatherStatic(root, parent, groups, shapes);
  static_assert(sizeof(Colour) == 4 * sizeof(float));
  for (auto& [key, list] : groups) {
    Batch::Group g;
    MeshData data;
    // The larger pieces first, so leaving out those too small to see from afar is drawing fewer
    // of the group's triangles.
    std::stable_sort(list.begin(), list.end(), [](const MaterialTriangles& a, const MaterialTriangles& b) { return a.sizeClass > b.sizeClass; });
    for (std::size_t k = 0; k < list.size(); ++k) {
      auto& [material, sized, largest, triangles] = list[k];
      const auto first = static_cast<uint32_t>(data.vertices.size());
      for (uint32_t i : triangles.indices) data.indices.push_back(first + i);
      data.vertices.insert(data.vertices.end(), triangles.vertices.begin(), triangles.vertices.end());
      g.runs.push_back({material, first, static_cast<uint32_t>(triangles.vertices.size()), colourOf(material.get()),
                        material && material->flatShading});
      if (k == 0 || list[k - 1].sizeClass != sized) g.levels.push_back({largest, 0});
      g.levels.back().largest = std::max(g.levels.back().largest, largest);
      g.levels.back().count = static_cast<GLsizei>(data.indices.size());
    }
    g.material = list.front().material;
    g.texture = reinterpret_cast<const engine::Texture*>(key.texture);
    g.worldTile = key.worldTile;
    g.seeThrough = key.seeThrough;
    g.casts = key.casts;
    g.winding = key.winding;
    g.count = static_cast<GLsizei>(data.indices.size());
    meshBounds(data, g.bounds.lo, g.bounds.hi);
    g.buffers = upload(data);
    glGenBuffers(1, &g.colours);
    glBindVertexArray(g.buffers.vao);
    uploadColours(g);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Colour), nullptr);
    glBindVertexArray(0);
    b.groups.push_back(std::move(g));
  }
}

GLsizei SceneRenderer::Batch::Group::countFor(float smallest) const {
  GLsizei n = 0;
  for (const Level& level : levels) {
    if (level.largest < smallest) break;
    n = level.count;
  }
  return n;
}

SceneRenderer::Batch& SceneRenderer::batch(const engine::StaticScenery& scenery) {
  for (auto& b : batches_)
    if (b->scenery.get() == &scenery) return *b;
  auto b = std::make_unique<Batch>();
  b->scenery = engine::Ref<engine::StaticScenery>(const_cast<engine::StaticScenery*>(&scenery));
  mergeScenery(*b);
  batches_.push_back(std::move(b));
  ++batchesChanged_;
  return *batches_.back();
}

void SceneRenderer::dropGoneBatches() {
  std::erase_if(batches_, [this](const std::unique_ptr<Batch>& b) {
    if (b->scenery) return false;
    for (auto& g : b->groups) releaseGroup(g);
    ++batchesChanged_;
    return true;
  });
}

void SceneRenderer::refreshBatches() {
  for (auto& b : batches_) {
    bool remerge = false;
    for (Batch::Group& g : b->groups) {
      bool recolour = false;
      for (Batch::Run& run : g.runs) {
        const engine::Material* m = run.material.get();
        const Colour c = colourOf(m);
        if (c == run.colour) continue;
        // A material turned see-through or opaque draws in the other pass: merged again.
        if (seeThroughColour(c) != g.seeThrough) remerge = true;
        run.colour = c;
        recolour = true;
      }
      for (const Batch::Run& run : g.runs) {
        const engine::Material* m = run.material.get();
        if (m && (m->mainTexture.get() != g.texture || m->worldTile != g.worldTile || m->flatShading != run.flat)) remerge = true;
      }
      if (recolour && !remerge) uploadColours(g);
    }
    if (remerge) {
      for (auto& g : b->groups) releaseGroup(g);
      b->groups.clear();
      mergeScenery(*b);
      ++batchesChanged_;  // what casts may have changed: the kept shadow map is drawn again
    }
  }
}

SceneRenderer::~SceneRenderer() {
  for (auto& b : batches_)
    for (auto& g : b->groups) releaseGroup(g);
  for (auto& [name, m] : meshes_) release(m.buffers);
  glDeleteVertexArrays(1, &emptyVao_);
  for (const MeshProgram& p : meshPrograms_)
    if (p.id) glDeleteProgram(p.id);
  for (GLuint program : {skyProgram_, sunProgram_, dimProgram_, groundPrograms_[0], groundPrograms_[1], depthProgram_})
    if (program) glDeleteProgram(program);
  for (Shape* g : {&skyDome_, &groundRings_}) {
    glDeleteVertexArrays(1, &g->vao);
    glDeleteBuffers(1, &g->vbo);
    glDeleteBuffers(1, &g->ebo);
  }
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  if (staticShadow_.framebuffer) glDeleteFramebuffers(1, &staticShadow_.framebuffer);
  if (staticShadow_.depth) glDeleteRenderbuffers(1, &staticShadow_.depth);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
}

const SceneRenderer::GpuMesh& SceneRenderer::mesh(const std::string& name, bool flat) {
  const std::string key = flat ? name + "\n(flat)" : name;
  if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
  MeshData data = makeMesh(name);
  if (flat) data = flattened(data);
  GpuMesh g;
  g.buffers = upload(data);
  for (const auto& p : data.parts) g.parts.emplace_back(p.firstIndex, p.indexCount);
  meshBounds(data, g.lo, g.hi);
  g.winding = solidWinding(data);
  return meshes_.emplace(key, std::move(g)).first->second;
}

void SceneRenderer::render(const engine::Engine& engine, int width, int height, GlTextures& textures, GLuint screen,
                           View view, const std::optional<engine::Colour>& dim) {
  stats_ = {};
  unflushed_ = 0;  // the last frame's went with it
  ++frame_;
  // Maps, mirrors and the shadow map are redrawn every other frame of play. After game frames
  // that were not drawn (a screenshot in the middle of a scenario) what they showed is old:
  // they are all drawn afresh.
  const bool afterUndrawnFrames = engine.time().frameCount > gameFrame_ + 1;
  gameFrame_ = engine.time().frameCount;
  const auto cameras = ready() ? camerasInDrawOrder(engine) : std::vector<engine::Camera*>{};
  // The screen shows the last screen camera: each clears the whole screen, so the ones before
  // it would be drawn for nothing.
  const engine::Camera* onScreen = nullptr;
  for (const engine::Camera* camera : cameras)
    if (!camera->targetTexture) onScreen = camera;
  if (!cameras.empty()) {
    dropGoneBatches();
    refreshBatches();
    const auto meshes = collectMeshes(engine);
    if (drawingOff("screen")) onScreen = nullptr;
    if (onScreen && view == View::HiddenByUi) {
      // Nothing of it would be seen. Its shadow map is not kept up either: the first frame that
      // shows the view again draws it afresh.
      onScreen = nullptr;
      shadowReady_ = false;
      stats_.viewHidden = true;
    }
    if (onScreen) {
      // The shadow map is redrawn every other frame (and whenever the screen's camera changes):
      // shadows lie still in the world, and a moving vehicle's lags a thirtieth of a second.
      if (quality_.shadows && (frame_ % 2 == 0 || afterUndrawnFrames || onScreen != shadowCamera_ || !shadowReady_)) {
        drawShadowMap(*onScreen, meshes);
        shadowCamera_ = onScreen;
        shadowReady_ = true;
      } else if (quality_.shadows) {
        stats_.shadowReused = true;
      }
    }
    // The maps and mirrors after the shadow map: the screen's first shadowed draw waits until a
    // software renderer has drawn the shadow map, and so until it has drawn what came before it.
    for (const engine::Camera* camera : cameras) {
      engine::Texture* target = camera->targetTexture.get();
      if (!target || drawingOff("targets")) continue;
      // A map or a mirror on the HUD is redrawn every other frame: at half the frame rate it
      // still follows the vehicle smoothly, for much less of the frame.
      GlTextures::Target& t = textures.targetFor(*target);
      if (t.drawn && frame_ % 2 != 0 && !afterUndrawnFrames) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
      drawCamera(*camera, meshes, t.width, t.height, false, textures);
      t.drawn = true;
      ++stats_.targetsDrawn;
    }
    if (onScreen) {
      const ScreenSize scene = sceneSize(quality_.renderScale, width, height);
      if ((scene.width < width || scene.height < height) && sceneTarget(scene.width, scene.height)) {
        // Drawn smaller, then scaled up onto the screen, filtered; the UI is drawn over it at
        // the screen's own size.
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_->framebuffer());
        drawCamera(*onScreen, meshes, scene.width, scene.height, true, textures);
        if (dim && dimProgram_) {
          // The UI's dimming layer, over the small picture: scaled up with it, it darkens the
          // screen as it would drawn there, for a quarter of the pixels and none blended on
          // the screen.
          glDisable(GL_DEPTH_TEST);
          glDepthMask(GL_FALSE);
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glUseProgram(dimProgram_);
          glUniform4f(glGetUniformLocation(dimProgram_, "uColour"), dim->r, dim->g, dim->b, dim->a);
          glBindVertexArray(emptyVao_);
          glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
          glDepthMask(GL_TRUE);
          stats_.screenDimmed = true;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget_->framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        stats_.scaledUp = true;
        // The copy waits for the whole 3D view; handed over now, it is made while the UI is
        // prepared.
        handOverNow();
      } else {
        glBindFramebuffer(GL_FRAMEBUFFER, screen);
        drawCamera(*onScreen, meshes, width, height, true, textures);
      }
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, screen);
  if (!onScreen) {
    // Nothing draws the screen: an empty frame.
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.05f, 0.05f, 0.06f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++stats_.screenClears;
  }
  glViewport(0, 0, width, height);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::handOver(long triangles) {
  if (quality_.handOverTriangles <= 0) return;
  unflushed_ += triangles;
  if (unflushed_ >= quality_.handOverTriangles) handOverNow();
}

void SceneRenderer::handOverNow() {
  if (quality_.handOverTriangles <= 0) return;
  glFlush();
  unflushed_ = 0;
  ++stats_.handOvers;
}

bool SceneRenderer::sceneTarget(int width, int height) {
  if (sceneTarget_ && sceneTarget_->width() == width && sceneTarget_->height() == height) return true;
  sceneTarget_.reset();  // the old size's buffers go before the new ones are made
  sceneTarget_ = std::make_unique<Offscreen>(width, height);
  if (!sceneTarget_->ok()) {
    std::fprintf(stderr, "./play: the 3D view cannot be drawn at its render scale; drawing it at the screen's size\n");
    sceneTarget_.reset();
    quality_.renderScale = 1;
    return false;
  }
  return true;
}

void SceneRenderer::drawShadowMap(const engine::Camera& camera, const std::vector<MeshDraw>& meshes) {
  const Vec3 sun = normalised(kSunDirection);
  const float reach = quality_.shadowReach;
  const int size = quality_.shadowMapSize;
  // The map covers the ground round the point the camera looks at, a little ahead of it, and
  // moves in whole texels so the shadows' edges stay still while the camera moves.
  const Vec3 eye = camera.object().position();
  Vec3 forward = camera.object().rotation().normalized().rotate({0, 0, 1});
  forward.y = 0;
  const float flat = forward.length();
  forward = flat > 1e-3f ? forward * (1.0f / flat) : Vec3{0, 0, 0};
  const Vec3 ahead{eye.x + forward.x * reach * 0.55f, 0, eye.z + forward.z * reach * 0.55f};
  const Vec3 up{0, 1, 0};
  const Vec3 right = normalised((sun * -1.0f).cross(up));
  const Vec3 lightUp = right.cross(sun * -1.0f);
  const float texel = 2 * reach / static_cast<float>(size);
  const long x = std::lround(ahead.dot(right) / texel), y = std::lround(ahead.dot(lightUp) / texel);
  float along = ahead.dot(sun);
  constexpr float kHeight = 250;  // the sun's eye above the centre: above the tallest building
  // The view from the sun over a square `half` texels from its centre (x, y) to each side.
  auto sunView = [&](long cx, long cy, float depthFrom, int half) {
    const Vec3 centre = right * (static_cast<float>(cx) * texel) + lightUp * (static_cast<float>(cy) * texel) + sun * depthFrom;
    return orthographic(static_cast<float>(half) * texel, 1, kHeight * 2) * lookAt(centre + sun * kHeight, centre, up);
  };

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glUseProgram(depthProgram_);
  const bool split = staticShadow_.framebuffer && !drawingOff("shadowpass");
  if (split) {
    // The static scenery's map is kept while this map lies inside it, the scenery is the same
    // and the depths stay well inside the range both measure.
    const int margin = (staticShadow_.size - size) / 2;
    std::vector<const engine::StaticScenery*> sceneries;
    for (const MeshDraw& draw : meshes)
      if (draw.scenery) sceneries.push_back(draw.scenery);
    StaticShadow& s = staticShadow_;
    if (!s.ready || std::labs(x - s.x) > margin || std::labs(y - s.y) > margin || std::fabs(along - s.along) > 50 ||
        sceneries != s.sceneries || s.batches != batchesChanged_) {
      s.ready = true;
      s.x = x, s.y = y, s.along = along;
      s.sceneries = std::move(sceneries);
      const Mat4 view = sunView(x, y, along, s.size / 2);
      glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
      glViewport(0, 0, s.size, s.size);
      glDisable(GL_SCISSOR_TEST);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.5f, 3.0f);
      glUniformMatrix4fv(depthViewProjection_, 1, GL_FALSE, view.data());
      drawShadowCasters(meshes, frustumOf(view), Casters::Static);
      s.batches = batchesChanged_;  // with those just merged for it
      glDisable(GL_POLYGON_OFFSET_FILL);
      stats_.staticShadowDrawn = true;
    }
    along = s.along;
  }
  const Mat4 lightViewProjection = sunView(x, y, along, size / 2);
  Mat4 toTexture = Mat4::translation({0.5f, 0.5f, 0.5f}) * Mat4::scaling({0.5f, 0.5f, 0.5f});
  shadowMatrix_ = toTexture * lightViewProjection;
  const Frustum frustum = frustumOf(lightViewProjection);
  shadowFrustum_ = frustum;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  // A border texel wide stays clear: looked up past the map's edge, the clamped lookup finds it
  // and everything out there is in the sun.
  if (split) {
    // Its part of the static scenery's map, copied (depth to depth, texel for texel), inside the
    // border; the border was cleared when the map was made and nothing draws there.
    const int margin = (staticShadow_.size - size) / 2;
    const GLint sx = static_cast<GLint>(x - staticShadow_.x) + margin, sy = static_cast<GLint>(y - staticShadow_.y) + margin;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadow_.framebuffer);
    glBlitFramebuffer(sx + 1, sy + 1, sx + size - 1, sy + size - 1, 1, 1, size - 1, size - 1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, size - 2, size - 2);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUniformMatrix4fv(depthViewProjection_, 1, GL_FALSE, lightViewProjection.data());
  if (!drawingOff("shadowpass")) drawShadowCasters(meshes, frustum, split ? Casters::Moving : Casters::All);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  stats_.shadowPass = true;
}

void SceneRenderer::drawShadowCasters(const std::vector<MeshDraw>& meshes, const Frustum& frustum, Casters which) {
  auto casts = [](const Bounds& b) { return castsShadow(b.lo, b.hi); };
  const Mat4 identity = Mat4::identity();
  for (const MeshDraw& draw : meshes) {
    if (draw.scenery) {
      if (which == Casters::Moving) continue;
      glUniformMatrix4fv(depthModel_, 1, GL_FALSE, identity.data());
      for (const Batch::Group& g : batch(*draw.scenery).groups) {
        if (g.seeThrough || !g.casts || !visible(frustum, g.bounds)) continue;
        glBindVertexArray(g.buffers.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        handOver(g.count / 3);
      }
      continue;
    }
    if (which == Casters::Static) continue;
    const GpuMesh& g = mesh(draw.renderer->mesh, false);
    const Bounds bounds = worldBounds(draw.world, g.lo, g.hi);
    if (!casts(bounds) || !visible(frustum, bounds)) continue;
    bool placed = false;
    for (std::size_t part = 0; part < g.parts.size(); ++part) {
      if (seeThroughColour(colourOf(materialOf(*draw.renderer, part)))) continue;
      if (!placed) {
        glUniformMatrix4fv(depthModel_, 1, GL_FALSE, draw.world.data());
        glBindVertexArray(g.buffers.vao);
        placed = true;
      }
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.parts[part].second), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(g.parts[part].first) * sizeof(uint32_t)));
    }
  }
}

void SceneRenderer::drawCamera(const engine::Camera& camera, const std::vector<MeshDraw>& meshes, int width, int height,
                               bool toScreen, GlTextures& textures) {
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  const Vec3 background = rgb(camera.background);
  const Vec3 horizon = mixRgb(background, {1, 1, 1}, 0.25f);
  const Vec3 zenith = background.scaled({0.55f, 0.68f, 0.95f});
  glClearColor(background.x, background.y, background.z, 1);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  // On the screen the sky and the ground fill every pixel the scene leaves: only the depth is
  // cleared. A render target shows its camera's background instead.
  if (toScreen) {
    glClear(GL_DEPTH_BUFFER_BIT);
    ++stats_.screenClears;
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  const float nearClip = std::max(camera.nearClip, 0.01f);
  const float farClip = std::max(camera.farClip, nearClip + 1.0f);
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  const Mat4 projection = Mat4::perspective(std::clamp(camera.fieldOfView, 1.0f, 179.0f), aspect, nearClip, farClip);
  const Mat4 viewProjection = projection * viewMatrix(camera.object());
  const Frustum frustum = frustumOf(viewProjection);
  const Vec3 eye = camera.object().position();
  const float hazeDistance = toScreen ? std::min(farClip * 0.45f, 900.0f) : 0.0f;
  const float hazeScale = hazeDistance > 0 ? 1.0f / (hazeDistance * hazeDistance) : 0.0f;
  const bool shadowed = toScreen && quality_.shadows && (stats_.shadowPass || stats_.shadowReused);
  // The smallest thing drawn on the screen, per metre away: a few of the view's pixels at its
  // middle. Maps and mirrors draw everything (a map's markers are small seen from above).
  const float pixel = 2 * std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * 3.14159265f / 360) / static_cast<float>(std::max(height, 1));
  const float smallest = toScreen && !drawingOff("smallfar") ? kSmallestPixels * pixel : 0;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  const Vec3 sun = normalised(kSunDirection);
  if (shadowed) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  }
  // The mesh programs take these when they first draw for this camera.
  cameraUniforms_ = {viewProjection, sun, eye, horizon, hazeScale};
  ++cameraPass_;
  glActiveTexture(GL_TEXTURE0);
  // Opaque parts first, unblended; then the ground and the sky where nothing covers them (with
  // a software renderer their shading is a good part of a frame, so the depth test skips every
  // pixel a mesh already holds); then the see-through parts, blended, over all of it.
  glDisable(GL_BLEND);
  if (!drawingOff("opaque")) drawMeshes(meshes, textures, false, shadowed, frustum, eye, smallest);
  if (toScreen) {
    const GLuint ground = groundPrograms_[shadowed ? 1 : 0];
    glUseProgram(ground);
    uniformMat4(ground, "uViewProjection", viewProjection);
    uniform3(ground, "uCamera", eye);
    uniform3(ground, "uHorizon", horizon);
    uniform3(ground, "uGrass", kGrass.scaled(kSkyLight));
    uniform3(ground, "uSunGrass", kGrass.scaled(kSunLight) * std::max(sun.y, 0.0f));
    glUniform1f(glGetUniformLocation(ground, "uGroundY"), kGroundY);
    glUniform1f(glGetUniformLocation(ground, "uReach"), farClip);
    glUniform1f(glGetUniformLocation(ground, "uHazeScale"), hazeScale);
    if (shadowed) {
      uniformMat4(ground, "uShadowMatrix", shadowMatrix_);
      glUniform1i(glGetUniformLocation(ground, "uShadowMap"), 1);
    }
    if (eye.y > kGroundY && !drawingOff("ground")) {
      glBindVertexArray(groundRings_.vao);
      glDrawElements(GL_TRIANGLES, groundRings_.count, GL_UNSIGNED_INT, nullptr);
    }
    const Vec3 sunColour = mixRgb(horizon, {1.0f, 0.96f, 0.85f}, 0.8f);
    glUseProgram(skyProgram_);
    uniformMat4(skyProgram_, "uViewProjection", viewProjection);
    uniform3(skyProgram_, "uCamera", eye);
    uniform3(skyProgram_, "uHorizon", horizon);
    uniform3(skyProgram_, "uZenith", zenith);
    uniform3(skyProgram_, "uSun", sun);
    uniform3(skyProgram_, "uSunColour", sunColour);
    glBindVertexArray(skyDome_.vao);
    if (!drawingOff("sky")) glDrawElements(GL_TRIANGLES, skyDome_.count, GL_UNSIGNED_INT, nullptr);
    // The sun's disc over the sky, behind everything else.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(sunProgram_);
    uniformMat4(sunProgram_, "uViewProjection", viewProjection);
    uniform3(sunProgram_, "uCamera", eye);
    uniform3(sunProgram_, "uSun", sun);
    uniform3(sunProgram_, "uSunColour", {1.0f, 0.97f, 0.88f});
    glBindVertexArray(emptyVao_);
    if (!drawingOff("sky")) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDepthMask(GL_TRUE);
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (!drawingOff("seethrough")) drawMeshes(meshes, textures, true, shadowed, frustum, eye, smallest);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (shadowed) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
}

// The parts of a pass in one list, sorted by distance: the opaque ones nearest first, so the
// depth test spares the shading of what they hide (with a software renderer the shading is
// most of a frame), the see-through ones furthest first, so each blends over what is behind.
void SceneRenderer::drawMeshes(const std::vector<MeshDraw>& meshes, GlTextures& textures, bool seeThrough, bool shadowed,
                               const Frustum& frustum, Vec3 eye, float smallest) {
  struct Item {
    float distance;
    Shading shading;
    bool shadowed;  // inside the shadow map's reach
    const Mat4* world;  // null: merged scenery, in world space already
    GLuint vao, texture;
    GLsizei count;
    std::uintptr_t offset;
    Colour colour;
    float worldTile;
    bool cornerColours;  // merged scenery: the colours are the corners'
    // A solid seen from outside: its back faces are left out (they would be hidden by its
    // front ones). Its way round in world space (solidWinding's sign), 0: both sides drawn.
    int winding;
  };
  std::vector<Item> items;
  items.reserve(meshes.size() * 2);
  // Opaque parts by the distance of their furthest corner: a floor or a wall behind the
  // vehicles comes after them, though its middle may be nearer. See-through ones by their middle.
  auto distanceTo = [&](const Bounds& b) {
    if (seeThrough) {
      const Vec3 c = (b.lo + b.hi) * 0.5f - eye;
      return c.dot(c);
    }
    const Vec3 far{std::max(std::fabs(b.lo.x - eye.x), std::fabs(b.hi.x - eye.x)), std::max(std::fabs(b.lo.y - eye.y), std::fabs(b.hi.y - eye.y)),
                   std::max(std::fabs(b.lo.z - eye.z), std::fabs(b.hi.z - eye.z))};
    return far.dot(far);
  };
  // A camera inside a solid (a bus's, in its shell) sees its inside: the back faces of what
  // is round it stay.
  auto around = [&](const Bounds& b) {
    constexpr float kMargin = 1.0f;  // the near plane's corners lie a little off the eye
    return eye.x > b.lo.x - kMargin && eye.x < b.hi.x + kMargin && eye.y > b.lo.y - kMargin && eye.y < b.hi.y + kMargin &&
           eye.z > b.lo.z - kMargin && eye.z < b.hi.z + kMargin;
  };
  for (const MeshDraw& draw : meshes) {
    if (draw.scenery) {
      for (const Batch::Group& g : batch(*draw.scenery).groups) {
        if (g.seeThrough != seeThrough) continue;
        if (!visible(frustum, g.bounds)) {
          ++stats_.culled;
          continue;
        }
        // Every piece in the square is at least as far as the square's nearest point: those too
        // small to see from there are left out.
        const GLsizei count = g.countFor(smallest * distanceFrom(eye, g.bounds.lo, g.bounds.hi));
        stats_.leftOutSmall += (g.count - count) / 3;
        if (count == 0) continue;
        GLuint texture = 0;
        const Shading shading = shadingOf(g.material.get(), textures, texture);
        items.push_back({distanceTo(g.bounds), shading, shadowed && visible(shadowFrustum_, g.bounds), nullptr, g.buffers.vao,
                         texture, count, 0, Colour{}, g.worldTile, true, seeThrough || around(g.bounds) ? 0 : g.winding});
      }
      continue;
    }
    const GpuMesh& smooth = mesh(draw.renderer->mesh, false);
    const Bounds bounds = worldBounds(draw.world, smooth.lo, smooth.hi);
    if (!visible(frustum, bounds)) {
      if (!seeThrough) ++stats_.culled;
      continue;
    }
    const float distance = distanceTo(bounds);
    const bool tooSmall = (bounds.hi - bounds.lo).length() < smallest * distanceFrom(eye, bounds.lo, bounds.hi);
    // What lies wholly outside the shadow map's reach is drawn without looking shadows up.
    const bool receives = shadowed && visible(shadowFrustum_, bounds);
    const bool solidFromHere = !seeThrough && !around(bounds);
    const int winding = draw.world.determinant3() < 0 ? -smooth.winding : smooth.winding;
    for (std::size_t part = 0; part < smooth.parts.size(); ++part) {
      const engine::Material* material = materialOf(*draw.renderer, part);
      const Colour c = colourOf(material);
      if (seeThroughColour(c) != seeThrough) continue;
      if (tooSmall) {
        stats_.leftOutSmall += smooth.parts[part].second / 3;
        continue;
      }
      GLuint texture = 0;
      const Shading shading = shadingOf(material, textures, texture);
      // A flat-shaded material draws its part from the mesh's flattened twin (same parts).
      const GpuMesh& g = material && material->flatShading ? mesh(draw.renderer->mesh, true) : smooth;
      items.push_back({distance, shading, receives, &draw.world, g.buffers.vao, texture, static_cast<GLsizei>(g.parts[part].second),
                       static_cast<std::uintptr_t>(g.parts[part].first) * sizeof(uint32_t), c, material ? material->worldTile : 0, false,
                       solidFromHere ? winding : 0});
    }
  }
  std::stable_sort(items.begin(), items.end(), [seeThrough](const Item& a, const Item& b) {
    return seeThrough ? a.distance > b.distance : a.distance < b.distance;
  });
  const MeshProgram* current = nullptr;
  const Mat4* placed = nullptr;
  bool placedAny = false;
  GLuint bound = 0, boundTexture = 0;
  int culling = 0;
  glBindTexture(GL_TEXTURE_2D, 0);
  const Mat4 identity = Mat4::identity();
  for (const Item& item : items) {
    const MeshProgram& p = program(item.shading, item.shadowed);
    if (!p.id) continue;
    if (&p != current) {
      glUseProgram(p.id);
      current = &p;
      placedAny = false;
    }
    if (!placedAny || placed != item.world) {
      const Mat4& world = item.world ? *item.world : identity;
      glUniformMatrix4fv(p.model, 1, GL_FALSE, world.data());
      const auto normal = world.normalMatrix();
      glUniformMatrix3fv(p.normal, 1, GL_FALSE, normal.data());
      placed = item.world;
      placedAny = true;
    }
    if (bound != item.vao) {
      glBindVertexArray(item.vao);
      bound = item.vao;
    }
    // A mesh's colour is the same for all its corners: the colour attribute's value while the
    // mesh's vertex array reads no colours.
    if (item.winding != culling) {
      if (!item.winding) glDisable(GL_CULL_FACE);
      else if (!culling) glEnable(GL_CULL_FACE);
      // The view turns the world's right-handed way round into the screen's other way (the
      // game's z is forward, OpenGL's towards the eye): counter-clockwise in the world is
      // clockwise on the screen.
      if (item.winding) glFrontFace(item.winding > 0 ? GL_CW : GL_CCW);
      culling = item.winding;
    }
    if (!item.cornerColours) glVertexAttrib4f(3, item.colour.r, item.colour.g, item.colour.b, item.colour.a);
    if (item.shading == Shading::WorldTexture) glUniform1f(p.worldTile, item.worldTile);
    if (boundTexture != item.texture) {
      glBindTexture(GL_TEXTURE_2D, item.texture);
      boundTexture = item.texture;
    }
    glDrawElements(GL_TRIANGLES, item.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(item.offset));
    handOver(item.count / 3);
    ++stats_.meshDraws;
    stats_.triangles += item.count / 3;
  }
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
}

}  // namespace stopline::window
