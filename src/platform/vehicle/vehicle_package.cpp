#include "platform/vehicle/vehicle_package.h"

#include <memory>
#include <vector>

#include "platform/engine/physics.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/guide_arrow.h"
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
    // The C key steps the view once per press.
    const bool c = engine_.input().keyHeld("c");
    if (c && !cHeld_) nextView();
    cHeld_ = c;
    for (auto& c : live(cameras_))
      engine_.guard(c.get(), "follow camera", [&] { c->follow(dt, c->playerViews ? view_ : CameraView::Chase); });
    for (auto& c : live(overheads_)) engine_.guard(c.get(), "overhead camera", [&] { c->follow(); });
    for (auto& r : live(racks_)) engine_.guard(r.get(), "roof rack", [&] { r->follow(); });
    for (auto& t : live(guideTargets_)) t->refresh();
    for (auto& a : live(arrows_)) engine_.guard(a.get(), "guide arrow", [&] { a->point(guideTargets_); });
  }

 VehicleController* nearest(engine::Vec3 point) {
    VehicleController* best = nullptr;
    float bestDistance = 0;
    for (auto& v : live(vehicles_)) {
      if (!v->enabled() || !v->object().activeInHierarchy()) continue;
      const float d = (v->object().position() - point).length();
      if (!best || d < bestDistance) best = v.get(), bestDistance = d;
    }
    return best;
  }

  CameraView view() const { return view_; }
  void nextView() { view_ = static_cast<CameraView>((static_cast<int>(view_) + 1) % kCameraViews); }
  void bump(float metres) {
    for (auto& c : live(cameras_))
      if (c->object().activeInHierarchy()) c->bump(metres);
  }

 private:
  engine::Engine& engine_;
  CameraView view_ = CameraView::Chase;
  bool cHeld_ = false;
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
  engine.addSystem(engine::Engine::Phase::LateFrame, [&s](engine::Engine&) { s.lateUpdate(); });
}

CameraView cameraView(engine::Engine& engine) {
  auto* s = engine.service<VehicleSystem>();
  return s ? s->view() : CameraView::Chase;
}

void nextCameraView(engine::Engine& engine) {
  if (auto* s = engine.service<VehicleSystem>()) s->nextView();
}

VehicleController* nearestVehicle(engine::Engine& engine, engine::Vec3 point) {
  auto* s = engine.service<VehicleSystem>();
  return s ? s->nearest(point) : nullptr;
}

void bumpCameras(engine::Engine& engine, float metres) {
  if (auto* s = engine.service<VehicleSystem>()) s->bump(metres);
}

}  // namespace stopline::vehicle
