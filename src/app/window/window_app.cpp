#include "app/window/window_app.h"

#include <SDL.h>
#include <sys/resource.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <charconv>
#include <ctime>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "app/headless/cli.h"
#include "app/headless/runner.h"
#include "app/window/ad_overlay.h"
#include "app/window/audio_mixer.h"
#include "app/window/frame_clock.h"
#include "app/window/game_driver.h"
#include "app/window/gl.h"
#include "app/window/input.h"
#include "app/window/offscreen.h"
#include "app/window/png_file.h"
#include "app/window/scene_renderer.h"
#include "app/window/start_up.h"
#include "app/window/ui_painter.h"
#include "app/window/ui_renderer.h"
#include "app/window/ui_scene.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"

namespace stopline::window {
namespace {

namespace fs = std::filesystem;

constexpr int kExitWindowFailed = 1;
constexpr int kExitCannotStart = 3;
constexpr int kMouse = 0;  // the mouse's finger id

std::string lowerKeyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// SDL, the window and its GL context, ImGui; torn down in reverse. With the fonts and the
// sounds every game played in it uses, made while the window opens.
class Display {
 public:
  // SDL itself. The game's other threads start only after it: SDL's start may fork a helper
  // (D-Bus), and a fork while another thread holds a lock can leave the child stuck.
  bool start() {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // The display server the environment names, and no other: SDL would otherwise try Wayland
    // after a failed X display, and the Wayland library complains about XDG_RUNTIME_DIR on
    // standard error before the game can say what is wrong. SDL_VIDEODRIVER still wins.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
#ifndef __EMSCRIPTEN__  // the browser has one display, the page's canvas
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER) != 0) {
      const char* display = std::getenv("DISPLAY");
      std::fprintf(stderr, "stopline: cannot open a window: %s (DISPLAY=%s%s%s)\n", SDL_GetError(), display ? display : "",
                   wayland && *wayland ? ", WAYLAND_DISPLAY=" : "", wayland && *wayland ? wayland : "");
      return false;
    }
    sdl_ = true;
    // Without a display server SDL falls back to a driver that draws nowhere: say so and stop
    // rather than play an invisible game.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
      const char* display = std::getenv("DISPLAY");
      std::fprintf(stderr, "stopline: cannot open a window: no display server answers at DISPLAY=%s (SDL could only use '%s')\n",
                   display ? display : "", driver.c_str());
      return false;
    }
    fonts.startLoading();
    sounds.emplace();
    return true;
  }

  // The window, its GL context and ImGui (after start).
  bool open(const WindowOptions& o) {
#ifdef __EMSCRIPTEN__
    // In the browser: WebGL 2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    // The gallery's measures are taken in a window on screen, as a player's frames are.
    if ((o.screenshot || o.frameCost) && !o.gallery)
      flags |= SDL_WINDOW_HIDDEN;
    else
      flags |= SDL_WINDOW_RESIZABLE | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("Stopline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
      std::fprintf(stderr, "stopline: cannot open a window: %s\n", SDL_GetError());
      return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
      std::fprintf(stderr, "stopline: no OpenGL 3.3 core context: %s\n", SDL_GetError());
      return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    // Vsync while playing; where the driver refuses it (Xvfb, some remote displays) the frame
    // loop keeps to the display's rate itself.
    const bool measuring = o.screenshot || o.frameCost || o.gallery;
    vsync = !measuring && SDL_GL_SetSwapInterval(1) == 0;
    if (measuring) SDL_GL_SetSwapInterval(0);
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refreshRate = mode.refresh_rate;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext(fonts.atlas());
    imgui_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
#ifdef __EMSCRIPTEN__
    ImGui_ImplOpenGL3_Init("#version 300 es");
#else
    ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
    backends_ = true;
    return true;
  }

  ~Display() {
    if (backends_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    if (imgui_) ImGui::DestroyContext();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
  }

  SDL_Window* window() const { return window_; }
  void drawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
  }

  Fonts fonts;
  std::optional<SoundBank> sounds;  // from start()
  bool vsync = false;
  int refreshRate = 60;

 private:
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool imgui_ = false;
  bool backends_ = false;
};

