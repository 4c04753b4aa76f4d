#pragma once
// The follow camera: it rides behind and above its target vehicle and looks at it, easing
// after the vehicle's turns and climbs. It moves in the late phase of the frame, after the
// physics and the scripts, so it sees where the vehicle ended up.
#include "platform/engine/handles.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::vehicle {

// When a search for a vehicle to follow last found nothing (see vehicleToFollow below).
struct VehicleSearch {
  uint64_t foundNothingAt = 0;  // the structure version of the hierarchy then
};
// The player's choice of view behind the wheel, cycled by the camera button and the C key:
//   Chase    the camera's own distance and height (the view a drive starts with)
//   High     higher and further back, in proportion to the vehicle's length: the road and the
//            bay ahead show over a long bus
//   TopDown  straight down over the vehicle, turned with it: for parking
//   Cab      from the front of the cab, looking down the road
enum class CameraView { Chase, High, TopDown, Cab };
constexpr int kCameraViews = 4;
const char* cameraViewName(CameraView view);

class FollowCamera : public engine::Component {
 public:
  engine::Ref<VehicleController> target;
  // Set: while the target is unset or switched off, the camera takes as its target the first
  // active vehicle under this object (the game scene's bus or car in play, whichever it is).
  engine::ObjectRef vehicles;
  // Measured from the vehicle's body (its colliders), so the same values suit a bus and a taxi.
  float distance = 6;          // metres behind the vehicle's rear
  float height = 2;            // metres above its roof
  float heightOffset = 0.5f;   // the vertical offset: how far above the roof it looks
  float rotationDamping = 3;   // how quickly it swings round after the vehicle's heading
  float heightDamping = 2;     // how quickly it follows a climb
  // Set (a fraction of the picture's height, from its bottom): in the chase view the camera
  // tips down just enough that the vehicle's rear end sits no lower than this on screen, so the
  // vehicle stands in the clear space above the driving controls at the screen's bottom corners.
  // Its place (distance, height) stays as set; only the aim moves. 0: it looks at the vehicle.
  float frameAbove = 0;
  // Set: the player's view choice applies to this camera (the driving views); unset, it always
  // chases (the finish camera).
  bool playerViews = false;

  // One late-phase update of `dt` real seconds, in `view`.
  void follow(float dt, CameraView view = CameraView::Chase);

  // A jolt (a hit): the view shakes by up to `metres`, dying away in half a second.
  void bump(float metres);
  float shake() const { return shake_; }

  static void describe(engine::TypeBuilder<FollowCamera>& t) {
    t.field("target", &FollowCamera::target)
        .field("vehicles", &FollowCamera::vehicles)
        .field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height)
        .field("heightOffset", &FollowCamera::heightOffset)
        .field("rotationDamping", &FollowCamera::rotationDamping)
        .field("heightDamping", &FollowCamera::heightDamping)
        .field("frameAbove", &FollowCamera::frameAbove)
        .field("playerViews", &FollowCamera::playerViews);
  }

 private:
  bool following_ = false;  // false: the next update snaps into place
  float heading_ = 0;       // degrees
  float y_ = 0;
  engine::Vec3 last_;       // the target's position at the last update
  const VehicleController* measured_ = nullptr;
  float rear_ = 0, roof_ = 0, front_ = 0;  // the target's ends and roof, from its origin
  VehicleSearch search_;
  float shake_ = 0;         // metres the view shakes now
  float shakeTime_ = 0;     // seconds since the last bump
};

// The map's camera: it hangs `height` metres above its target vehicle, looking straight down,
// turned with the vehicle's heading (or north up). Like the follow camera it takes the first
// active vehicle under `vehicles` while its target is unset or switched off.
class OverheadCamera : public engine::Component {
 public:
  engine::Ref<VehicleController> target;
  engine::ObjectRef vehicles;
  float height = 120;
  bool northUp = false;

  void follow();

  static void describe(engine::TypeBuilder<OverheadCamera>& t) {
    t.field("target", &OverheadCamera::target)
        .field("vehicles", &OverheadCamera::vehicles)
        .field("height", &OverheadCamera::height)
        .field("northUp", &OverheadCamera::northUp);
  }

 private:
  VehicleSearch search_;
};

// A vehicle's body from its colliders, measured from its origin: how far back its rear end
// reaches and how high its roof.
struct BodyExtent {
  float rear = 0;
  float roof = 1;
  float front = 0;
};
BodyExtent measureBody(const engine::Object& car);

// A load on the roof of the vehicle in play: the object rides on the roof of its target, or of
// the first active vehicle under `vehicles` (the cargo runs' crates, on whichever taxi is
// driven). Its children are placed as on the roof: y 0 is the top of the body's colliders.
class RoofRack : public engine::Component {
 public:
  engine::Ref<VehicleController> target;
  engine::ObjectRef vehicles;

  void follow();

  static void describe(engine::TypeBuilder<RoofRack>& t) {
    t.field("target", &RoofRack::target).field("vehicles", &RoofRack::vehicles);
  }

 private:
  const VehicleController* measured_ = nullptr;
  float roof_ = 1;
  VehicleSearch search_;
};

// The vehicle a camera follows: `target` while it is active; otherwise the first active
// vehicle under `vehicles`, which becomes the target. Null when there is none. A search that
// found nothing is not made again until the hierarchy changes (`search` keeps when that was).
VehicleController* vehicleToFollow(engine::Ref<VehicleController>& target, const engine::ObjectRef& vehicles,
                                   VehicleSearch& search);

}  // namespace stopline::vehicle
