#pragma once
// The autopilot: drives a vehicle along a planned route through the physics, the way a
// player would, with the same inputs. It steers by pure pursuit (towards a point a little
// way along the route), slows for the turns ahead and for the end, brakes behind traffic and
// whatever stands in the way, and backs up and tries again when it is stuck. It never moves
// the vehicle by hand.
#include <vector>

#include "platform/engine/math.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

class Autopilot {
 public:
  Autopilot(const VehicleController& vehicle, Route route);

  // The inputs for this physics step (a VehicleController::Driver).
  DriverInput drive(VehicleController& vehicle, float dt);

  // Metres of the route still ahead of the vehicle.
  float remaining() const;
  const Route& route() const { return route_; }

 private:
  engine::Vec3 pointAt(float s) const;
  void project(const engine::Vec3& p);
  float allowedSpeed(float cruise) const;

  Route route_;
  std::vector<float> along_;  // distance along the route at each point
  float length_ = 0;
  float progress_ = 0;        // where the vehicle is along the route
  float halfLength_ = 2;
  float reversing_ = 0;       // seconds of backing up still to go
  float stuck_ = 0;           // seconds spent not moving while it wants to
  float held_ = 0;            // seconds spent waiting behind a body
  float lastSteer_ = 0;
};

}  // namespace stopline::vehicle
