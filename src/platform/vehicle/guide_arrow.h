#pragma once
// The guide arrow: a HUD arrow that points the way from the vehicle in play to the mission's
// next marker (straight up: ahead; turned right: the marker is to the right), with the distance
// under it, so a player always knows where to drive, however far off the marker is. Markers
// say they are guide targets with a GuideTarget; the arrow points to the active one not yet
// reached with the lowest `order` (the nearest among equals). It hides while there is none,
// once the marker is close enough to be seen, and while the vehicle is held still by the game
// (a stop's cut-scene, a panel, a pause: its body is kinematic then). It is turned in the late
// phase of the frame, with the cameras.
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

class GuideTarget : public engine::Component {
 public:
  int order = 0;  // lower first: a route's first stop before its second

  // A vehicle has driven into the marker's trigger volume: it is passed, even where the game
  // leaves it switched on. Switching it on again makes it a target again.
  bool reached() const { return reached_; }
  void markReached() {
    reached_ = true;
    wasActive_ = true;  // switched on again and driven into within one frame: still passed
  }
  // Once a frame: a marker switched on again since the last one is a target again.
  void refresh() {
    const bool active = isActiveAndEnabled();
    if (active && !wasActive_) reached_ = false;
    wasActive_ = active;
  }

  static void describe(engine::TypeBuilder<GuideTarget>& t) { t.field("order", &GuideTarget::order); }

 private:
  bool reached_ = false;
  bool wasActive_ = false;  // at the last refresh
};

class GuideArrow : public engine::Component {
 public:
  engine::Ref<VehicleController> target;  // the vehicle; unset: the first active one under `vehicles`
  engine::ObjectRef vehicles;
  engine::ObjectRef shape;     // the arrow (a UIRect, pointing up when not turned), shown and hidden with it
  engine::ObjectRef distance;  // a Text that shows how far it is ("240 m"); optional
  float hideWithin = 15;       // metres from the marker: close enough to see it

  // One late-phase update against `targets`. Returns the marker shown (null: none, arrow hidden).
  const GuideTarget* point(const std::vector<engine::Ref<GuideTarget>>& targets);

  static void describe(engine::TypeBuilder<GuideArrow>& t) {
    t.field("target", &GuideArrow::target)
        .field("vehicles", &GuideArrow::vehicles)
        .field("shape", &GuideArrow::shape)
        .field("distance", &GuideArrow::distance)
        .field("hideWithin", &GuideArrow::hideWithin);
  }

 private:
  VehicleSearch search_;
};

// The marker of `targets` to show from `from`: the active one not yet reached with the lowest
// order, the nearest among equals. Null when there is none.
const GuideTarget* nextGuideTarget(const std::vector<engine::Ref<GuideTarget>>& targets, const engine::Vec3& from);

}  // namespace stopline::vehicle
