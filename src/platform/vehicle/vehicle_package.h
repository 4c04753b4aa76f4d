#pragma once
// The vehicle package on the engine: every vehicle controller, traffic vehicle and follow
// camera of the loaded scenes runs from here.
//
// In each physics step: traffic moves along its loops, then each vehicle takes its driver's
// (or the player's) inputs and applies engine force, brakes and steering; after the step the
// wheels, engine sounds and tyres follow. In the late phase of the frame the follow cameras
// move behind their targets.
#include "platform/engine/engine.h"

namespace stopline::vehicle {

// Installs the physics world (if it is not there yet) and the vehicle package. Idempotent;
// Engine::reset removes it.
void installVehicles(engine::Engine& engine);

}  // namespace stopline::vehicle
