#pragma once
// Drives its object's vehicle by the autopilot to `target` (an object in the road graph's
// reach, a marker) from its first frame, with no player at the wheel: a cut-scene's vehicle
// that finds its own way. It lets go once the target is switched off (the marker served) or
// the vehicle is there.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline::vehicle {

class RouteDriver : public engine::Script {
 public:
  engine::ObjectRef target;

  void onFirstFrame() override;
  void onFrame() override;
  void onDeactivate() override;

  static void describe(engine::TypeBuilder<RouteDriver>& t) { t.field("target", &RouteDriver::target); }

 private:
  bool driving_ = false;
  void letGo();
};

}  // namespace stopline::vehicle
