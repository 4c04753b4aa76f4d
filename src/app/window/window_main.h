#pragma once
// The window's entry from the command line (src/app/main.cpp): the launch options become the
// window's options (window_app.h) and the game plays in a window.
#include "app/headless/cli.h"
#include "app/window/window_app.h"

namespace stopline::window {

// The window's options from the command line.
inline WindowOptions windowOptionsFrom(const app::LaunchOptions& launch) {
  WindowOptions o;
  o.prefsPath = launch.prefsPath;
  if (launch.width) o.width = *launch.width;
  if (launch.height) o.height = *launch.height;
  o.fullscreen = launch.fullscreen;
  o.screenshot = launch.screenshot;
  if (launch.at) o.at = *launch.at;
  o.closeAdsAfter = launch.closeAdsAfter;
  o.scene = launch.scene;
  o.scenario = launch.scenario;
  o.dt = launch.dt;
  o.logFile = launch.logFile;
  o.frameCost = launch.frameCost;
  o.gallery = launch.gallery;
  if (launch.quality) parseQuality(*launch.quality, o.quality);
  return o;
}

inline int runWindow(const app::LaunchOptions& launch) { return runWindow(windowOptionsFrom(launch)); }

}  // namespace stopline::window
