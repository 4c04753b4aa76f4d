/*
 * Adds a small yaw step each frame: Speed 30 over a 0.1 s frame turns the object 3 degrees.
 */
#include "game/fin_cam.h"

#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace stopline {

void FinCam::onFrame() {
  const float angle = Speed * engine().time().deltaTime;
  object().setRotation(object().rotation() * engine::Quat::fromEuler({0, angle, 0}));
}

STOPLINE_REGISTER_SCRIPT(FinCam)

}  // namespace stopline
