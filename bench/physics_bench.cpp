// The vehicle package's costs: one physics step of a busy street, planning over a big road
// graph, and a whole scenario in the test town against real time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/headless/runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/traffic.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_package.h"

namespace {

using stopline::engine::Object;
using stopline::engine::Vec3;
namespace engine = stopline::engine;
namespace vehicle = stopline::vehicle;

Object& box(engine::Engine& e, const std::string& name, Vec3 at, Vec3 size, Object* parent = nullptr) {
  Object& o = e.createObject(name, parent);
  o.localPosition = at;
  o.addComponent<engine::BoxCollider>().size = size;
  return o;
}

// A player taxi driving down a street of 300 static colliders (kerbs and houses), with N
// traffic cars spread along a two-way ring road of 3 km, each lane a loop of waypoints 10 m
// apart, as traffic drives (faster cars catch up and queue behind slower ones).
void BM_PhysicsStepWithTraffic(benchmark::State& state) {
  const int traffic = static_cast<int>(state.range(0));
  engine::log::quiet(true);
  auto& e = engine::engine();
  e.reset();
  vehicle::installVehicles(e);
  Object& ground = e.createObject("Ground");
  ground.addComponent<engine::GroundPlane>();
  e.enterWorld(ground);
  Object& street = e.createObject("Street");
  for (int i = 0; i < 150; ++i) {
    box(e, "KerbL" + std::to_string(i), {-6, 0.1f, i * 8.0f}, {0.3f, 0.2f, 4}, &street);
    box(e, "HouseR" + std::to_string(i), {i % 2 ? 60.0f : -30.0f, 4, i * 8.0f}, {8, 8, 3.5f}, &street);
  }
  e.enterWorld(street);

  Object& taxi = e.createObject("Taxi");
  taxi.localPosition = {0, 0, 5};
  taxi.addComponent<engine::RigidBody>().mass = 1300;
  auto& shell = taxi.addComponent<engine::BoxCollider>();
  shell.size = {1.8f, 1, 4.5f};
  shell.center = {0, 0.9f, 0};
  auto& car = taxi.addComponent<vehicle::VehicleController>();
  for (auto [x, z] : {std::pair{-0.8f, 1.4f}, {0.8f, 1.4f}, {-0.8f, -1.4f}, {0.8f, -1.4f}}) {
    Object& w = e.createObject("Wheel", &taxi);
    w.localPosition = {x, 0.33f, z};
    car.wheels.push_back(w.ref());
  }
  car.wheelRadius = 0.33f;
  car.setDriver([](vehicle::VehicleController&, float) { return vehicle::DriverInput{0.6f, 0, 0.05f, false}; });
  e.enterWorld(taxi);

  // The ring: 1200 m by 300 m round its outer lane, the inner lane 4 m in, driven the other way.
  constexpr float kLong = 1200, kShort = 300, kStep = 10;
  std::vector<Object*> lanes;
  for (int lane = 0; lane < 2; ++lane) {
    Object& loop = e.createObject(lane == 0 ? "Outer" : "Inner");
    const float in = lane * 4.0f, x0 = 20 + in, x1 = 20 + kShort - in, z0 = -100 + in, z1 = -100 + kLong - in;
    std::vector<Vec3> points;
    for (float z = z0; z < z1; z += kStep) points.push_back({x0, 0, z});
    for (float x = x0; x < x1; x += kStep) points.push_back({x, 0, z1});
    for (float z = z1; z > z0; z -= kStep) points.push_back({x1, 0, z});
    for (float x = x1; x > x0; x -= kStep) points.push_back({x, 0, z0});
    if (lane == 1) std::reverse(points.begin(), points.end());
    for (std::size_t i = 0; i < points.size(); ++i)
      e.createObject("W" + std::to_string(i), &loop).localPosition = points[i];
    e.enterWorld(loop);
    lanes.push_back(&loop);
  }
  for (int i = 0; i < traffic; ++i) {
    Object& loop = *lanes[static_cast<std::size_t>(i % 2)];
    const int onLane = (traffic + 1 - i % 2) / 2;
    Object& t = e.createObject("Traffic" + std::to_string(i));
    auto& rb = t.addComponent<engine::RigidBody>();
    rb.isKinematic = true;
    t.addComponent<engine::BoxCollider>().size = {1.8f, 1.2f, 4.2f};
    auto& tv = t.addComponent<vehicle::TrafficVehicle>();
    tv.route = loop.ref();
    tv.startAt = static_cast<int>(loop.childCount()) * (i / 2) / onLane;
    tv.speed = 6.0f + static_cast<float>(i % 5);
    e.enterWorld(t);
  }
  auto& world = *engine::PhysicsWorld::of(e);
  for (int i = 0; i < 50; ++i) world.step(1.0f / 50);  // moving, settled
  for (auto _ : state) world.step(1.0f / 50);
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["colliders"] = static_cast<double>(world.staticCount());
  e.reset();
  engine::log::quiet(false);
}
BENCHMARK(BM_PhysicsStepWithTraffic)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// A town of 25 x 20 junctions, every street both ways: from one corner to the other.
void BM_PlanOverAFiveHundredNodeRoadGraph(benchmark::State& state) {
  vehicle::RoadGraph g;
  constexpr int kW = 25, kH = 20;
  for (int z = 0; z < kH; ++z)
    for (int x = 0; x < kW; ++x) g.add({x * 40.0f, 0, z * 40.0f}, "J" + std::to_string(z * kW + x));
  for (int z = 0; z < kH; ++z)
    for (int x = 0; x < kW; ++x) {
      int i = z * kW + x;
      if (x + 1 < kW) g.link(i, i + 1);
      if (z + 1 < kH) g.link(i, i + kW);
    }
  std::string whyNot;
  for (auto _ : state) {
    auto route = vehicle::planRoute(g, {1, 0, 1}, {0, 0, 1}, {(kW - 1) * 40.0f + 3, 0, (kH - 1) * 40.0f - 3}, "taxi",
                                    "the far corner", whyNot);
    benchmark::DoNotOptimize(route);
  }
}
BENCHMARK(BM_PlanOverAFiveHundredNodeRoadGraph)->Unit(benchmark::kMicrosecond);

// The bus round the test town, headless, as a scenario: how many times faster than real time.
void BM_TownScenarioAgainstRealTime(benchmark::State& state) {
  engine::log::quiet(true);
  const std::filesystem::path root = std::filesystem::path(STOPLINE_ASSETS_DIR).parent_path();
  stopline::app::RunOptions o;
  o.startScene = root / "tests" / "fixtures" / "drive_loop.yaml";
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto result = stopline::app::runScenarioFile(root / "tests" / "fixtures" / "scenarios" / "bus_round_the_loop.yaml", o);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.exitCode != 0) state.SkipWithError(result.message.c_str());
    gameSeconds += result.frameSeconds;
  }
  state.counters["x_real_time"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  engine::log::quiet(false);
}
BENCHMARK(BM_TownScenarioAgainstRealTime)->Unit(benchmark::kMillisecond);

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// The game's town with its traffic: the first bus route's scene from a fresh start, then 300 s
// of the bus driving round through it (bench/scenarios/town_drive_300s.yaml). Only the last
// step, the drive, is timed: how many times faster than real time, by the wall clock and by
// the process's CPU time.
void BM_GameTownDrive300sAgainstRealTime(benchmark::State& state) {
  engine::log::quiet(true);
  const std::filesystem::path root = std::filesystem::path(STOPLINE_ASSETS_DIR).parent_path();
  double gameSeconds = 0, wallSeconds = 0, cpu = 0;
  for (auto _ : state) {
    std::chrono::steady_clock::time_point wallAt;
    double cpuAt = 0, gameAt = 0;
    stopline::app::RunOptions o;
    o.onStep = [&](const std::string& step) {  // "step 11 (drive) at 13.33 s, line 16"
      wallAt = std::chrono::steady_clock::now();
      cpuAt = cpuSeconds();
      if (auto at = step.find(" at "); at != std::string::npos) gameAt = std::stod(step.substr(at + 4));
    };
    auto result = stopline::app::runScenarioFile(root / "bench" / "scenarios" / "town_drive_300s.yaml", o);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAt).count();
    cpu += cpuSeconds() - cpuAt;
    if (result.exitCode != 0) state.SkipWithError(result.message.c_str());
    gameSeconds += result.frameSeconds - gameAt;
  }
  state.counters["x_real_time"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  state.counters["x_cpu_time"] = cpu > 0 ? gameSeconds / cpu : 0;
  engine::log::quiet(false);
}
BENCHMARK(BM_GameTownDrive300sAgainstRealTime)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
