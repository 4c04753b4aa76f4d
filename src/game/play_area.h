#pragma once
// PlayArea: the bounds of a parking level. While the level is switched on, the player's vehicle
// (the first active vehicle under `vehicles`) is watched; once its position leaves the box
// (`centre` and `size`, metres, in world space; only x and z count, the height is ignored) it is
// put back on the level's `start`, at the start's position and facing, at rest, and the player
// is told why: `message` on the `hint` (a StartHint) and one log line.
//
// Scene layout: on a parking level's root (or any object in it), `start` the level's Start.
#include <cstdint>
#include <string>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline {

class PlayArea : public engine::Script {
 public:
  engine::Vec3 centre;
  engine::Vec3 size{100, 20, 100};
  engine::ObjectRef start;     // where the vehicle is put back
  engine::ObjectRef vehicles;  // the player's vehicle is the first active one under it
  engine::ObjectRef hint;      // a StartHint: the line shown on a return
  std::string message = "Back to the car park: stay inside the parking area";

  // True when `p` lies inside the box (seen from above).
  bool contains(const engine::Vec3& p) const;
  std::int32_t returns() const { return returns_; }

  void onFrame() override;

  static void describe(engine::TypeBuilder<PlayArea>& t) {
    t.field("centre", &PlayArea::centre)
        .field("size", &PlayArea::size)
        .field("start", &PlayArea::start)
        .field("vehicles", &PlayArea::vehicles)
        .field("hint", &PlayArea::hint)
        .field("message", &PlayArea::message)
        .readOnly("returns", &PlayArea::returns);
  }

 private:
  vehicle::VehicleSearch search_;
  std::int32_t returns_ = 0;
};

}  // namespace stopline
