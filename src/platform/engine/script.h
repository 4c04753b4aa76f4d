#pragma once
// Scene scripts: the game's logic. The engine calls a script's handlers at seven moments:
//   onCreate      once, the first time its object is active in the hierarchy
//   onActivate    each time it becomes active and enabled (right after onCreate the first time)
//   onFirstFrame  once, before its first onFrame
//   onFrame       every frame while active and enabled
//   onDeactivate  each time it stops being active and enabled (also when destroyed)
//   onTriggerEnter when a collider enters a trigger volume of its object (or of its object's
//                 subtree, for the entering vehicle's scripts)
//   onGui         every GUI pass while active and enabled
// docs/engine.md gives the frame order.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/sequence.h"

namespace stopline::engine {

struct GuiStyle {
  enum class Align { UpperLeft, MiddleLeft, MiddleCenter, UpperCenter } align = Align::UpperLeft;
  int fontSize = 14;
  Colour colour{1, 1, 1, 1};
};

struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;  // screen pixels, from the top-left corner
};

struct GuiLabel {
  GuiRect rect;
  std::string text;
  GuiStyle style;
};

// The immediate-mode GUI pass: what is drawn is collected for the front-end to show.
class Gui {
 public:
  void label(const GuiRect& rect, std::string text, const GuiStyle& style);
  const std::vector<GuiLabel>& labels() const { return labels_; }
  void clear() { labels_.clear(); }

 private:
  std::vector<GuiLabel> labels_;
};

class Script : public Component {
 public:
  virtual void onCreate() {}
  virtual void onActivate() {}
  virtual void onFirstFrame() {}
  virtual void onFrame() {}
  virtual void onDeactivate() {}
  virtual void onTriggerEnter(Object& /*other*/) {}
  virtual void onGui(Gui& /*gui*/) {}

  bool created() const { return created_; }
  bool activated() const { return activated_; }
  bool started() const { return started_; }

 protected:
  Script() = default;

  // Starts a timed sequence that belongs to this script's object; its first steps run now.
  void startSequence(std::string_view name, Sequence sequence);
  // Starts a sequence that belongs to another object: it ends when that object is deactivated
  // or destroyed (or when this script is destroyed).
  void startSequenceOn(Object& owner, std::string_view name, Sequence sequence);
  // Ends every sequence this script started.
  void stopSequences();
  // Runs `call` once after `seconds` of game time; ends only with this script's destruction.
  void invoke(std::string_view name, double seconds, std::function<void()> call);

  Engine& engine() const;

 private:
  friend class Engine;
  void enabledChanged() override;
  bool created_ = false;
  bool activated_ = false;
  bool started_ = false;
};

}  // namespace stopline::engine