class WindowGame {
 public:
  WindowGame(const WindowOptions& options, Display& display, app::GameSession& session)
      : options_(options),
        display_(display),
        session_(session),
        renderer_(options.quality),
        presenter_(AdPresenter::Settings{5.0, options.closeAdsAfter}),
        overlay_(display.fonts),
        painter_(display.fonts, textures_),
        bridge_(*display.sounds, mixer_) {
    display_.drawableSize(width_, height_);
    setScreenSize(session_, width_, height_);
    items_ = collectUi(session_.engine());
  }
  ~WindowGame() {
    if (pad_) SDL_GameControllerClose(pad_);
  }
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  int play() {
    AudioDevice device(mixer_);
    startPlaying();
    while (!quit_) playFrame();
    mixer_.stopAll();
    return 0;
  }

#ifdef __EMSCRIPTEN__
  // In the browser the page calls each frame (requestAnimationFrame): this returns at once and
  // the game, its sound and its window live on for as long as the page is open.
  void playInBrowser() {
    audio_ = std::make_unique<AudioDevice>(mixer_);
    startPlaying();
    emscripten_set_main_loop_arg([](void* game) { static_cast<WindowGame*>(game)->browserFrame(); }, this, 0, false);
  }

  // A page cannot close its own tab: when the player quits, the frames stop, the sound goes
  // quiet and the page says so.
  void browserFrame() {
    playFrame();
    if (!quit_) return;
    emscripten_cancel_main_loop();
    mixer_.stopAll();
    EM_ASM({ if (Module.stoplineQuit) Module.stoplineQuit(); });
  }
#endif

  void startPlaying() {
    clock_ = FrameClock(kFrameStep, 0.25);
    last_ = SDL_GetPerformanceCounter();
  }

  // One display frame of play: the input, the engine frames the real time asks for, a picture.
  void playFrame() {
    pollEvents();
    const Uint64 now = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const int frames = clock_.advance(static_cast<double>(now - last_) / frequency);
    last_ = now;
    display_.drawableSize(width_, height_);
    for (int i = 0; i < frames && !quit_; ++i) {
      feedInput();
      const int before = session_.engine().sceneId();
      stepFrame(session_, presenter_, width_, height_, clock_.step());
      awaitingFirstFrames_ = session_.engine().sceneId() != before;
      bridge_.sync(session_.engine().audio());
      if (session_.engine().quitRequested()) quit_ = true;
    }
    // A scene that has just replaced another has not run its first frames: its picture would
    // show what the scene file holds (a coin count of 0, an unpainted car) for one frame.
    if (awaitingFirstFrames_) {
#ifndef __EMSCRIPTEN__
      SDL_Delay(1);
#endif
      return;
    }
    items_ = collectUi(session_.engine());
    draw(0);
    SDL_GL_SwapWindow(display_.window());
#ifndef __EMSCRIPTEN__
    // A minimised window is not vsynced, and some displays never are: keep to the display's
    // rate (or the game's target frame rate, when it asks for fewer) instead of spinning.
    int fps = display_.refreshRate;
    if (const int target = session_.engine().targetFrameRate(); target > 0) fps = std::min(fps, target);
    if (!display_.vsync || (SDL_GetWindowFlags(display_.window()) & SDL_WINDOW_MINIMIZED) ||
        session_.engine().targetFrameRate() > 0)
      paceTo(fps);
#endif
  }

  int screenshot(const std::filesystem::path& file) {
    runUntil(session_, presenter_, width_, height_, options_.at);
    if (auto why = capture(file)) {
      std::fprintf(stderr, "stopline: %s\n", why->c_str());
      return kExitWindowFailed;
    }
    return 0;
  }

