#pragma once
// The GPU side of the engine's textures: an image texture is uploaded the first time it is
// drawn (again when its size changes); a render-target texture gets a framebuffer with a
// colour texture and a depth buffer that its camera draws into and RawImages show.
// Textures are resources that live for the whole run, so they are known by address.
#include <map>

#include "app/window/gl.h"
#include "platform/engine/render.h"

namespace stopline::window {

class GlTextures {
 public:
  struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    bool drawn = false;  // a camera has drawn into it
  };

  GlTextures() = default;
  ~GlTextures();
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;

  // The GL texture to show for an engine texture (a render target's colour texture); 0 for a
  // render target nothing has drawn into yet.
  GLuint textureFor(const engine::Texture& texture);
  // The framebuffer a camera draws into; 512 × 512 when the texture names no size.
  Target& targetFor(const engine::Texture& texture);

 private:
  struct Image {
    GLuint texture = 0;
    int width = 0, height = 0;
    std::size_t pixels = 0;
  };
  std::map<const engine::Texture*, Image> images_;
  std::map<const engine::Texture*, Target> targets_;
};

}  // namespace stopline::window
