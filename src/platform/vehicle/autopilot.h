#pragma once
// The autopilot: drives a vehicle along a planned route through the physics, the way a
// player would, with the same inputs. It steers by pure pursuit (towards a point a little
// way along the route), slows for the turns ahead and for the end, brakes behind traffic and
// whatever stands in the way, and backs up and tries again when it is stuck. It never moves
// the vehicle by hand.
//
// A route whose waypoints say they are reached backwards (RoadNode.reverse) is driven in legs:
// up to each point where the way turns about (a cusp) it comes to a stop there, then drives the
// next leg the other way: backwards it steers the rear axle along the route, slowly, as a
// driver reversing into a bay does. A route without such waypoints is one forward leg.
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
  bool backwards() const;  // the leg being driven is driven backwards
  void nextLeg();
  DriverInput driveBackwards(VehicleController& vehicle, float dt);
  // The pursuit's goal on this leg: past a cusp ahead, straight on beyond it.
  engine::Vec3 goalAt(float s) const;

  Route route_;
  std::vector<float> along_;  // distance along the route at each point
  float length_ = 0;
  float progress_ = 0;        // where the vehicle is along the route
  float halfLength_ = 2;
  float reversing_ = 0;       // seconds of backing up still to go
  float stuck_ = 0;           // seconds spent not moving while it wants to
  float held_ = 0;            // seconds spent waiting behind a body
  float lastSteer_ = 0;
  std::vector<float> cusps_;  // distances along the route where the way turns about
  float legStart_ = 0, legEnd_ = 0;  // the leg being driven
  std::size_t leg_ = 0;              // its index: cusps_[leg_ - 1] to cusps_[leg_]
};

}  // namespace stopline::vehicle
