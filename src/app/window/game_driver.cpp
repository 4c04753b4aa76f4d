#include "app/window/game_driver.h"

#include <cmath>

#include "platform/engine/ui.h"

namespace stopline::window {

app::BootOptions bootOptionsFor(const WindowOptions& options) {
  app::BootOptions boot;
  // A screenshot run plays with a fresh store of its own, unless --prefs names one.
  const bool measuring = options.screenshot || options.frameCost;
  boot.prefs = measuring && !options.prefsPath ? app::BootOptions::Prefs::Temporary : app::BootOptions::Prefs::PlayerFile;
  boot.prefsPath = options.prefsPath;
  boot.deterministic = measuring;
  boot.openLinks = !measuring;
  boot.startScene = options.scene;
  // A measuring run draws its frame and exits: it never loads the scenes after its first.
  boot.readAhead = !measuring;
  return boot;
}

void setScreenSize(app::GameSession& session, int width, int height) {
  engine::Screen& screen = session.engine().screen();
  screen.width = width;
  screen.height = height;
  // Banners sit in the corners of the game's canvas, which is letterboxed in a portrait or very
  // wide window: the ad network is told the canvas's size, and the overlay draws them at its offset.
  const engine::UiLayout layout = engine::UiLayout::forScreen(width, height);
  const adsdk::ScreenMetrics metrics = screenMetricsFor(static_cast<int>(std::lround(engine::kCanvasWidth * layout.scale)),
                                                        static_cast<int>(std::lround(engine::kCanvasHeight * layout.scale)));
  const adsdk::ScreenMetrics& now = session.ads().screen();
  if (now.widthPx != metrics.widthPx || now.heightPx != metrics.heightPx || now.density != metrics.density)
    session.ads().setScreen(metrics);
}

void stepFrame(app::GameSession& session, AdPresenter& ads, int width, int height, double seconds) {
  setScreenSize(session, width, height);
  ads.update(session.ads(), seconds);
  session.frame(seconds);
}

void runUntil(app::GameSession& session, AdPresenter& ads, int width, int height, double at) {
  constexpr double kSlack = 1e-6;
  const engine::Time& time = session.engine().time();
  do {
    stepFrame(session, ads, width, height, kFrameStep);
  } while (time.time + kSlack < at && time.realTime + kSlack < at + 10 && !session.engine().quitRequested());
}

}  // namespace stopline::window
