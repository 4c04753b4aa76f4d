#pragma once
// The parking triggers of a level where the vehicle carries this script: the objective marker
// holds the vehicle and shows the objective; the end marker shows the car-parking win panel;
// each obstacle costs one life (it turns red and is untagged, so a second touch costs
// nothing); a cargo marker is switched off. The bus parking objective's OK button releases the
// bus and shows the parking area. Losing at zero lives is the mission director's step.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class ParkingLevelsSenario : public engine::Script {
 public:
  engine::ObjectRef ParkingObjectivePanel;
  engine::Array<engine::ObjectRef> Cars;  // indexed by the selected taxi, and by the selected bus
  engine::ObjectRef winpanelcarparking;
  engine::ObjectRef BusParkingarea;
  engine::ObjectRef BusParkingObjectivePanel;

  void onTriggerEnter(engine::Object& other) override;
  void OkayButtonBus();

  static void describe(engine::TypeBuilder<ParkingLevelsSenario>& t) {
    t.reactsTo({"ParkingAreaOn", "carparkinglevelend", "ParkingCollision", "cargopicklugageoff"});
    t.field("ParkingObjectivePanel", &ParkingLevelsSenario::ParkingObjectivePanel)
        .field("Cars", &ParkingLevelsSenario::Cars)
        .field("winpanelcarparking", &ParkingLevelsSenario::winpanelcarparking)
        .field("BusParkingarea", &ParkingLevelsSenario::BusParkingarea)
        .field("BusParkingObjectivePanel", &ParkingLevelsSenario::BusParkingObjectivePanel)
        .op("OkayButtonBus", &ParkingLevelsSenario::OkayButtonBus);
  }
};

}  // namespace stopline
