#pragma once
// UI elements. Rects are laid out on a 1920×1080 reference canvas (x right, y up, from the
// lower-left corner), each relative to its parent rect; the canvas is scaled uniformly to the
// screen and centred (see UiLayout).
#include <string>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"

namespace stopline::engine {

constexpr float kCanvasWidth = 1920;
constexpr float kCanvasHeight = 1080;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // lower-left corner and size
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class UIRect : public Component {
 public:
  float x = 0, y = 0;                 // lower-left corner, relative to the parent rect
  float width = 100, height = 100;
  float rotation = 0;                 // degrees counter-clockwise about its centre, as drawn (a steering wheel)

  // The rect on the canvas (reference pixels) and on the screen (pixels, lower-left origin).
  Rect canvasRect() const;
  Rect screenRect() const;
  // The screen position of the lower-left corner.
  Vec2 worldPosition() const;

  static void describe(TypeBuilder<UIRect>& t) {
    t.field("x", &UIRect::x)
        .field("y", &UIRect::y)
        .field("width", &UIRect::width)
        .field("height", &UIRect::height)
        .field("rotation", &UIRect::rotation);
  }
};

// Canvas to screen: uniform scale, centred.
struct UiLayout {
  float scale = 1, offsetX = 0, offsetY = 0;
  static UiLayout forScreen(int width, int height);
  Rect toScreen(const Rect& canvas) const;
  Vec2 toCanvas(Vec2 screen) const;
};

class Image : public Component {
 public:
  Colour color{1, 1, 1, 1};
  ResRef<Texture> texture;
  static void describe(TypeBuilder<Image>& t) { t.field("color", &Image::color).field("texture", &Image::texture); }
};

// Shows a texture as it is, such as what a camera renders into.
class RawImage : public Component {
 public:
  Colour color{1, 1, 1, 1};
  ResRef<Texture> texture;
  static void describe(TypeBuilder<RawImage>& t) {
    t.field("color", &RawImage::color).field("texture", &RawImage::texture);
  }
};

class Text : public Component {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  int fontSize = 36;  // reference pixels
  Colour color{0, 0, 0, 1};
  Align align = Align::Center;
  static void describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color).field("align", &Text::align);
  }
};

// One entry of a button's or slider's event: call `op` of `target` with `arg`.
struct Binding {
  Ref<Component> target;  // a script
  std::string op;
  Value arg;              // empty for operations without an argument
};

// The bindings an event calls, in order. Each call is one handler: an error in one does not
// stop the next.
class Event {
 public:
  std::vector<Binding> bindings;
  void invoke() const;
  // Calls bindings whose operation takes a float with `value` (a slider's new value).
  void invoke(float value) const;
};

class Button : public Component {
 public:
  bool interactable = true;
  Event onClick;
  // Clickable now: active in the hierarchy, enabled and interactable.
  bool clickable() const { return isActiveAndEnabled() && interactable; }
  void click();  // runs the bindings (the UI phase calls it for a press)
  static void describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable).event("onClick", &Button::onClick);
  }
};

class Slider : public Component {
 public:
  float minValue = 0, maxValue = 1;
  bool interactable = true;
  Event onValueChanged;

  float value() const { return value_; }
  // Clamps to the range; a change runs onValueChanged at once, whoever sets it.
  void setValue(float v);
  // Sets the value without running the event (scene loading).
  void setValueSilently(float v) { value_ = v; }

  static void describe(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("interactable", &Slider::interactable)
        .property("value", &Slider::value, &Slider::setValueSilently)
        .event("onValueChanged", &Slider::onValueChanged);
  }

 private:
  float value_ = 0;
};

}  // namespace stopline::engine

STOPLINE_ENUM(stopline::engine::Text::Align, "Left", "Center", "Right")
