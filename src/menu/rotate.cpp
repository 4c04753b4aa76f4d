/*
 * Reads the object's angles once, then advances only the heading and writes all three back each
 * frame.
 */
#include "menu/rotate.h"

#include "platform/engine/engine.h"

namespace stopline {

void Rotate::onFirstFrame() { angle = object().eulerAngles(); }

void Rotate::onFrame() {
  angle.y += engine().time().deltaTime * kDegreesPerSecond;
  object().setEulerAngles(angle);
}

STOPLINE_REGISTER_SCRIPT(Rotate)

}  // namespace stopline
