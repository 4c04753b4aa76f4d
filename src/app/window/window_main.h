#pragma once
// The window's entry from the command line (src/app/main.cpp): the launch options become the
// window's options (window_app.h) and the game plays in a window.
#include "app/headless/cli.h"
#include "app/window/window_app.h"

namespace stopline::window {

// The window's options from the command line. Each window option is taken when the command line
// carries it: width, height, fullscreen, screenshot, at, closeAdsAfter.
template <typename Launch>
WindowOptions windowOptionsFrom(const Launch& launch) {
  WindowOptions o;
  o.prefsPath = launch.prefsPath;
  if constexpr (requires { o.width = *launch.width; }) {
    if (launch.width) o.width = *launch.width;
  } else if constexpr (requires { o.width = launch.width; }) {
    o.width = launch.width;
  }
  if constexpr (requires { o.height = *launch.height; }) {
    if (launch.height) o.height = *launch.height;
  } else if constexpr (requires { o.height = launch.height; }) {
    o.height = launch.height;
  }
  if constexpr (requires { o.fullscreen = launch.fullscreen; }) o.fullscreen = launch.fullscreen;
  if constexpr (requires { o.screenshot = launch.screenshot; }) o.screenshot = launch.screenshot;
  if constexpr (requires { o.at = *launch.at; }) {
    if (launch.at) o.at = *launch.at;
  } else if constexpr (requires { o.at = launch.at; }) {
    o.at = launch.at;
  }
  if constexpr (requires { o.closeAdsAfter = launch.closeAdsAfter; }) o.closeAdsAfter = launch.closeAdsAfter;
  return o;
}

inline int runWindow(const app::LaunchOptions& launch) { return runWindow(windowOptionsFrom(launch)); }

}  // namespace stopline::window
