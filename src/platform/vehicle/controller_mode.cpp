/*
 * One process-wide variable holds the mode; the functions read it, overwrite it or put touch
 * buttons back.
 */
#include "platform/vehicle/controller_mode.h"

namespace stopline::vehicle {

namespace {
ControllerMode current = ControllerMode::TouchButtons;
}  // namespace

ControllerMode controllerMode() { return current; }

void setControllerMode(ControllerMode mode) { current = mode; }

void resetControllerMode() { current = ControllerMode::TouchButtons; }

}  // namespace stopline::vehicle
