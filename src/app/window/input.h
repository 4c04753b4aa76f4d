#pragma once
// Input for the window, apart from SDL: the touches the engine sees, the keys held, and the
// presses and drags of UI elements. The window feeds it SDL's mouse, touch and key events
// (window_app.cpp); tests feed it directly.
//
// Touches: the mouse is finger 0 while a button is held; real touches are fingers 1, 2, ...
// Each engine frame sees every touch once per phase: Began on the first frame after it went
// down (even when it was lifted again before that frame), Moved or Stationary while held,
// Ended on the frame after it was lifted, then it is gone. Positions are screen pixels from
// the lower-left corner, as the engine's input has them.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/ui_scene.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace stopline::window {

class TouchTracker {
 public:
  void press(int fingerId, engine::Vec2 position);
  void move(int fingerId, engine::Vec2 position);
  void release(int fingerId, engine::Vec2 position);
  // Every held touch ends (the window lost focus).
  void releaseAll();
  bool held(int fingerId) const;

  // The touches of the next engine frame; moves their phases on for the frame after.
  std::vector<engine::Touch> nextFrame();

 private:
  struct Finger {
    engine::Vec2 position;
    bool began = false;  // its Began has been reported
    bool moved = false;
    bool lifted = false;
  };
  std::map<int, Finger> fingers_;
};

// The keys held now, by lower-case name: "w", "a", "s", "d", "up", "down", "left", "right",
// "space", "h", "escape", "return", "left shift"... (SDL's key names, lower-cased).
class KeyState {
 public:
  void set(std::string_view name, bool down);
  void releaseAll() { held_.clear(); }
  bool held(std::string_view name) const { return held_.find(name) != held_.end(); }
  const std::set<std::string, std::less<>>& all() const { return held_; }

 private:
  std::set<std::string, std::less<>> held_;
};

// Presses and drags of UI elements by pointers (the mouse and each finger).
// A press on a button that is released over the same button clicks it; a press on a slider
// sets the slider's value from the pointer, and so does every move until the release. The
// clicks and values are queued as UI events of the next engine frame (flush()).
class UiPointer {
 public:
  enum class Look { Normal, Hover, Pressed, Disabled };

  void down(int pointerId, engine::Vec2 position, const std::vector<UiItem>& items);
  void move(int pointerId, engine::Vec2 position, const std::vector<UiItem>& items);
  void up(int pointerId, engine::Vec2 position, const std::vector<UiItem>& items);
  void cancelAll();
  // The mouse's position for hover looks; empty when the mouse is outside the window.
  void hover(std::optional<engine::Vec2> position) { hover_ = position; }

  // Queues what the pointers did since the last flush as UI events of `engine`.
  void flush(engine::Engine& engine);

  // Works out which buttons the pointers are over, for look(); once per drawn frame.
  void refresh(const std::vector<UiItem>& items);
  // How a button looks (as of the last refresh): disabled when not clickable, pressed while a
  // pointer that pressed it is over it, hover while the mouse is over it.
  Look look(const engine::Button& button) const;
  // A pointer is dragging this slider.
  bool dragging(const engine::Slider& slider) const;

 private:
  struct Press {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Slider> slider;
    engine::Vec2 position;
  };
  void dragTo(const Press& press, engine::Vec2 position, const std::vector<UiItem>& items);

  std::map<int, Press> presses_;
  std::optional<engine::Vec2> hover_;
  const engine::Button* hoverButton_ = nullptr;
  std::vector<const engine::Button*> pressedOver_;
  std::vector<engine::Ref<engine::Button>> clicks_;
  std::vector<std::pair<engine::Ref<engine::Slider>, float>> values_;
};

}  // namespace stopline::window
