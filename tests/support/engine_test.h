#pragma once
// What engine-level tests share: a fixture that gives each test a fresh engine and a log
// capture, and a frame helper with a fixed frame time.
//
//   class DoorTest : public stopline::test::EngineTest {};
//   TEST_F(DoorTest, OpensOnFirstFrame) {
//     Object& door = make("Door");
//     auto& journal = record(door);
//     enter(door);
//     frame();
//     ...
//   }
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "support/recorder.h"

namespace stopline::test {

// 50 frames a second. Not exact in binary, like any real frame clock: sums of it land a hair
// off round numbers of seconds.
inline constexpr double kFrameTime = 0.02;

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { engine::log::quiet(true); }
  ~EngineTest() override {
    engine::engine().reset();
    engine::log::quiet(false);
  }
  void SetUp() override { engine::engine().reset(); }

  engine::Engine& eng() { return engine::engine(); }

  // One frame, or several, of `realDelta` seconds each.
  void frame(double realDelta = kFrameTime) { eng().frame(realDelta); }
  void frames(int count, double realDelta = kFrameTime) {
    for (int i = 0; i < count; ++i) eng().frame(realDelta);
  }

  // A dormant object (no handlers run until it enters the world).
  engine::Object& make(std::string name, engine::Object* parent = nullptr) {
    return eng().createObject(std::move(name), parent);
  }
  engine::Object& make(std::string name, engine::Object& parent) { return make(std::move(name), &parent); }
  // Makes a built subtree live: creation and activation handlers run now.
  void enter(engine::Object& root) { eng().enterWorld(root); }

  // Attaches a recording script that writes to this test's journal.
  Recorder& record(engine::Object& object, std::string name = {}) {
    return object.addComponent<Recorder>(journal, std::move(name));
  }

  // Error lines logged since the test began.
  std::vector<std::string> errors() const { return log.errors(); }

  Journal journal;
  engine::LogCapture log;
};

}  // namespace stopline::test
