// The frame loop's own cost: one frame of a scene whose scripts do nothing, so what is
// measured is the engine's walk over the moments (snapshots, the error boundary around each
// handler, the sequence and delayed-call passes), not the game's logic.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

namespace {

using stopline::engine::Gui;
using stopline::engine::Object;
using stopline::engine::Script;

// Overrides every moment, each with an empty body, so that every phase calls into it.
class IdleScript : public Script {
 public:
  void onCreate() override {}
  void onActivate() override {}
  void onFirstFrame() override {}
  void onFrame() override {}
  void onDeactivate() override {}
  void onTriggerEnter(Object&) override {}
  void onGui(Gui&) override {}
};

void BM_FrameWith1000IdleScripts(benchmark::State& state) {
  auto& engine = stopline::engine::engine();
  engine.reset();
  // Ten panels of a hundred objects, one script each, like a menu scene with its buttons.
  for (int p = 0; p < 10; ++p) {
    Object& panel = engine.createObject("Panel" + std::to_string(p));
    for (int i = 0; i < 100; ++i) engine.createObject("Item" + std::to_string(i), &panel).addComponent<IdleScript>();
    engine.enterWorld(panel);
  }
  engine.frame(1.0 / 60);  // the first frames are behind us: what follows is a steady frame
  for (auto _ : state) engine.frame(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * 1000);
  engine.reset();
}
BENCHMARK(BM_FrameWith1000IdleScripts);

}  // namespace
