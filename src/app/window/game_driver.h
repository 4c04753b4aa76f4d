#pragma once
// One frame of the game as the window runs it, without the window: the screen size goes to the
// engine and the ad SDK, the full-screen ad's countdown moves on, then the session's frame.
// The screenshot test runs the same frames in its own process to know what the window shows.
#include <memory>

#include "app/headless/boot.h"
#include "app/window/ad_overlay.h"
#include "app/window/window_app.h"

namespace stopline::window {

inline constexpr double kFrameStep = 1.0 / 60.0;

// The boot options of the window: the player's store, a real-time network and background scene
// loads, or in screenshot mode a deterministic run.
app::BootOptions bootOptionsFor(const WindowOptions& options);

void setScreenSize(app::GameSession& session, int width, int height);

// Runs one engine frame of `seconds`.
void stepFrame(app::GameSession& session, AdPresenter& ads, int width, int height, double seconds);

// Screenshot mode: frames of kFrameStep until the game time reaches `at`, at least one (a
// paused game stops 10 s of frame time later than that instead).
void runUntil(app::GameSession& session, AdPresenter& ads, int width, int height, double at);

}  // namespace stopline::window
