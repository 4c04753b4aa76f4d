#include "game/parking_levels_senario.h"


#include "core/global_script.h"
#include "game/parking_levels_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/vehicle/hit_feedback.h"

namespace stopline {

void ParkingLevelsSenario::onTriggerEnter(engine::Object& other) {
  if (other.tag() == "ParkingAreaOn") {
    ParkingObjectivePanel->setActive(true);
    engine::rigidBodyOf(*Cars[GlobalScript::Selected_Taxi]).isKinematic = true;
    other.setActive(false);
  }
  if (other.tag() == "carparkinglevelend") winpanelcarparking->setActive(true);
  if (other.tag() == "ParkingCollision") {
    tintRed(other);
    vehicle::feelHit(engine(), other);
    other.setTag("Untagged");  // matches nothing from now on: one life per obstacle
    auto& prefs = engine().prefs();
    prefs.setInt("lifeline", prefs.getInt("lifeline") - 1);
  }
  if (other.tag() == "cargopicklugageoff") other.setActive(false);
}

// The bus is found in the same list as the cars, by the selected bus's number.
void ParkingLevelsSenario::OkayButtonBus() {
  engine::rigidBodyOf(*Cars[GlobalScript::Selected_Bus]).isKinematic = false;
  BusParkingarea->setActive(true);
  BusParkingObjectivePanel->setActive(false);
}

STOPLINE_REGISTER_SCRIPT(ParkingLevelsSenario)

}  // namespace stopline
