#pragma once
// A fresh engine per test, with scenes built in code, run at a fixed frame time.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace stopline::testing {

class StartupTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 30.0;

  void SetUp() override { engine::engine().reset(); }
  void TearDown() override { engine::engine().reset(); }

  engine::Engine& e() { return engine::engine(); }

  // The scene list, each scene built by its function; the first one is loaded.
  void scenes(std::vector<std::pair<std::string, std::function<void(engine::Engine&)>>> list) {
    std::vector<engine::SceneEntry> entries;
    for (auto& [name, build] : list) entries.push_back({name, {}, std::move(build)});
    e().setSceneList(std::move(entries));
    e().loadFirstScene(0);
  }

  void frames(int count, double dt = kDt) {
    for (int i = 0; i < count; ++i) e().frame(dt);
  }
};

}  // namespace stopline::testing
