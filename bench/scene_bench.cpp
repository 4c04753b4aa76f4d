// Start-up and level loads: the game's assets read at boot, and the game scene read from its
// file and built into objects (what a level's load costs before its first frame).
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_loader.h"

namespace {

namespace engine = stopline::engine;
namespace scene = stopline::scene;

// Every resource and template file, and the scene list.
void BM_LoadGameAssets(benchmark::State& state) {
  engine::log::quiet(true);
  auto& e = engine::engine();
  for (auto _ : state) {
    e.reset();
    auto assets = scene::loadGameAssets(e);
    benchmark::DoNotOptimize(assets);
  }
  e.reset();
  engine::log::quiet(false);
}
BENCHMARK(BM_LoadGameAssets)->Unit(benchmark::kMillisecond);

// The game scene's file read and checked: the first time (a fresh loader), and again unchanged
// (the next level's load).
void BM_ReadGameScene(benchmark::State& state) {
  const bool again = state.range(0) == 1;
  engine::log::quiet(true);
  auto& e = engine::engine();
  e.reset();
  auto assets = scene::loadGameAssets(e);
  const auto file = scene::defaultAssetsDir() / "scenes" / "game_scene.yaml";
  if (again) assets.loader->parseFile(file);
  for (auto _ : state) {
    if (again) {
      benchmark::DoNotOptimize(assets.loader->parseFile(file));
    } else {
      scene::SceneLoader fresh(assets.library);
      benchmark::DoNotOptimize(fresh.parseFile(file));
    }
  }
  e.reset();
  engine::log::quiet(false);
}
BENCHMARK(BM_ReadGameScene)->ArgName("again")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The game scene's objects made from what was read (not yet in the world).
void BM_BuildGameScene(benchmark::State& state) {
  engine::log::quiet(true);
  auto& e = engine::engine();
  e.reset();
  auto assets = scene::loadGameAssets(e);
  auto parsed = assets.loader->parseFile(scene::defaultAssetsDir() / "scenes" / "game_scene.yaml");
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    assets.library->addTo(e);
    state.ResumeTiming();
    assets.loader->instantiate(*parsed, e);
  }
  e.reset();
  engine::log::quiet(false);
}
BENCHMARK(BM_BuildGameScene)->Unit(benchmark::kMillisecond);

}  // namespace
