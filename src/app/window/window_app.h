#pragma once
// The window front-end: the game in a desktop window (SDL2, OpenGL 3.3 core, Dear ImGui).
//
//   stopline [--width W] [--height H] [--fullscreen] [--prefs PATH]
//            [--screenshot FILE.png [--at SECONDS]] [--close-ads-after SECONDS]
//
// Play: the mouse is one finger (press, drag, release), real touches are touches, the keys
// held are kept for the vehicles (W A S D, arrows, space...). Losing the window's focus sends
// the app to the background, getting it back brings it to the foreground (the ad SDK's app
// state notifications). F11 switches between a window and the full screen. The engine steps
// in fixed 1/60 s frames with the real time, at most a quarter of a second per display frame;
// the display is vsynced. Sound comes from the game's audio sources at the listener volume,
// silent when there is no audio device.
//
// Screenshot: runs the game without real time or input, deterministically (the ad network
// and the scene loads move on by the frame time), to the first frame at which the game time
// has reached --at, draws that frame, writes it to FILE as a PNG and exits 0.
//
// --close-ads-after S closes each full-screen test ad once it has been up S seconds (a
// rewarded one after its countdown), as a player would: for demos and screenshots past the
// splash's app-open ad, and for watching a scenario (--scenario) past the ads it leaves up.
#include <filesystem>

#include "app/window/scene_renderer.h"
#include <optional>
#include <string>
#include <vector>

namespace stopline::window {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  std::optional<std::filesystem::path> prefsPath;   // the player's store; default: the usual place
  std::optional<std::filesystem::path> screenshot;  // write the frame at `at` and exit
  double at = 0;                                    // seconds of game time
  std::optional<double> closeAdsAfter;
  std::optional<std::filesystem::path> scene;       // start in this scene file instead of the splash
  std::optional<std::filesystem::path> scenario;    // play this scenario on screen, at real speed
  std::optional<double> dt;                         // with a scenario: its frame time
  std::optional<std::filesystem::path> logFile;     // the game's log into this file
  std::optional<int> frameCost;                     // draw the view at `at` this many times, print the cost
  std::optional<std::filesystem::path> gallery;     // the gallery's screenshots into this folder
  Quality quality = Quality::Auto;                   // how much the 3D view draws
};

// Exit codes: 0 the player quit (or the screenshot is written, or the scenario passed); 1 the
// screenshot could not be made (or a scenario step fell short); 2 the log file cannot be
// written; 3 the game could not start (no window could be opened, or the game would not boot).
// The game's log goes to standard output (or the log file), as headless.
int runWindow(const WindowOptions& options);

// Reads the window's options from the command line (without the program name). Unknown
// arguments and bad values are an error: false, with the message in `error`.
bool parseWindowOptions(const std::vector<std::string>& args, WindowOptions& options, std::string& error);

// The options, one per line, for --help.
const char* windowUsage();

}  // namespace stopline::window
