/*
 * Places UI rectangles on the screen and turns clicks and slider changes into calls on components.
 * Positions add up through the parent rectangles in canvas units, then UiLayout scales and centres
 * them. Events look up each binding's operation by name when invoked, and a binding that cannot be
 * resolved is logged while the rest still run.
 */
#include "platform/engine/ui.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline::engine {

UiLayout UiLayout::forScreen(int width, int height) {
  UiLayout l;
  // The smaller ratio lets the whole canvas fit; space left over on the other axis is split
  // equally between its two sides.
  l.scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
  l.offsetX = (width - kCanvasWidth * l.scale) / 2;
  l.offsetY = (height - kCanvasHeight * l.scale) / 2;
  return l;
}

Rect UiLayout::toScreen(const Rect& c) const {
  return {offsetX + c.x * scale, offsetY + c.y * scale, c.width * scale, c.height * scale};
}

Vec2 UiLayout::toCanvas(Vec2 p) const {
  return {(p.x - offsetX) / scale, (p.y - offsetY) / scale};
}

Rect UIRect::canvasRect() const {
  Rect r{x, y, width, height};
  // Stops at the nearest ancestor with a UIRect, since its canvasRect already includes those
  // above: x values 5, 100 and 10 from the root down give 115.
  for (Object* o = object().parent(); o; o = o->parent()) {
    if (auto* parent = o->getComponent<UIRect>()) {
      Rect p = parent->canvasRect();
      r.x += p.x;
      r.y += p.y;
      break;
    }
  }
  return r;
}

Rect UIRect::screenRect() const {
  const Screen& s = object().engine().screen();
  return UiLayout::forScreen(s.width, s.height).toScreen(canvasRect());
}

Vec2 UIRect::worldPosition() const {
  Rect r = screenRect();
  return {r.x, r.y};
}

namespace {
void call(const Binding& b, const Value* floatArg) {
  Component* target = b.target.get();
  if (!target) {
    log::errorf("A UI event calls {}, but its target is not set (or was destroyed)", b.op);
    return;
  }
  const TypeInfo* type = target->type();
  const OpInfo* op = type ? type->op(b.op) : nullptr;
  if (!op) {
    log::errorf("{} has no operation {}", target->typeName(), b.op);
    return;
  }
  // The event's float is used just for operations that take one; others get the argument stored in
  // the binding.
  const Value& arg = (floatArg && op->arg == ArgKind::Float) ? *floatArg : b.arg;
  target->object().engine().guard(target, op->name, [&] { op->call(*target, arg); });
}
}  // namespace

void Event::invoke() const {
  auto copy = bindings;  // a handler may change the event it was called from
  for (auto& b : copy) call(b, nullptr);
}

void Event::invoke(float value) const {
  Value v{value};
  auto copy = bindings;
  for (auto& b : copy) call(b, &v);
}

void Button::click() {
  if (clickable()) onClick.invoke();
}

void Slider::setValue(float v) {
  // Ordering the limits keeps clamp valid when they are reversed: minValue 10, maxValue 0 and v 12
  // give 10.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (v == value_) return;
  // Stored before the event, so a handler setting the same value again returns early instead of
  // recursing.
  value_ = v;
  onValueChanged.invoke(v);
}

STOPLINE_REGISTER_COMPONENT(UIRect)
STOPLINE_REGISTER_COMPONENT(Image)
STOPLINE_REGISTER_COMPONENT(RawImage)
STOPLINE_REGISTER_COMPONENT(Text)
STOPLINE_REGISTER_COMPONENT(Button)
STOPLINE_REGISTER_COMPONENT(Slider)

}  // namespace stopline::engine
