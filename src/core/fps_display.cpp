#include "core/fps_display.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/engine.h"

namespace stopline {

void FPSDisplay::onCreate() { engine().keepAcrossScenes(object()); }

// Real time, so the overlay keeps measuring while the game is paused by the time scale.
void FPSDisplay::onFrame() { deltaTime += (engine().time().unscaledDeltaTime - deltaTime) * 0.1f; }

std::string FPSDisplay::label(float smoothedDeltaTime) {
  if (!(smoothedDeltaTime > 0)) return "(-- fps)";
  // Whole frames per second, halves rounded away from zero; the milliseconds are not shown.
  double fps = 1.0 / static_cast<double>(smoothedDeltaTime);
  return fmt::format("({:.0f} fps)", std::round(fps));
}

void FPSDisplay::onGui(engine::Gui& gui) {
  const int w = engine().screen().width;
  const int h = engine().screen().height;
  engine::GuiStyle style;
  style.align = engine::GuiStyle::Align::MiddleLeft;
  style.fontSize = h * 2 / 50;
  style.colour = {1, 0, 0, 1};
  engine::GuiRect rect{100, 0, static_cast<float>(w), static_cast<float>(h * 2 / 2)};
  gui.label(rect, label(deltaTime), style);
}

STOPLINE_REGISTER_SCRIPT(FPSDisplay)

}  // namespace stopline
