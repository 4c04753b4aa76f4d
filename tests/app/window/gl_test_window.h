#pragma once
// What the window's drawing tests share: a hidden window with an OpenGL 3.3 core context and an
// offscreen target of the test's size to draw into, and its pixels read back top row first.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/window/gl.h"
#include "app/window/offscreen.h"

namespace stopline::window {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class GlTestWindow {
 public:
  GlTestWindow() = default;
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;
  ~GlTestWindow() { close(); }

  // Opens the window, its context and the target; says why a test cannot draw here (no display,
  // no context), or nothing when it can.
  std::string open(const char* title, int width, int height) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no display (run under xvfb-run)";
#ifdef __SANITIZE_ADDRESS__
    // The leak checker does not survive walking the software GL's threads in this process (it
    // crashes now and then). Under the sanitizers the drawing runs in the screenshot tests' game
    // processes instead, as a player's does.
    return "a GL context in the test process under the leak checker";
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("no video: ") + SDL_GetError();
    sdl_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return std::string("no window: ") + SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) return std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    target_ = std::make_unique<Offscreen>(width, height);
    width_ = width;
    height_ = height;
    return {};
  }

  // The target goes before the context, the context before the window.
  void close() {
    target_.reset();
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdl_) SDL_Quit();
    sdl_ = false;
  }

  Offscreen& target() { return *target_; }

  // The target's pixels, RGBA, the top row first.
  std::vector<unsigned char> read() const {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> topDown(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::copy_n(&pixels[static_cast<std::size_t>(height_ - 1 - y) * row], row, &topDown[static_cast<std::size_t>(y) * row]);
    return topDown;
  }

 private:
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<Offscreen> target_;
  int width_ = 0, height_ = 0;
};

}  // namespace stopline::window
