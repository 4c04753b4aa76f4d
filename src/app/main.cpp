// Stopline: the game's entry point. With a display (and a build that has the window) the game
// plays in a window; with --headless, or without either, it plays a scenario file headless.
#include <cstdlib>
#include <iostream>

#include "app/headless/cli.h"
#include "app/headless/runner.h"

#if defined(STOPLINE_HAS_WINDOW) && __has_include("app/window/window_main.h")
#include "app/window/window_main.h"
#define STOPLINE_WINDOW_ENTRY 1
#endif

#ifdef STOPLINE_WINDOW_ENTRY
namespace {

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

}  // namespace
#endif

int main(int argc, char** argv) {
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
  if (!options.headless && haveDisplay()) return stopline::window::runWindow(options);
#endif
  if (options.screenshot || options.frameCost || options.gallery) {
    std::cerr << "./play: --screenshot, --frame-cost and --gallery need a display and the window front-end (try xvfb-run)\n";
    return kExitInvalid;
  }
  if (options.width || options.height || options.fullscreen || options.quality) {
    std::cerr << "./play: --width, --height, --fullscreen and --quality are for the window, and this run is headless\n";
    return kExitInvalid;
  }
  return runHeadless(options, std::cerr);
}
