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

// Where an element's picture is see-through, the pointer passes it by, its button too: the
// texture of its Image is fully transparent at that point (the corners round a colour wheel).
// The texture fills the rect, its row 0 at the bottom, as it is drawn; the pixel under the
// point is found the way the paint picker finds it (the offset from the rect's lower-left
// corner times pixels per screen pixel, truncated; the texture's wrap mode at the rims), so a
// press that reaches the wheel always picks a colour of the disc. Plain colours, render
// targets (their pixels are drawn on the GPU) and images without a texture catch everywhere in
// their rect.
bool seeThroughAt(const UiItem& item, engine::Vec2 p) {
  if (!item.image || item.rawImage) return false;
  const engine::Texture* t = item.image->texture.get();
  if (!t || t->renderTarget || t->width <= 0 || t->height <= 0 || t->pixels.empty()) return false;
  if (item.rect.width <= 0 || item.rect.height <= 0) return false;
  const float x = (p.x - item.rect.x) * (static_cast<float>(t->width) / item.rect.width);
  const float y = (p.y - item.rect.y) * (static_cast<float>(t->height) / item.rect.height);
  return t->getPixel(static_cast<int>(x), static_cast<int>(y)).a <= 0.0f;
}

}  // namespace

std::vector<UiItem> collectUi(const engine::Engine& engine) {
  std::vector<UiItem> out;
  for (engine::Object* root : engine.roots()) collect(*root, out);
  return out;
}

bool fillsScreen(const UiItem& item, int width, int height) {
  if (!item.image || item.button || item.image->texture) return false;
  const engine::Rect& r = item.rect;
  return r.x <= 0 && r.y <= 0 && r.x + r.width >= static_cast<float>(width) && r.y + r.height >= static_cast<float>(height);
}

bool hidesScreen(const std::vector<UiItem>& items, int width, int height) {
  return std::any_of(items.begin(), items.end(), [&](const UiItem& item) {
    return fillsScreen(item, width, height) && item.image->color.a * 255 + 0.5f >= 255;
  });
}

engine::Object* UiHit::handlerObject() const {
  if (button) return &button->object();
  if (slider) return &slider->object();
  return nullptr;
}

UiHit hitTest(const std::vector<UiItem>& items, engine::Vec2 p) {
  UiHit hit;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->catchesPointer() || !it->rect.contains(p) || seeThroughAt(*it, p)) continue;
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
