#pragma once
// The vehicle package on the engine: every vehicle controller, traffic vehicle and follow
// camera of the loaded scenes runs from here.
//
// In each physics step: traffic moves along its loops, then each vehicle takes its driver's
// (or the player's) inputs and applies engine force, brakes and steering; after the step the
// wheels, engine sounds and tyres follow. In the late phase of the frame the follow cameras
// move behind their targets.
#include "platform/engine/engine.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline::vehicle {

// Installs the physics world (if it is not there yet) and the vehicle package. Idempotent;
// Engine::reset removes it.
void installVehicles(engine::Engine& engine);

// The player's driving view (the follow cameras marked playerViews take it). A drive starts in
// the chase view; the camera button and the C key step to the next. Not stored: it lasts as
// long as the engine's session.
CameraView cameraView(engine::Engine& engine);
void nextCameraView(engine::Engine& engine);

// A hit felt through the view: every active follow camera shakes by up to `metres`.
void bumpCameras(engine::Engine& engine, float metres);

class VehicleController;
// The active vehicle nearest to `point`; null when there is none.
VehicleController* nearestVehicle(engine::Engine& engine, engine::Vec3 point);

}  // namespace stopline::vehicle
