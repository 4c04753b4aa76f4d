/*
 * Each frame finds the vehicle to follow, tests its position against the box and, when it is
 * outside, moves it to the start, counts the return, logs it and shows the hint.
 */
#include "game/play_area.h"

#include <cmath>

#include "game/hud_panels.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline {

// The edges count as inside: with centre x 0 and size x 100, x = 50 is in and 50.1 is out.
bool PlayArea::contains(const engine::Vec3& p) const {
  return std::abs(p.x - centre.x) <= size.x / 2 && std::abs(p.z - centre.z) <= size.z / 2;
}

void PlayArea::onFrame() {
  if (!start) return;
  engine::Ref<vehicle::VehicleController> none;
  vehicle::VehicleController* v = vehicle::vehicleToFollow(none, vehicles, search_);
  if (!v) return;
  engine::Object& car = v->object();
  // Copied before the move, so the log line reports where the vehicle left.
  const engine::Vec3 at = car.position();
  if (contains(at)) return;
  // Placing the body puts it at rest there (the physics takes a placed body as a teleport).
  car.setPosition(start->position());
  car.setRotation(start->rotation());
  ++returns_;
  engine::log::infof("PlayArea on '{}': '{}' left the play area at ({:.1f}, {:.1f}); put back at '{}'",
                     object().path(), car.path(), at.x, at.z, start->path());
  if (hint)
    if (auto* h = hint->getComponent<StartHint>()) h->show(message);
}

STOPLINE_REGISTER_SCRIPT(PlayArea)

}  // namespace stopline
