/*
 * Turns shader text into linked GL programs and mirrors engine textures as GL objects. Both
 * texture caches are keyed by the engine texture's address and filled on first use. An image's
 * pixels are converted to bytes and uploaded by textureFor, while a render target's storage is
 * made by targetFor and only looked up by textureFor, once its drawn flag has been set. Zero
 * stands for failure or nothing to show throughout. Every call except the joining of shader source
 * needs a current GL context.
 */
#include "app/window/gl_textures.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace stopline::window {

// The version line has to come before everything else in a shader, so it leads and the defines
// follow it. Nothing is inserted between the parts, so defines must bring its own trailing newline
// or its last line runs into the body.
std::string shaderSource(const char* defines, const char* body) {
#ifdef __EMSCRIPTEN__
  // GLSL ES gives fragment shaders no default precision for float or for sampler2DShadow, so a
  // body that uses them without these lines would not compile.
  const char* prefix =
      "#version 300 es\n"
      "precision highp float;\n"
      "precision highp int;\n"
      "precision highp sampler2D;\n"
      "precision highp sampler2DShadow;\n";
#else
  const char* prefix = "#version 330 core\n";
#endif
  return std::string(prefix) + defines + body;
}

GLuint buildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  auto compile = [name](GLenum kind, const char* source) -> GLuint {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      std::fprintf(stderr, "./play: the %s shader does not compile: %s\n", name, log);
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  };
  // Both stages are compiled before either result is checked, so one run reports the errors of
  // both.
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it together with the program, so this is
  // right whether or not the link succeeded.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "./play: the %s shaders do not link: %s\n", name, log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Deletes the GL names held by both maps, so the context that made them must still be current when
// this runs.
GlTextures::~GlTextures() {
  for (auto& [t, image] : images_) glDeleteTextures(1, &image.texture);
  for (auto& [t, target] : targets_) {
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.colour);
    glDeleteRenderbuffers(1, &target.depth);
  }
}

GLuint GlTextures::textureFor(const engine::Texture& texture) {
  if (texture.renderTarget) {
    // A lookup with find, not operator[], so asking for an undrawn target adds no empty entry.
    auto it = targets_.find(&texture);
    return it != targets_.end() && it->second.drawn ? it->second.colour : 0;
  }
  const std::size_t count = static_cast<std::size_t>(std::max(texture.width, 0)) * static_cast<std::size_t>(std::max(texture.height, 0));
  // Returns before the map is touched when a side is zero or negative, or when there are fewer
  // pixels than width × height, which the conversion loop would otherwise read past.
  if (count == 0 || texture.pixels.size() < count) return 0;
  Image& image = images_[&texture];
  // Only the dimensions and the pixel count are compared, not the colours. A hit binds nothing, so
  // the caller has to bind the returned name itself.
  if (image.texture && image.width == texture.width && image.height == texture.height && image.pixels == texture.pixels.size())
    return image.texture;
  if (!image.texture) glGenTextures(1, &image.texture);
  std::vector<unsigned char> rgba(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const engine::Colour& c = texture.pixels[i];
    const float channels[4] = {c.r, c.g, c.b, c.a};
    // Clamps, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 1.0 becomes
    // 255.5, which truncates to 255.
    for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = static_cast<unsigned char>(std::clamp(channels[k], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  glBindTexture(GL_TEXTURE_2D, image.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Row 0 is the bottom row, as OpenGL has it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Repeating textures are seen far off and at a slant (the road markings): mipmapped.
  if (texture.wrap == engine::Texture::Wrap::Repeat) {
    // Has to follow the upload, since the smaller levels are computed from level 0.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = texture.wrap == engine::Texture::Wrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  image.width = texture.width;
  image.height = texture.height;
  image.pixels = texture.pixels.size();
  return image.texture;
}

// Returns a reference into the map, which stays valid as other targets are added. The caller binds
// the framebuffer; a call that builds or resizes one leaves framebuffer 0 bound.
GlTextures::Target& GlTextures::targetFor(const engine::Texture& texture) {
  Target& t = targets_[&texture];
  const int width = texture.width > 0 ? texture.width : 512;
  const int height = texture.height > 0 ? texture.height : 512;
  if (t.framebuffer && t.width == width && t.height == height) return t;
  // The GL names are made once and kept across a resize; only the storage behind them is allocated
  // again below.
  if (!t.framebuffer) {
    glGenFramebuffers(1, &t.framebuffer);
    glGenTextures(1, &t.colour);
    glGenRenderbuffers(1, &t.depth);
  }
  t.width = width;
  t.height = height;
  glBindTexture(GL_TEXTURE_2D, t.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and this texture has only level 0, so without a
  // plain filter it could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  // An incomplete framebuffer is reported but still returned, and since its size is already
  // recorded the message is not repeated until the size changes.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    std::fprintf(stderr, "./play: the render target '%s' cannot be drawn into\n", texture.name.c_str());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return t;
}

}  // namespace stopline::window
