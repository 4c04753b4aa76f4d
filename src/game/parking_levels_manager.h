#pragma once
// Two-camera views for the parking levels: a volume tagged "ForwardCam" shows the two cameras
// looking ahead of the vehicle, one tagged "BackCam" the two looking behind, each for 3 s of
// real time on the HUD's render image. An obstacle ("ParkingCollision") entering this
// script's volume turns this script's own object red.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class ParkingLevelsManager : public engine::Script {
 public:
  engine::ObjectRef RawImage;
  engine::Array<engine::ObjectRef> Cars, Buses;  // placed in the scene; nothing reads them
  engine::ObjectRef PlayerPos;                   // placed in the scene; nothing reads it
  engine::ObjectRef ForwardCam, BackCam1, ForwardCam2, BackCam2;

  void onTriggerEnter(engine::Object& other) override;

  static void describe(engine::TypeBuilder<ParkingLevelsManager>& t) {
    t.reactsTo({"ForwardCam", "BackCam", "ParkingCollision"});
    t.field("RawImage", &ParkingLevelsManager::RawImage)
        .field("Cars", &ParkingLevelsManager::Cars)
        .field("Buses", &ParkingLevelsManager::Buses)
        .field("PlayerPos", &ParkingLevelsManager::PlayerPos)
        .field("ForwardCam", &ParkingLevelsManager::ForwardCam)
        .field("BackCam1", &ParkingLevelsManager::BackCam1)
        .field("ForwardCam2", &ParkingLevelsManager::ForwardCam2)
        .field("BackCam2", &ParkingLevelsManager::BackCam2);
  }

 private:
  engine::Sequence forward();
  engine::Sequence back();
};

// Sets the drawn colour of the object's own material (shared users keep theirs). Throws a
// script error when the object has no renderer.
void tintRed(engine::Object& object);

}  // namespace stopline
