// Stopline: the game's entry point. With a display (and a build that has the window) the game
// plays in a window; with --headless, or without either, it plays headless: a scenario file,
// a scene for a while, or the demo. The command line is read and checked before anything else
// is said or done. In the browser the page's canvas is the display, and a run that ends (a
// scenario, a usage error) hands its exit status to the page.
#include <cstdlib>
#include <iostream>

#include "app/headless/cli.h"
#include "app/headless/reference.h"
#include "app/headless/runner.h"

#if defined(STOPLINE_HAS_WINDOW) && __has_include("app/window/window_main.h")
#include "app/window/window_main.h"
#define STOPLINE_WINDOW_ENTRY 1
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#endif

namespace {

bool haveDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#else
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
#endif
}

#ifdef __EMSCRIPTEN__
bool playingInPage = false;  // the browser's frames play the game after main returns
#endif

int run(int argc, char** argv) {
  using namespace stopline::app;
  LaunchOptions options;
  try {
    options = parseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "stopline: " << e.what() << "\nTry 'stopline --help'.\n";
    return kExitInvalid;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.list) {
    std::cout << listText(*options.list);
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
  // Why a run that did not ask for --headless is headless.
  const char* why = options.headless ? nullptr
                    : haveDisplay()  ? "this build has no window"
                                     : "no display (the window needs DISPLAY or WAYLAND_DISPLAY)";
  if (options.screenshot || options.frameCost || options.gallery) {
    std::cerr << "stopline: --screenshot, --frame-cost and --gallery draw in the window, and " << (why ? why : "this run is headless")
              << " (try xvfb-run)\n";
    return kExitInvalid;
  }
  if (options.width || options.height || options.fullscreen || options.quality) {
    std::cerr << "stopline: --width, --height, --fullscreen and --quality are for the window, and "
              << (why ? why : "this run is headless") << "\n";
    return kExitInvalid;
  }
  if (why) std::cerr << "stopline: " << why << ": playing headless\n";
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
