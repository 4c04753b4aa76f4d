#pragma once
// The vehicle package's controller mode: how the player steers, for the whole process. The
// main menu's settings and the game scene's pause settings switch it; the driving HUD shows the
// controls of the mode in force. It starts at touch buttons with every process and is not
// stored: a restart of the game begins with touch buttons again.
//
// Main thread only, like everything the scripts touch (the HUD reads it in the frame loop).

namespace stopline::vehicle {

// The numbers are the package's own: 0 touch buttons, 2 steering wheel.
enum class ControllerMode : int {
  TouchButtons = 0,
  SteeringWheel = 2,
};

ControllerMode controllerMode();
void setControllerMode(ControllerMode mode);

// Back to touch buttons, as in a fresh process (tests, a new game session).
void resetControllerMode();

}  // namespace stopline::vehicle
