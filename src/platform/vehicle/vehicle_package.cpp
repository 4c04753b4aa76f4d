#include "platform/vehicle/vehicle_package.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/physics.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/guide_arrow.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/traffic.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

namespace {
// Drops the handles of components that are gone; returns the list for a loop over the rest.
template <typename T>
std::vector<engine::Ref<T>>& live(std::vector<engine::Ref<T>>& list) {
  std::erase_if(list, [](const engine::Ref<T>& r) { return !r; });
  return list;
}
}  // namespace

// Where a vehicle that left the world goes: onto the road nearest to where it left, facing
// along the road the way closest to its own heading, in its lane; empty when the scene has no
// road (the physics then uses the last safe place).
std::optional<engine::PhysicsWorld::PutBack> ontoNearestRoad(engine::Engine& engine, engine::RigidBody& body,
                                                              const engine::Vec3& leftAt) {
  const VehicleController* vehicle = body.object().getComponent<VehicleController>();
  if (!vehicle) return std::nullopt;
  const RoadGraph graph = RoadGraph::collect(engine);
  const int n = graph.nearest(leftAt);
  if (n < 0) return std::nullopt;
  const auto& nodes = graph.nodes();
  const RoadGraph::Node& node = nodes[static_cast<std::size_t>(n)];
  // The directions of the roads at that waypoint: to the waypoints it leads to, and from
  // those that lead to it.
  std::vector<engine::Vec3> along;
  auto flatDir = [](engine::Vec3 d) {
    d.y = 0;
    const float len = d.length();
    return len > 1e-3f ? d * (1 / len) : engine::Vec3{};
  };
  for (int next : node.next) along.push_back(flatDir(nodes[static_cast<std::size_t>(next)].position - node.position));
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (int next : nodes[i].next)
      if (next == n) along.push_back(flatDir(node.position - nodes[i].position));
  engine::Vec3 heading = flatDir(vehicle->forward());
  engine::Vec3 best = along.empty() ? heading : along.front();
  for (const auto& d : along)
    if (d.dot(heading) > best.dot(heading)) best = d;
  if (best.length() < 0.5f) best = {0, 0, 1};
  const engine::Vec3 right{best.z, 0, -best.x};
  engine::Vec3 at = node.position + right * node.keepRight;
  at.y += 0.5f;  // dropped onto the road rather than into it
  const float yaw = std::atan2(best.x, best.z) * engine::kDegreesPerRadian;
  return engine::PhysicsWorld::PutBack{at, engine::Quat::fromEuler({0, yaw, 0}),
                                       fmt::format("on the nearest road at '{}' ({:.1f}, {:.1f}, {:.1f}), facing along it",
                                                   node.name, at.x, at.y, at.z)};
}

// Keeps handles to the package's components and runs them.
class VehicleSystem {
 public:
  explicit VehicleSystem(engine::Engine& engine) : engine_(engine) {}

  void track(engine::Component& c) {
    if (auto* v = dynamic_cast<VehicleController*>(&c)) vehicles_.emplace_back(v);
    else if (auto* t = dynamic_cast<TrafficVehicle*>(&c)) traffic_.emplace_back(t);
    else if (auto* f = dynamic_cast<FollowCamera*>(&c)) cameras_.emplace_back(f);
    else if (auto* m = dynamic_cast<OverheadCamera*>(&c)) overheads_.emplace_back(m);
    else if (auto* g = dynamic_cast<GuideArrow*>(&c)) arrows_.emplace_back(g);
    else if (auto* r = dynamic_cast<RoofRack*>(&c)) racks_.emplace_back(r);
    else if (auto* t = dynamic_cast<GuideTarget*>(&c)) guideTargets_.emplace_back(t);
    else controls_.track(c);
  }

  void moveTraffic(float dt) {
    for (auto& t : live(traffic_)) engine_.guard(t.get(), "traffic", [&] { t->drive(dt); });
  }

  void applyForces(float dt) {
    // The player's inputs, once per frame.
    if (engine_.time().frameCount != inputFrame_) {
      inputFrame_ = engine_.time().frameCount;
      player_ = controls_.read(engine_, engine_.time().unscaledDeltaTime);
    }
    for (auto& v : live(vehicles_)) {
      if (!v->enabled() || !v->object().activeInHierarchy()) {
        v->detach();
        continue;
      }
      engine_.guard(v.get(), "vehicle step", [&] { v->step(dt, player_); });
    }
  }

  void settle(float dt) {
    for (auto& v : vehicles_)
      if (v && v->enabled() && v->object().activeInHierarchy())
        engine_.guard(v.get(), "vehicle step", [&] { v->afterStep(dt); });
  }

  // A vehicle in a guide target's volume has reached it.
  void entered(engine::Object& body, engine::Object& trigger) {
    if (!body.getComponent<VehicleController>()) return;
    if (auto* t = trigger.getComponent<GuideTarget>()) t->markReached();
  }

  // What follows the vehicles once they have moved: cameras, roof racks, the guide arrow.
  void lateUpdate() {
    float dt = engine_.time().unscaledDeltaTime;
    for (auto& c : live(cameras_)) engine_.guard(c.get(), "follow camera", [&] { c->follow(dt); });
    for (auto& c : live(overheads_)) engine_.guard(c.get(), "overhead camera", [&] { c->follow(); });
    for (auto& r : live(racks_)) engine_.guard(r.get(), "roof rack", [&] { r->follow(); });
    for (auto& t : live(guideTargets_)) t->refresh();
    for (auto& a : live(arrows_)) engine_.guard(a.get(), "guide arrow", [&] { a->point(guideTargets_); });
  }

 private:
  engine::Engine& engine_;
  std::vector<engine::Ref<VehicleController>> vehicles_;
  std::vector<engine::Ref<TrafficVehicle>> traffic_;
  std::vector<engine::Ref<FollowCamera>> cameras_;
  std::vector<engine::Ref<OverheadCamera>> overheads_;
  std::vector<engine::Ref<GuideArrow>> arrows_;
  std::vector<engine::Ref<RoofRack>> racks_;
  std::vector<engine::Ref<GuideTarget>> guideTargets_;
  PlayerControls controls_;
  uint64_t inputFrame_ = 0;
  DriverInput player_;
};

void installVehicles(engine::Engine& engine) {
  if (engine.service<VehicleSystem>()) return;
  engine::PhysicsWorld& physics = engine::installPhysics(engine);
  auto system = std::make_shared<VehicleSystem>(engine);
  VehicleSystem& s = *system;
  engine.setService(system);
  engine.forEachObject([&](engine::Object& o) {
    for (auto& c : o.components()) s.track(*c);
  });
  engine.addComponentListener([&s](engine::Component& c) { s.track(c); });
  physics.addHook(engine::PhysicsWorld::Stage::Move, [&s](float dt) { s.moveTraffic(dt); });
  physics.addHook(engine::PhysicsWorld::Stage::Forces, [&s](float dt) { s.applyForces(dt); });
  physics.addHook(engine::PhysicsWorld::Stage::Settled, [&s](float dt) { s.settle(dt); });
  physics.addEntryListener([&s](engine::Object& body, engine::Object& trigger) { s.entered(body, trigger); });
  physics.setPutBackHandler([&engine](engine::RigidBody& body, const engine::Vec3& leftAt) {
    return ontoNearestRoad(engine, body, leftAt);
  });
  engine.addSystem(engine::Engine::Phase::LateFrame, [&s](engine::Engine&) { s.lateUpdate(); });
}

}  // namespace stopline::vehicle