  // Sleeps until 1/fps after the last frame went on screen.
  void paceTo(int fps) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / static_cast<Uint64>(std::max(fps, 1));
    const Uint64 now = SDL_GetPerformanceCounter();
    if (lastPaced_ != 0 && now < lastPaced_ + period) SDL_Delay(static_cast<Uint32>((lastPaced_ + period - now) * 1000 / frequency));
    lastPaced_ = SDL_GetPerformanceCounter();
  }

  // The drawing cost of the view at --at: the frame is stepped there, then drawn `count` times
  // (each finished on the GPU side, as a presented frame is), and the cost printed per frame.
  int frameCost(int count) {
    runUntil(session_, presenter_, width_, height_, options_.at);
    items_ = collectUi(session_.engine());
    auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    draw(0);  // the first draw uploads meshes and textures: not counted
    glFinish();
    const double cpuStart = cpu();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      draw(0);
      SDL_GL_SwapWindow(display_.window());
      glFinish();
    }
    const double cpuMs = (cpu() - cpuStart) * 1000 / count;
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count() / count;
    std::printf("frame cost at %.1f s (%dx%d, scene %s): %.1f ms of CPU and %.1f ms of wall time per frame (%.0f fps)\n",
                options_.at, width_, height_, session_.engine().activeSceneName().c_str(), cpuMs, wallMs,
                wallMs > 0 ? 1000 / wallMs : 0.0);
    return 0;
  }

  // The gallery's frame: only events are read; the picture is drawn for the screenshots.
  void galleryFrame() {
    pollEvents();
    if (quit_) throw std::runtime_error("the window was closed");
  }

  // What one view costs to draw: `count` frames drawn back to back (each finished, as a
  // presented frame is), then three seconds kept to 30 frames a second as play does, with the
  // frames it reached and the process's CPU use then (the software renderer's threads too).
  struct ViewCost {
    double cpuMs = 0, wallMs = 0;   // per frame, back to back
    double pacedFps = 0, pacedCpu = 0;  // at the 30 fps cap: frames a second, CPU in % of one core
  };
  ViewCost measureView(int count) {
    auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    using Clock = std::chrono::steady_clock;
    items_ = collectUi(session_.engine());
    draw(0);
    SDL_GL_SwapWindow(display_.window());
    glFinish();
    ViewCost cost;
    double cpuStart = cpu();
    auto wallStart = Clock::now();
    for (int i = 0; i < count; ++i) {
      draw(0);
      SDL_GL_SwapWindow(display_.window());
      glFinish();
    }
    cost.cpuMs = (cpu() - cpuStart) * 1000 / count;
    cost.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count() / count;
    constexpr int kPacedFrames = 90;
    lastPaced_ = 0;
    paceTo(30);
    cpuStart = cpu();
    wallStart = Clock::now();
    for (int i = 0; i < kPacedFrames; ++i) {
      pollEvents();
      draw(0);
      SDL_GL_SwapWindow(display_.window());
      paceTo(30);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    cost.pacedFps = kPacedFrames / wall;
    cost.pacedCpu = (cpu() - cpuStart) / wall * 100;
    return cost;
  }

  // A scenario played on screen: after each of its frames, draw and keep to real time.
  // With --close-ads-after, the full-screen ads the scenario leaves up close on their own as in
  // play, so a scenario written headless can be watched past them.
  void presentScenarioFrame(double frameTime) {
    pollEvents();
    if (quit_) throw std::runtime_error("the window was closed");
    if (options_.closeAdsAfter) presenter_.update(session_.ads(), frameTime);
    bridge_.sync(session_.engine().audio());
    display_.drawableSize(width_, height_);
    setScreenSize(session_, width_, height_);
    items_ = collectUi(session_.engine());
    draw(0);
    SDL_GL_SwapWindow(display_.window());
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 due = lastPresent_ + static_cast<Uint64>(frameTime * static_cast<double>(frequency));
    Uint64 now = SDL_GetPerformanceCounter();
    if (lastPresent_ != 0 && now < due) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
    lastPresent_ = SDL_GetPerformanceCounter();
  }

  // Draws the frame as it is now into a PNG file; the reason when it cannot.
  std::optional<std::string> capture(const std::filesystem::path& file) {
    items_ = collectUi(session_.engine());
    Offscreen target(width_, height_);
    if (!target.ok()) return std::string("cannot draw the screenshot offscreen");
    draw(target.framebuffer());
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::string error;
    if (!writePng(file, width_, height_, pixels, /*bottomRowFirst=*/true, error)) return error;
    return std::nullopt;
  }

 private:
  void draw(GLuint framebuffer) {
    const bool ui = !drawingOff("ui");
    renderer_.render(session_.engine(), width_, height_, textures_, framebuffer,
                     ui && hidesScreen(items_, width_, height_) ? View::HiddenByUi : View::Shown,
                     ui ? screenDim(items_, width_, height_) : std::nullopt);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();
    pointer_.refresh(items_);
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    painter_.draw(list, session_.engine(), items_, pointer_, width_, height_, renderer_.lastFrame().screenDimmed);
    painter_.drawLabels(list, session_.engine().gui());
    overlay_.draw(*ImGui::GetForegroundDrawList(), session_.ads(), presenter_, width_, height_);
    drawNotice();
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width_, height_);
    if (ui) ui_.render(*ImGui::GetDrawData(), width_, height_);
  }

  // What the player must know about their saved progress (a damaged store restored, a
  // read-only one): a box at the top of the screen for the first seconds of play.
  // While saves fail (a full disk), that is said in the same box for as long as it lasts.
  void drawNotice() {
    constexpr double kNoticeSeconds = 15;
    const std::string& problem = session_.engine().prefs().saveProblem();
    const std::string notice = !problem.empty() ? "Progress is not being saved: " + problem + "; the game keeps trying"
                               : session_.engine().time().realTime <= kNoticeSeconds ? session_.notice()
                                                                                      : std::string();
    if (notice.empty()) return;
    // Drawn straight into the foreground (an ImGui window would need a frame to find its size).
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    const float w = static_cast<float>(width_);
    const float boxWidth = std::min(w * 0.9f, 980.0f), pad = 14;
    const ImVec2 text = ImGui::CalcTextSize(notice.c_str(), nullptr, false, boxWidth - 2 * pad);
    const ImVec2 a((w - boxWidth) / 2, 16), b(a.x + boxWidth, a.y + text.y + 2 * pad);
    list.AddRectFilled(a, b, IM_COL32(20, 22, 28, 235), 8);
    list.AddRect(a, b, IM_COL32(240, 190, 40, 255), 8, 0, 2);
    list.AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(a.x + pad, a.y + pad), IM_COL32(255, 255, 255, 255),
                 notice.c_str(), nullptr, boxWidth - 2 * pad);
  }

  // The game controller as the driving controls read it: left stick steers, the right trigger
  // accelerates, the left one brakes, A or the right shoulder is the handbrake.
  engine::Gamepad gamepad() const {
    engine::Gamepad g;
    if (!pad_ || !SDL_GameControllerGetAttached(pad_)) return g;
    auto axis = [&](SDL_GameControllerAxis a) { return static_cast<float>(SDL_GameControllerGetAxis(pad_, a)) / 32767.0f; };
    auto deadZone = [](float v, float zone) {
      float m = std::fabs(v);
      return m < zone ? 0.0f : std::copysign(std::min(1.0f, (m - zone) / (1 - zone)), v);
    };
    g.connected = true;
    g.steer = deadZone(axis(SDL_CONTROLLER_AXIS_LEFTX), 0.15f);
    g.throttle = deadZone(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.05f);
    g.brake = deadZone(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.05f);
    g.handbrake = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A) ||
                  SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    return g;
  }

  // What the next engine frame sees of the pointers and keys.
  void feedInput() {
    engine::Input& input = session_.engine().input();
    input.touches = touches_.nextFrame();
    input.pointer = mouse_;
    input.pointerDown = touches_.held(kMouse);
    input.keys = keys_.all();
    input.gamepad = gamepad();
    pointer_.flush(session_.engine());
  }

  engine::Vec2 toScreen(float x, float y) const { return fromTopLeft(x, y, height_); }

  void pointerDown(int id, float x, float y) {
    if (overlay_.press(x, y, session_.ads(), presenter_, width_, height_)) {
      swallowed_.insert(id);
      return;
    }
    const engine::Vec2 p = toScreen(x, y);
    touches_.press(id, p);
    pointer_.down(id, p, items_);
  }

  void pointerMove(int id, float x, float y) {
    if (swallowed_.count(id)) return;
    const engine::Vec2 p = toScreen(x, y);
    touches_.move(id, p);
    pointer_.move(id, p, items_);
  }

  void pointerUp(int id, float x, float y) {
    if (swallowed_.erase(id)) return;
    const engine::Vec2 p = toScreen(x, y);
    touches_.release(id, p);
    pointer_.up(id, p, items_);
  }

  int fingerId(SDL_FingerID finger) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    int id = 1;
    std::set<int> used;
    for (const auto& [f, i] : fingers_) used.insert(i);
    while (used.count(id)) ++id;
    fingers_[finger] = id;
    return id;
  }

  void loseFocus() {
    touches_.releaseAll();
    pointer_.cancelAll();
    keys_.releaseAll();
    swallowed_.clear();
    session_.ads().appWentToBackground();
  }

  void toggleFullscreen() {
    SDL_Window* w = display_.window();
    const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  void pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) loseFocus();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
            session_.ads().appCameToForeground();
          if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.hover(std::nullopt);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;
          mouse_ = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          pointer_.hover(mouse_);
          if (touches_.held(kMouse) || swallowed_.count(kMouse))
            pointerMove(kMouse, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          mouse_ = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          pointerDown(kMouse, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          pointerUp(kMouse, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          break;
        case SDL_FINGERDOWN:
          pointerDown(fingerId(e.tfinger.fingerId), e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_));
          break;
        case SDL_FINGERMOTION:
          pointerMove(fingerId(e.tfinger.fingerId), e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_));
          break;
        case SDL_FINGERUP: {
          const int id = fingerId(e.tfinger.fingerId);
          pointerUp(id, e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_));
          fingers_.erase(e.tfinger.fingerId);
          break;
        }
        case SDL_KEYDOWN:
          if (e.key.repeat) break;
          if (e.key.keysym.sym == SDLK_F11) toggleFullscreen();
          keys_.set(lowerKeyName(e.key.keysym.sym), true);
          break;
        case SDL_KEYUP: keys_.set(lowerKeyName(e.key.keysym.sym), false); break;
        case SDL_CONTROLLERDEVICEADDED:
          if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (pad_ && SDL_GameControllerGetJoystick(pad_) == SDL_JoystickFromInstanceID(e.cdevice.which)) {
            SDL_GameControllerClose(pad_);
            pad_ = nullptr;
          }
          break;
        default: break;
      }
    }
  }

  const WindowOptions& options_;
  Display& display_;
  app::GameSession& session_;
  GlTextures textures_;
  SceneRenderer renderer_;
  AdPresenter presenter_;
  AdOverlay overlay_;
  UiPainter painter_;
  UiRenderer ui_;
  Mixer mixer_;
  AudioBridge bridge_;
  TouchTracker touches_;
  UiPointer pointer_;
  KeyState keys_;
  std::vector<UiItem> items_;
  std::set<int> swallowed_;
  std::map<SDL_FingerID, int> fingers_;
  engine::Vec2 mouse_;
  int width_ = 1;
  int height_ = 1;
  bool quit_ = false;
  SDL_GameController* pad_ = nullptr;  // the first game controller plugged in
  bool awaitingFirstFrames_ = false;    // the last step changed the scene: draw after the next one
  Uint64 lastPresent_ = 0;  // when the last scenario frame went on screen
  Uint64 lastPaced_ = 0;    // when the last paced frame went on screen
  FrameClock clock_{kFrameStep, 0.25};
  Uint64 last_ = 0;                      // when the last display frame began
  std::unique_ptr<AudioDevice> audio_;   // the browser's: open for as long as the page
};

