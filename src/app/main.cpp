// Stopline: the game's entry point. With a display (and a build that has the window) the game
// plays in a window; with --headless, or without either, it plays a scenario file headless.
// In the browser the page's canvas is the display, and a run that ends (a scenario, a usage
// error) hands its exit status to the page.
#include <cstdlib>
#include <iostream>

#include "app/headless/cli.h"
#include "app/headless/runner.h"

#if defined(STOPLINE_HAS_WINDOW) && __has_include("app/window/window_main.h")
#include "app/window/window_main.h"
#define STOPLINE_WINDOW_ENTRY 1
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#endif

namespace {

#ifdef STOPLINE_WINDOW_ENTRY
bool haveDisplay() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
#endif
}
#endif

#ifdef __EMSCRIPTEN__
bool playingInPage = false;  // the browser's frames play the game after main returns
#endif

int run(int argc, char** argv) {
  using namespace stopline::app;
  LaunchOptions options;
  try {
    options = parseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "./play: " << e.what() << "\nTry './play --help'.\n";
    return kExitInvalid;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
#ifdef STOPLINE_WINDOW_ENTRY
  if (!options.headless && haveDisplay()) {
    const int code = stopline::window::runWindow(options);
#ifdef __EMSCRIPTEN__
    playingInPage = code == 0 && !options.scenario && !options.screenshot && !options.frameCost;
#endif
    return code;
  }
#endif
  if (options.screenshot || options.frameCost) {
    std::cerr << "./play: --screenshot and --frame-cost need a display and the window front-end (try xvfb-run)\n";
    return kExitInvalid;
  }
  if (options.width || options.height || options.fullscreen) {
    std::cerr << "./play: --width, --height and --fullscreen are for the window, and this run is headless\n";
    return kExitInvalid;
  }
  return runHeadless(options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const int code = run(argc, argv);
#ifdef __EMSCRIPTEN__
  if (!playingInPage) {
    std::cout.flush();
    std::cerr.flush();
    EM_ASM({ if (Module.stoplineFinished) Module.stoplineFinished($0); }, code);
  }
#endif
  return code;
}
