/*
 * Plans a road route to the target on the first frame and hands the vehicle to an autopilot that
 * follows it. Control is given back when the target disappears or is switched off, or when this
 * script is deactivated. Failing to find a vehicle controller or a road raises a script error
 * before any driver is set.
 */
#include "platform/vehicle/route_driver.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

void RouteDriver::onFirstFrame() {
  auto* vehicle = object().getComponent<VehicleController>();
  if (!vehicle) throw engine::ScriptError(fmt::format("'{}' has no vehicle controller to drive", object().path()));
  engine::Object& goal = *target;
  std::string whyNot;
  auto route = planRoute(RoadGraph::collect(engine()), object().position(), vehicle->forward(), goal.position(),
                         fmt::format("'{}'", object().path()), fmt::format("'{}'", goal.path()), whyNot);
  if (!route) throw engine::ScriptError(whyNot);
  // The pilot is shared, so copies of the driver function go on with the same drive.
  auto pilot = std::make_shared<Autopilot>(*vehicle, std::move(*route));
  vehicle->setDriver([pilot](VehicleController& v, float dt) { return pilot->drive(v, dt); });
  driving_ = true;
}

void RouteDriver::onFrame() {
  if (driving_ && (!target || !target->activeInHierarchy())) letGo();
}

void RouteDriver::onDeactivate() { letGo(); }

void RouteDriver::letGo() {
  // Both onFrame and onDeactivate may end a drive; the flag makes the second call leave the
  // vehicle's driver alone.
  if (!driving_) return;
  driving_ = false;
  if (auto* vehicle = object().getComponent<VehicleController>()) vehicle->setDriver(nullptr);
}

STOPLINE_REGISTER_SCRIPT(RouteDriver)

}  // namespace stopline::vehicle