bool parseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

// Plays a scenario on screen at real speed, the way the headless runner plays it.
class WindowScreen : public app::ScenarioScreen {
 public:
  WindowScreen(const WindowOptions& options, Display& display, app::GameSession& session, double frameTime)
      : game_(options, display, session), frameTime_(frameTime) {}
  void frameDone() override { game_.presentScenarioFrame(frameTime_); }
  std::optional<std::string> screenshot(const std::filesystem::path& file) override { return game_.capture(file); }

 private:
  WindowGame game_;
  double frameTime_;
};

// The gallery: its scenarios played in the window as fast as the game steps, each screenshot
// step writing its picture into the gallery's folder (under the file name the step gives).
class GalleryScreen : public app::ScenarioScreen {
 public:
  GalleryScreen(const WindowOptions& options, Display& display, app::GameSession& session)
      : options_(options), game_(options, display, session) {}
  void frameDone() override { game_.galleryFrame(); }
  std::optional<std::string> screenshot(const std::filesystem::path& file) override {
    const fs::path out = *options_.gallery / file.filename();
    if (auto why = game_.capture(out)) return why;
    if (options_.frameCost) {
      const auto c = game_.measureView(*options_.frameCost);
      std::printf("| %-28s | %6.1f | %6.1f | %5.1f | %5.0f%% |\n", file.stem().string().c_str(), c.wallMs, c.cpuMs,
                  c.pacedFps, c.pacedCpu);
    } else {
      std::printf("%s\n", out.string().c_str());
    }
    std::fflush(stdout);
    return std::nullopt;
  }

