#pragma once
// Traffic: vehicles that drive round a loop of waypoints at their own speed, slow down and stop
// behind whatever is ahead of them (another car, the player), and are solid. A traffic
// vehicle is a kinematic rigid body: it pushes, nothing pushes it.
//
// A traffic group is a scene object whose children are traffic vehicles: switching it off takes
// them off the road; switching it on puts each back at its start on its loop.
#include "platform/engine/handles.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace stopline::engine {
class PhysicsWorld;
}

namespace stopline::vehicle {

class TrafficVehicle : public engine::Component {
 public:
  engine::ObjectRef route;  // its children are the loop's waypoints, in driving order (none: it stands)
  int startAt = 0;          // the waypoint it starts at
  float speed = 8;          // m/s when the road ahead is clear
  float gap = 3;            // metres it keeps to what is ahead, standing
  engine::Array<engine::ObjectRef> wheels;  // turned as it rolls (optional)
  float wheelRadius = 0.35f;

  float currentSpeed() const { return v_; }
  bool blocked() const { return blocked_; }

  // One fixed step: look ahead, then move along the loop.
  void drive(float dt);
  void drive(float dt, engine::PhysicsWorld* physics);

  static void describe(engine::TypeBuilder<TrafficVehicle>& t) {
    t.field("route", &TrafficVehicle::route)
        .field("startAt", &TrafficVehicle::startAt)
        .field("speed", &TrafficVehicle::speed)
        .field("gap", &TrafficVehicle::gap)
        .field("wheels", &TrafficVehicle::wheels)
        .field("wheelRadius", &TrafficVehicle::wheelRadius)
        .readOnly("currentSpeed", &TrafficVehicle::currentSpeed)
        .readOnly("blocked", &TrafficVehicle::blocked)
        .check([](const engine::WrittenComponent& c) {
          std::vector<std::string> mistakes;
          if (!c.objectHas("RigidBody")) mistakes.push_back("a TrafficVehicle needs a RigidBody on its object (kinematic)");
          return mistakes;
        });
  }

 private:
  void start();
  engine::Vec3 at(float s) const;

  bool onRoad_ = false;               // false: the next step puts it at its start
  std::vector<engine::Vec3> points_;  // the loop's waypoints, in the world
  std::vector<float> lengths_;        // distance along the loop at each waypoint
  float loop_ = 0;
  float s_ = 0;                       // how far along the loop
  float v_ = 0;
  float halfLength_ = 2;
  float spin_ = 0;
  bool blocked_ = false;
};

}  // namespace stopline::vehicle
