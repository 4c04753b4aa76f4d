#include "app/window/ui_scene.h"

#include <algorithm>

namespace stopline::window {
namespace {

template <typename T>
T* enabledComponent(const engine::Object& o) {
  for (T* c : o.getComponents<T>())
    if (c->enabled()) return c;
  return nullptr;
}

void collect(engine::Object& o, std::vector<UiItem>& out) {
  if (!o.live() || !o.activeSelf() || o.pendingDestroy()) return;
  if (auto* rect = enabledComponent<engine::UIRect>(o)) {
    UiItem item;
    item.object = &o;
    item.rect = rect->screenRect();
    item.image = enabledComponent<engine::Image>(o);
    item.rawImage = enabledComponent<engine::RawImage>(o);
    item.text = enabledComponent<engine::Text>(o);
    item.button = enabledComponent<engine::Button>(o);
    item.slider = enabledComponent<engine::Slider>(o);
    out.push_back(item);
  }
  for (engine::Object* child : o.children()) collect(*child, out);
}

}  // namespace

std::vector<UiItem> collectUi(const engine::Engine& engine) {
  std::vector<UiItem> out;
  for (engine::Object* root : engine.roots()) collect(*root, out);
  return out;
}

engine::Object* UiHit::handlerObject() const {
  if (button) return &button->object();
  if (slider) return &slider->object();
  return nullptr;
}

UiHit hitTest(const std::vector<UiItem>& items, engine::Vec2 p) {
  UiHit hit;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->catchesPointer() || !it->rect.contains(p)) continue;
    hit.caught = it->object;
    break;
  }
  for (engine::Object* o = hit.caught; o; o = o->parent()) {
    if (!o->activeInHierarchy()) break;
    if (auto* b = enabledComponent<engine::Button>(*o)) {
      hit.button = b;
      break;
    }
    if (auto* s = enabledComponent<engine::Slider>(*o)) {
      hit.slider = s;
      break;
    }
  }
  return hit;
}

UiHit hitTest(const engine::Engine& engine, engine::Vec2 p) { return hitTest(collectUi(engine), p); }

const UiItem* topmostAt(const std::vector<UiItem>& items, engine::Vec2 p) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const bool drawn = it->image || it->rawImage || it->button || it->slider || it->text;
    if (drawn && it->rect.contains(p)) return &*it;
  }
  return nullptr;
}

float sliderValueAt(const engine::Slider& slider, const engine::Rect& rect, float screenX) {
  const float t = rect.width > 0 ? std::clamp((screenX - rect.x) / rect.width, 0.0f, 1.0f) : 0.0f;
  return slider.minValue + t * (slider.maxValue - slider.minValue);
}

TopLeftRect toTopLeft(const engine::Rect& r, int screenHeight) {
  return {r.x, static_cast<float>(screenHeight) - (r.y + r.height), r.width, r.height};
}

engine::Vec2 fromTopLeft(float x, float y, int screenHeight) { return {x, static_cast<float>(screenHeight) - y}; }

}  // namespace stopline::window