 private:
  const WindowOptions& options_;
  WindowGame game_;
};

// STOPLINE_GALLERY_ONLY (comma-separated parts of file names) plays only the gallery files
// that hold one of them, to measure a few views again.
bool galleryPicks(const std::string& stem) {
  const char* only = std::getenv("STOPLINE_GALLERY_ONLY");
  if (!only || !*only) return true;
  std::string list = only;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && stem.find(list.substr(start, end - start)) != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

// The gallery's scenarios: scripts/gallery/*.yaml beside the game's assets, in name order.
std::vector<fs::path> galleryScenarios() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(STOPLINE_ASSETS_DIR).parent_path() / "scripts" / "gallery", ec))
    if (entry.path().extension() == ".yaml" && galleryPicks(entry.path().stem().string())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

int runGallery(const WindowOptions& options, Display& display) {
  std::error_code ec;
  fs::create_directories(*options.gallery, ec);
  if (!fs::is_directory(*options.gallery, ec)) {
    std::fprintf(stderr, "./play: cannot write the gallery into %s: not a folder that can be made\n", options.gallery->string().c_str());
    return kExitWindowFailed;
  }
  const auto files = galleryScenarios();
  if (files.empty()) {
    std::fprintf(stderr, "./play: no gallery scenarios in scripts/gallery\n");
    return kExitWindowFailed;
  }
  if (options.frameCost) {
    int w = 0, h = 0;
    display.drawableSize(w, h);
    std::printf("%d x %d, %d frames back to back, then 3 s at the 30 fps cap\n", w, h, *options.frameCost);
    std::printf("| view                         | wall ms | CPU ms | fps at cap | CPU at cap |\n|---|---|---|---|---|\n");
  }
  for (const fs::path& file : files) {
    app::RunOptions run;
    run.screen = [&](app::GameSession& session) { return std::make_unique<GalleryScreen>(options, display, session); };
    app::RunResult result = app::runScenarioFile(file, run);
    if (result.exitCode != 0) {
      std::fprintf(stderr, "%s\n", result.message.c_str());
      return result.exitCode;
    }
  }
  if (options.frameCost) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("the window's peak memory: %ld MB\n", usage.ru_maxrss / 1024);
  }
  return 0;
}

