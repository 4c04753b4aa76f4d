#pragma once
// What the UI shows and what a pointer hits, read from the engine's objects. No drawing here:
// the window draws the list (ui_painter.h) and sends presses to the hit element; tests check
// the order and the hits without a display.
//
// Draw order is hierarchy order: the roots as the engine lists them (survivors first), each
// object before its children, children in order, so children cover their parents and later
// siblings cover earlier ones. An object shows when it is active in the hierarchy and has a
// UIRect; each of its UI components shows when enabled.
//
// Hit test: the topmost element under the point whose object carries an enabled Image,
// RawImage, Button or Slider catches the pointer (texts do not: a label never steals a press
// from what lies under it). The press then goes to the nearest Button or Slider on that object
// or one of its ancestors, so a press on a button's icon reaches the button. An element that
// catches the pointer without such a handler (a panel's background, a lock image over a
// button) swallows it: nothing underneath is pressed. Inactive objects and disabled
// components are never hit, and neither is an element where the texture of its Image is fully
// transparent (the corners round a colour wheel): what lies under it gets the press.
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace stopline::window {

struct UiItem {
  engine::Object* object = nullptr;
  engine::Rect rect;  // screen pixels, lower-left origin
  engine::Image* image = nullptr;
  engine::RawImage* rawImage = nullptr;
  engine::Text* text = nullptr;
  engine::Button* button = nullptr;
  engine::Slider* slider = nullptr;

  // Catches the pointer (see the hit test above).
  bool catchesPointer() const { return image || rawImage || button || slider; }
};

// Every UI element to draw, bottom first.
std::vector<UiItem> collectUi(const engine::Engine& engine);

// Whether an element is a plain fill (an Image without a texture, not a button's face, which
// its look may lighten or grey) over every pixel of a window of that size.
bool fillsScreen(const UiItem& item, int width, int height);

// Whether the UI hides the whole screen under it: one of its elements is a plain fill over all
// of it, opaque as it is drawn (its alpha packs to 255). The 3D view under it then need not be
// drawn (a splash, a loading screen).
bool hidesScreen(const std::vector<UiItem>& items, int width, int height);

// What a press at a point reaches.
struct UiHit {
  engine::Object* caught = nullptr;   // the element that caught the pointer
  engine::Button* button = nullptr;   // its nearest handler, if it is a button
  engine::Slider* slider = nullptr;   // ... or a slider
  engine::Object* handlerObject() const;
  explicit operator bool() const { return caught != nullptr; }
};

UiHit hitTest(const std::vector<UiItem>& items, engine::Vec2 screenPoint);
UiHit hitTest(const engine::Engine& engine, engine::Vec2 screenPoint);

// The topmost drawn element at a point (whatever its kind), or null.
const UiItem* topmostAt(const std::vector<UiItem>& items, engine::Vec2 screenPoint);

// A slider's value for a pointer at screen x over the slider's rect: the rect's width maps
// linearly onto minValue..maxValue (either way round), clamped at the ends.
float sliderValueAt(const engine::Slider& slider, const engine::Rect& rect, float screenX);

// Between the engine's screen pixels (lower-left origin) and the drawing's (top-left origin).
struct TopLeftRect {
  float x = 0, y = 0, width = 0, height = 0;
};
TopLeftRect toTopLeft(const engine::Rect& rect, int screenHeight);
engine::Vec2 fromTopLeft(float x, float y, int screenHeight);

}  // namespace stopline::window
