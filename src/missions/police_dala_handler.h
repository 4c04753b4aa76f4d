#pragma once
// The police mission's first half: the patrol car (car 4 of the car-driving level) reaches the
// stop, a fight cut-scene plays with fades (15.1 s of game time), then the patrol car is left
// parked, the prison van (car 5) takes over with the follow camera and an objective asks the
// player to drive it; its OK button hands over the controls.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class PoliceDalaHandler : public engine::Script {
 public:
  engine::ObjectRef FightCam, PoliceMan, PoliceManIdle, PoliceTruck, WesePoliceDala, FadeScreen, FightingGuys,
      SecondLevelObjectivePanel, TouchControlButtons;

  void onFirstFrame() override;
  // Every contact runs the stop sequence on its own.
  void onTriggerEnter(engine::Object& other) override;
  void SeconfLevelKyLiyeObjectivePanelKaOkButton();

  static void describe(engine::TypeBuilder<PoliceDalaHandler>& t);

 private:
  engine::Sequence stop(engine::ObjectRef marker);
};

// Car 4 or car 5 of the car-driving level (the handler looked up in the scene).
engine::Object& policeCar(engine::Engine& engine, int which);

}  // namespace stopline