int runWindowScenario(const WindowOptions& options, Display& display) {
  const auto started = std::chrono::steady_clock::now();
  app::RunOptions run;
  run.prefsPath = options.prefsPath;
  run.startScene = options.scene;
  run.dt = options.dt;
  run.readAhead = true;
  const double frameTime = options.dt.value_or(app::kDefaultFrameTime);
  run.screen = [&](app::GameSession& session) {
    return std::make_unique<WindowScreen>(options, display, session, frameTime);
  };
  // The same lines as headless: the failure, or "passed: ...".
  return app::reportRun(app::runScenarioFile(*options.scenario, run), started, std::cerr);
}

int runWindow(const WindowOptions& options) {
  if (options.screenshot) {
    const auto folder = fs::absolute(*options.screenshot).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      std::fprintf(stderr, "stopline: cannot write the screenshot %s: the folder %s does not exist\n",
                   options.screenshot->string().c_str(), folder.string().c_str());
      return kExitWindowFailed;
    }
  }
  // The game's log goes where it goes headless: standard output, or --log.
  if (options.logFile) {
    try {
      engine::log::toFile(*options.logFile);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "stopline: %s\n", e.what());
      return app::kExitInvalid;
    }
  } else {
    engine::log::toStdout();
  }
#ifdef __EMSCRIPTEN__
  // The page's frames go on after this returns: the game is never torn down.
  Display& display = *new Display;
