/*
 * Collects pointer and key events as they arrive and hands them on once per engine frame.
 * TouchTracker keeps one record per finger and turns it into a phase in nextFrame, which also
 * advances the state, so it is to be called once per frame. UiPointer ties each press to the
 * button or slider under it, gathers clicks and slider values, and passes them to the engine in
 * flush. Its look answers from what refresh last worked out.
 */
#include "app/window/input.h"

#include <algorithm>

namespace stopline::window {

// ---- TouchTracker ----------------------------------------------------------------------------

void TouchTracker::press(int fingerId, engine::Vec2 position) {
  auto& f = fingers_[fingerId];
  if (f.began && !f.lifted) {  // already down: a press without a release in between
    // The finger's touch goes on as a move, so the engine does not see a second Began.
    f.moved = f.moved || !(f.position == position);
    f.position = position;
    return;
  }
  f = Finger{position, false, false, false};
}

void TouchTracker::move(int fingerId, engine::Vec2 position) {
  auto it = fingers_.find(fingerId);
  // Moves of a finger that is not down, such as a mouse with no button held, are ignored, and a
  // lifted finger keeps its release position.
  if (it == fingers_.end() || it->second.lifted) return;
  if (!(it->second.position == position)) it->second.moved = true;
  it->second.position = position;
}

void TouchTracker::release(int fingerId, engine::Vec2 position) {
  auto it = fingers_.find(fingerId);
  if (it == fingers_.end()) return;
  it->second.position = position;
  // The record stays until nextFrame has reported the end; erasing it here would lose the touch.
  it->second.lifted = true;
}

void TouchTracker::releaseAll() {
  for (auto& [id, f] : fingers_) f.lifted = true;
}

bool TouchTracker::held(int fingerId) const {
  auto it = fingers_.find(fingerId);
  return it != fingers_.end() && !it->second.lifted;
}

// Each finger yields one touch per call. A tap pressed and lifted between two frames gives Began
// on the first call and Ended on the second, then its record is erased.
std::vector<engine::Touch> TouchTracker::nextFrame() {
  using Phase = engine::Touch::Phase;
  std::vector<engine::Touch> out;
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    Finger& f = it->second;
    engine::Touch t;
    t.fingerId = it->first;
    t.position = f.position;
    if (!f.began) {
      t.phase = Phase::Began;
      f.began = true;
      // Movement before Began is already in the reported position, so it must not show up as Moved
      // on the next frame.
      f.moved = false;
      out.push_back(t);
      ++it;
      continue;
    }
    if (f.lifted) {
      t.phase = Phase::Ended;
      out.push_back(t);
      it = fingers_.erase(it);
      continue;
    }
    t.phase = f.moved ? Phase::Moved : Phase::Stationary;
    f.moved = false;
    out.push_back(t);
    ++it;
  }
  return out;
}

// ---- KeyState --------------------------------------------------------------------------------

void KeyState::set(std::string_view name, bool down) {
  std::string key(name);
  // The cast to unsigned char matters because tolower is undefined for negative char values. Names
  // are lowered only here; held() compares as given, so callers ask in lower case.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (down)
    held_.insert(std::move(key));
  else
    held_.erase(key);
}

// ---- UiPointer -------------------------------------------------------------------------------

void UiPointer::down(int pointerId, engine::Vec2 position, const std::vector<UiItem>& items) {
  // A press that hits nothing usable is still stored, with both references empty, so sliding onto
  // a button later and releasing there clicks nothing.
  UiHit hit = hitTest(items, position);
  Press press;
  press.position = position;
  if (hit.button && hit.button->clickable()) press.button = engine::Ref<engine::Button>(hit.button);
  if (hit.slider && hit.slider->isActiveAndEnabled() && hit.slider->interactable)
    press.slider = engine::Ref<engine::Slider>(hit.slider);
  presses_[pointerId] = press;
  // The slider takes its value from the press itself, without waiting for a move.
  if (press.slider) dragTo(press, position, items);
}

void UiPointer::move(int pointerId, engine::Vec2 position, const std::vector<UiItem>& items) {
  auto it = presses_.find(pointerId);
  if (it == presses_.end()) return;
  it->second.position = position;
  if (it->second.slider) dragTo(it->second, position, items);
}

void UiPointer::up(int pointerId, engine::Vec2 position, const std::vector<UiItem>& items) {
  auto it = presses_.find(pointerId);
  if (it == presses_.end()) return;
  // Copied because erasing the entry destroys the press that the rest of the method uses.
  Press press = it->second;
  presses_.erase(it);
  // A slider press ends here, so it cannot also click a button.
  if (press.slider) {
    dragTo(press, position, items);
    return;
  }
  engine::Button* pressed = press.button.get();
  if (!pressed) return;
  UiHit hit = hitTest(items, position);
  if (hit.button == pressed) clicks_.push_back(press.button);
}

// Clicks and slider values already gathered are kept and still go out with the next flush.
void UiPointer::cancelAll() { presses_.clear(); }

void UiPointer::dragTo(const Press& press, engine::Vec2 position, const std::vector<UiItem>& items) {
  engine::Slider* slider = press.slider.get();
  if (!slider) return;
  // The slider's rectangle comes from the current items, so a drag follows a layout that changed
  // since the press.
  auto it = std::find_if(items.begin(), items.end(), [&](const UiItem& i) { return i.slider == slider; });
  if (it == items.end()) return;  // no longer shown
  const float value = sliderValueAt(*slider, it->rect, position.x);
  // If two moves give 0.3 and then 0.5 before a flush, the single entry ends up as 0.5.
  auto queued = std::find_if(values_.begin(), values_.end(), [&](const auto& v) { return v.first.get() == slider; });
  if (queued != values_.end())
    queued->second = value;  // one value per slider and frame: the latest
  else
    values_.emplace_back(press.slider, value);
}

// Slider values are queued ahead of clicks. Each event captures its own reference, because the
// lists are cleared at once, and looks the element up again when it runs, as it may be gone or
// disabled by then.
void UiPointer::flush(engine::Engine& engine) {
  for (auto& entry : values_)
    engine.queueUiEvent([slider = entry.first, value = entry.second] {
      if (engine::Slider* s = slider.get(); s && s->isActiveAndEnabled() && s->interactable) s->setValue(value);
    });
  values_.clear();
  for (auto& button : clicks_)
    engine.queueUiEvent([button] {
      if (engine::Button* b = button.get()) b->click();
    });
  clicks_.clear();
}

void UiPointer::refresh(const std::vector<UiItem>& items) {
  hoverButton_ = hover_ ? hitTest(items, *hover_).button : nullptr;
  // Rebuilt from each press's latest position, so a held button loses its pressed look when the
  // pointer slides off and regains it on return.
  pressedOver_.clear();
  for (const auto& [id, press] : presses_)
    if (engine::Button* b = press.button.get(); b && hitTest(items, press.position).button == b) pressedOver_.push_back(b);
}

// The order of the checks sets the priority: disabled beats pressed, and pressed beats hover. The
// stored pointers are only compared here, not followed.
UiPointer::Look UiPointer::look(const engine::Button& button) const {
  if (!button.clickable()) return Look::Disabled;
  if (std::find(pressedOver_.begin(), pressedOver_.end(), &button) != pressedOver_.end()) return Look::Pressed;
  if (hoverButton_ == &button) return Look::Hover;
  return Look::Normal;
}

bool UiPointer::dragging(const engine::Slider& slider) const {
  return std::any_of(presses_.begin(), presses_.end(), [&](const auto& p) { return p.second.slider.get() == &slider; });
}

}  // namespace stopline::window
