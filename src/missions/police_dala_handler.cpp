/*
 * Plays a timed police-stop scene when a contact carries the right tag, then moves the player from
 * car 4 to car 5. The touch buttons and the car camera are switched off at the first frame; the
 * sequence brings the camera back at its end, aimed at car 5. Control of that car is granted by
 * the panel's OK button, not by the sequence.
 */
#include "missions/police_dala_handler.h"

#include "game/game_play_manager.h"
#include "game/level_handlers.h"
#include "game/scene_text.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline {

namespace {
void on(engine::ObjectRef& o) { o->setActive(true); }
void off(engine::ObjectRef& o) { o->setActive(false); }

}  // namespace

// The handler is searched for on each call and its absence throws; `Cars` must hold entries up to
// index 5 for the calls made here.
engine::Object& policeCar(engine::Engine& engine, int which) {
  CarDrivingLvlsHandler* handler = engine.findFirst<CarDrivingLvlsHandler>();
  if (!handler) throw engine::MissingReference("the car-driving level handler (CarDrivingLvlsHandler)");
  return *handler->Cars[which];
}

void PoliceDalaHandler::onFirstFrame() {
  engine::log::trace("aya k ni phr");
  engine::log::trace(textForm(*TouchControlButtons));
  off(TouchControlButtons);
  off(GamePlayManager::live().CarCam);
}

// Every contact starts the sequence, and the tag test inside ends it at once for other objects.
// The marker goes in as a handle held by the coroutine across its waits.
void PoliceDalaHandler::onTriggerEnter(engine::Object& other) { startSequence("stop", stop(other.ref())); }

engine::Sequence PoliceDalaHandler::stop(engine::ObjectRef marker) {
  if (!marker || marker->tag() != "PoliceStop") co_return;
  marker->setActive(false);
  off(TouchControlButtons);
  on(FadeScreen);
  // Kinematic keeps physics from moving car 4 during the scene; it stays so until the car is
  // switched off.
  engine::rigidBodyOf(policeCar(engine(), 4)).isKinematic = true;
  co_await engine::waitSeconds(0.6);
  // The fade screen went on 0.6 s earlier and stays 1 s more, covering the camera swap. It returns
  // at 6.6 s and lifts at 14.1 s, hiding the change to the idle figure at 7.1 s.
  on(FightCam);
  off(GamePlayManager::live().CarCam);
  on(PoliceMan);
  on(PoliceTruck);
  co_await engine::waitSeconds(1);
  off(FadeScreen);
  co_await engine::waitSeconds(5);
  on(FadeScreen);
  co_await engine::waitSeconds(0.5);
  off(PoliceMan);
  on(PoliceManIdle);
  co_await engine::waitSeconds(7);
  off(FadeScreen);
  co_await engine::waitSeconds(1);
  off(PoliceManIdle), off(FightCam), off(FightingGuys), off(PoliceTruck);
  engine::Object& patrol = policeCar(engine(), 4);
  patrol.setActive(false);
  // Where car 4 stood, in the world: its parked copy may hang under a moved parent.
  WesePoliceDala->setPosition(patrol.position());
  WesePoliceDala->setRotation(patrol.rotation());
  engine::ObjectRef& carCam = GamePlayManager::live().CarCam;
  on(carCam);
  auto* follow = carCam->getComponent<vehicle::FollowCamera>();
  if (!follow) throw engine::ScriptError("GamePlayManager.CarCam carries no follow camera");
  // These values replace the camera's previous framing and remain after the scene.
  follow->distance = 7;
  follow->height = 1.5f;
  follow->heightOffset = 0.8f;
  engine::Object& van = policeCar(engine(), 5);
  van.setActive(true);
  follow->target = van.getComponent<vehicle::VehicleController>();
  on(SecondLevelObjectivePanel);
}

void PoliceDalaHandler::SeconfLevelKyLiyeObjectivePanelKaOkButton() {
  off(SecondLevelObjectivePanel);
  on(TouchControlButtons);
  auto* vehicle = policeCar(engine(), 5).getComponent<vehicle::VehicleController>();
  if (!vehicle) throw engine::ScriptError("car 5 carries no vehicle controller");
  vehicle->canControl = true;
}

void PoliceDalaHandler::describe(engine::TypeBuilder<PoliceDalaHandler>& t) {
  using P = PoliceDalaHandler;
  // Must match the tag tested in stop().
  t.reactsTo("PoliceStop");
  t.field("FightCam", &P::FightCam)
      .field("PoliceMan", &P::PoliceMan)
      .field("PoliceManIdle", &P::PoliceManIdle)
      .field("PoliceTruck", &P::PoliceTruck)
      .field("WesePoliceDala", &P::WesePoliceDala)
      .field("FadeScreen", &P::FadeScreen)
      .field("FightingGuys", &P::FightingGuys)
      .field("SecondLevelObjectivePanel", &P::SecondLevelObjectivePanel)
      .field("TouchControlButtons", &P::TouchControlButtons)
      .op("SeconfLevelKyLiyeObjectivePanelKaOkButton", &P::SeconfLevelKyLiyeObjectivePanelKaOkButton);
}

STOPLINE_REGISTER_SCRIPT(PoliceDalaHandler)

}  // namespace stopline
