#pragma once
// A scene script that writes every moment the engine calls it at into a journal, as
// "Name.moment", and can be told to do something at any of them (switch another object on,
// destroy one, use a reference that is not set...).
//
//   Recorder& r = record(parent);       // names itself after its object: "Parent.create"...
//   r.onFrameDo = [&] { child.setActive(true); };
//
// Moments: create, activate, first, frame, deactivate, trigger(Other), gui.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/script.h"

namespace stopline::test {

class Journal {
 public:
  void add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  // The entries so far, and a fresh start.
  std::vector<std::string> take() { return std::exchange(entries_, {}); }

 private:
  std::vector<std::string> entries_;
};

class Recorder : public engine::Script {
 public:
  // `name` empty: the object's name.
  explicit Recorder(Journal& journal, std::string name = {}) : journal_(journal), name_(std::move(name)) {}

  std::function<void()> onCreateDo, onActivateDo, onFirstFrameDo, onFrameDo, onDeactivateDo, onGuiDo;
  std::function<void(engine::Object&)> onTriggerDo;

  void onCreate() override { note("create", onCreateDo); }
  void onActivate() override { note("activate", onActivateDo); }
  void onFirstFrame() override { note("first", onFirstFrameDo); }
  void onFrame() override { note("frame", onFrameDo); }
  void onDeactivate() override { note("deactivate", onDeactivateDo); }
  void onGui(engine::Gui&) override { note("gui", onGuiDo); }
  void onTriggerEnter(engine::Object& other) override {
    journal_.add(name() + ".trigger(" + other.name() + ")");
    if (onTriggerDo) onTriggerDo(other);
  }

  std::string name() const { return name_.empty() ? object().name() : name_; }
  Journal& journal() const { return journal_; }

  // What the game's scripts do from inside; public here so that tests can drive it.
  using Script::invoke;
  using Script::startSequence;
  using Script::startSequenceOn;
  using Script::stopSequences;

 private:
  void note(const char* moment, const std::function<void()>& then) {
    journal_.add(name() + "." + moment);
    if (then) then();
  }
  Journal& journal_;
  std::string name_;
};

}  // namespace stopline::test
