#pragma once
// A second, self-contained game-scene handler: when it is created it shows the selected bus
// and taxi among its own vehicle parents and one level of each of its four level lists; it
// pauses through the time scale and restarts or goes home behind its loading panel. Nothing
// else in the game refers to it.
//
// A level list is written in the scene as the list of its levels' objects; the records' time
// and start position are not set there, since nothing reads them.
#include <cstdint>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class UIManager;

class GamePlayHandler : public engine::Script {
 public:
  struct ParkingLevel {
    engine::ObjectRef LevelObj;
    std::int32_t Level_Time = 0;
    engine::ObjectRef startPos;
  };
  using SimulationLevel = ParkingLevel;

  static UIManager* MainMenuHandler;  // declared; nothing sets or reads it

  engine::ObjectRef loadingPanel;
  engine::ObjectRef pausePanel;
  engine::ObjectRef Drive_Canvas;
  engine::ObjectRef mainBuses;
  engine::ObjectRef mainTaxis;
  std::vector<ParkingLevel> BusParkingLevels;
  std::vector<ParkingLevel> TaxiParkingLevels;
  std::vector<SimulationLevel> BusSimulationLevels;
  std::vector<SimulationLevel> TaxiSimulationLevels;

  void onCreate() override { SetUp(); }
  // The set-up; public, and may be called directly.
  void SetUp();

  void BP_Level_Complete();
  void BS_Level_Complete();
  void TP_Level_Complete();
  void TS_Level_Complete();

  void PauseButton();
  void ResumeButton();
  void RestartButton();
  void HomeButton();
  void Pause_RestartButton();
  void Pause_HomeButton();

  static void describe(engine::TypeBuilder<GamePlayHandler>& t);

 private:
  // The scene writes a level list as its levels' objects (see the top of this file).
  using Levels = std::vector<ParkingLevel>;
  template <Levels GamePlayHandler::*List>
  engine::Array<engine::ObjectRef> levelObjects() const;
  template <Levels GamePlayHandler::*List>
  void setLevelObjects(engine::Array<engine::ObjectRef> objects);

  engine::Sequence Home_Loading();
  engine::Sequence Restart_Loading();
};

}  // namespace stopline