#else
  Display display;
#endif
  // The player's game reads its files while the window opens.
  const bool booting = !options.gallery && !options.scenario;
  app::BootOptions boot = bootOptionsFor(options);
  const bool started = display.start();
  // The scenes after the first are read as YAML beside them, as a run from the command line does.
  if (started && booting) boot.gameAssets = app::readGameAssetsAside(kStartUpLaunch, boot);
  if (!started || !display.open(options)) {
    std::fprintf(stderr, "stopline: the game could not start in a window; without one: stopline --headless%s\n",
                 options.scene ? " --scene FILE" : options.scenario ? " --scenario FILE" : "");
    return kExitCannotStart;
  }
  if (options.gallery) return runGallery(options, display);
  if (options.scenario) return runWindowScenario(options, display);
  std::unique_ptr<app::GameSession> session;
  try {
    session = app::bootGame(engine::engine(), std::move(boot));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stopline: the game cannot start: %s\n", e.what());
    return kExitCannotStart;
  }
#ifdef __EMSCRIPTEN__
  if (!options.frameCost && !options.screenshot) {
    static const WindowOptions kept = options;
    (new WindowGame(kept, display, *session.release()))->playInBrowser();
    return 0;
  }
#endif
  int code = 0;
  {
    WindowGame game(options, display, *session);
    code = options.frameCost    ? game.frameCost(*options.frameCost)
           : options.screenshot ? game.screenshot(*options.screenshot)
                                : game.play();
  }
  // What could not be saved (a disk that stayed full) is said before the window goes: a line
  // in the log and a message the player has to acknowledge.
  if (const std::string unsaved = session->closeStore(); !unsaved.empty() && !options.screenshot && !options.frameCost)
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Stopline: progress not saved", unsaved.c_str(), display.window());
  session.reset();  // the world goes before the GL context that drew it
  return code;
}

bool parseWindowOptions(const std::vector<std::string>& args, WindowOptions& o, std::string& error) {
  bool atGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    double number = 0;
    if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--width" || a == "--height") {
      if (!value(v)) return false;
      if (!parseNumber(v, number) || number < 64 || number > 16384 || number != static_cast<int>(number)) {
        error = a + " takes a whole number of pixels from 64 to 16384, not '" + v + "'";
        return false;
      }
      (a == "--width" ? o.width : o.height) = static_cast<int>(number);
    } else if (a == "--prefs") {
      if (!value(v)) return false;
      o.prefsPath = v;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--at" || a == "--close-ads-after") {
      if (!value(v)) return false;
      if (!parseNumber(v, number) || !(number >= 0) || number > 1e6) {
        error = a + " takes seconds (0 or more), not '" + v + "'";
        return false;
      }
      if (a == "--at") {
        o.at = number;
        atGiven = true;
      } else {
        o.closeAdsAfter = number;
      }
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (atGiven && !o.screenshot) {
    error = "--at goes with --screenshot FILE";
    return false;
  }
  return true;
}

const char* windowUsage() {
  return "  --width W, --height H     the window's size in pixels (default 1280 x 720)\n"
         "  --fullscreen              fill the screen\n"
         "  --prefs PATH              the preference store to play with\n"
         "  --scene FILE              start in this scene file instead of the splash\n"
         "  --screenshot FILE --at S  draw the frame at S seconds of game time into FILE (PNG) and exit\n"
         "  --close-ads-after S       close each full-screen test ad after S seconds on screen\n";
}

}  // namespace stopline::window
