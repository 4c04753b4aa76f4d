#pragma once
// The game scene's controller. When it is created it sets the scene up from the player's menu
// choices: the mode's level content, the chosen bus or taxi and its follow camera, the map, the
// lives display, the traffic and the side of the controls. A second after its first frame it
// tunes the follow cameras. During play it keeps the lives icons in step with the lives
// counter, plays the horn and the brake, switches the controller mode from the settings panel,
// shows a mode's win panel on a tagged contact, pauses by freezing the vehicles (the time scale
// is left alone) and leads home through the ad-break panel.
//
// Scene layout it expects: the controller sits on the object that holds `BusParents` and
// `CarsParents`, so the player's vehicle's contacts reach its trigger handler; every vehicle
// starts switched off and the set-up switches on the one in play.
#include <cstdint>

#include "platform/engine/audio.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class GamePlayManager : public engine::Script {
 public:
  static engine::Ref<GamePlayManager> instance;
  // The live controller for a script's step: throws the missing-reference error (the step stops
  // there, with one error line) when there is none.
  static GamePlayManager& live();

  // The level records the scene may carry; nothing reads them.
  struct ParkingLevel {
    engine::ObjectRef LevelObj;
    std::int32_t Level_Time = 0;
    engine::ObjectRef startPos;
  };
  using SimulationLevel = ParkingLevel;

  engine::ObjectRef Life3, Life2, Life1;
  engine::ObjectRef BusCam;
  engine::ObjectRef CarCam;
  engine::ObjectRef Green1, Green2;
  engine::ObjectRef MapCanvas;
  engine::ObjectRef LosePanelOff;
  engine::ObjectRef LifeONoFF;
  engine::ObjectRef Traffic;
  engine::ObjectRef PausePanel;
  engine::ObjectRef BusDrivingLvls, BusParkingLvls, CarDrivingLvls, CarParkingLvls;
  engine::ObjectRef BusDrivingWinPanel, BusParkingWinPanel, CarDrivingWinPanel, CarParkingWinPanel;
  engine::ObjectRef CarsParents;
  engine::ObjectRef BusParents;
  engine::ObjectRef SettingPanel;
  engine::ObjectRef LeftControll, RightControll;
  engine::Ref<engine::AudioSource> HORNPLAY;
  std::string HORN;
  engine::Ref<engine::AudioSource> BrakePLAY;
  std::string Brake;
  engine::ObjectRef adsLoadPanel;
  engine::ObjectRef NewLoadingPanel;
  engine::ObjectRef taxi, Bus, Trafic;  // placed in the scene; nothing reads them
  std::vector<ParkingLevel> BusParkingLevels, TaxiParkingLevels;
  std::vector<SimulationLevel> BusSimulationLevels, TaxiSimulationLevels;

  // Creation: the set-up.
  void onCreate() override;
  // First frame: the follow cameras, a second later.
  void onFirstFrame() override;
  // Every frame: the lives icons follow "lifeline".
  void onFrame() override;
  // A tagged contact opens a mode's win panel.
  void onTriggerEnter(engine::Object& other) override;

  // Buttons.
  void HORNnnn();
  void Brakee();
  void SideControlls();
  void SteerControlls();
  void SettingPaanelOn();
  void SettingPaanelOff();
  void PausePanelOn();
  void PausePanelOff();
  void PausePanelResumeButton();
  void Home();

  // The home sequence: the ad-break panel, 3.8 s, the main menu. The level handlers run it on
  // their own objects.
  engine::Sequence HomeInterstitial();

  static void describe(engine::TypeBuilder<GamePlayManager>& t);

 private:
  engine::Sequence TPSCamera();
  engine::Sequence Pauseg();
  // Freezes (true) or releases the selected bus and the first six cars.
  void freezeVehicles(bool kinematic);
};

}  // namespace stopline
