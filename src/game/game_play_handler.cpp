/*
 * Shows one vehicle per kind and one level per list from the shared indices, then handles the
 * pause, restart and home buttons. The indices are only read here; the preferences receive them as
 * index plus 1. Leaving the scene goes through one of two sequences that show the loading panel,
 * wait 2 seconds and load the next scene, so a button returns before the scene changes. The level
 * lists arrive through templated properties that turn plain object lists into level records.
 */
#include "game/game_play_handler.h"

#include <string>

#include "core/global_script.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/prefs.h"

namespace stopline {

UIManager* GamePlayHandler::MainMenuHandler = nullptr;

namespace {

using Levels = std::vector<GamePlayHandler::ParkingLevel>;

// Every level of the list off, then the one at `index` on. A list without that level stops
// the set-up here (the later lists stay as the scene set them).
void showOne(Levels& list, const char* field, long long index) {
  for (auto& level : list) level.LevelObj->setActive(false);
  // Index 0 on an empty list fails this test too, as 0 >= 0. By this point the list's levels are
  // already off.
  if (index < 0 || index >= static_cast<long long>(list.size()))
    throw engine::IndexOutOfRange(field, index, list.size());
  list[static_cast<std::size_t>(index)].LevelObj->setActive(true);
}

// Unlike showOne, this accepts a selection outside the children: all of them end up off and
// nothing is thrown. With 3 children and `selected` 1, child 1 is on and 0 and 2 are off.
void showSelected(engine::ObjectRef& parent, long long selected) {
  const std::size_t count = parent->childCount();
  for (std::size_t i = 0; i < count; ++i) parent->child(i).setActive(static_cast<long long>(i) == selected);
}

// Gives a list's member pointer its name for the labels in setLevelObjects. The last name is the
// fallback, so a fifth list needs a test of its own.
const char* listName(const Levels GamePlayHandler::*list) {
  if (list == &GamePlayHandler::BusParkingLevels) return "BusParkingLevels";
  if (list == &GamePlayHandler::TaxiParkingLevels) return "TaxiParkingLevels";
  if (list == &GamePlayHandler::BusSimulationLevels) return "BusSimulationLevels";
  return "TaxiSimulationLevels";
}

}  // namespace

template <Levels GamePlayHandler::*List>
engine::Array<engine::ObjectRef> GamePlayHandler::levelObjects() const {
  std::vector<engine::ObjectRef> out;
  for (auto& level : this->*List) out.push_back(level.LevelObj);
  return engine::Array<engine::ObjectRef>(std::move(out));
}

// Replaces the whole list: the records are built aside and moved in at the end. Each keeps the
// default Level_Time and startPos, and its object reference is labelled with the list's name and
// its position, so the third entry of BusParkingLevels carries index 2.
template <Levels GamePlayHandler::*List>
void GamePlayHandler::setLevelObjects(engine::Array<engine::ObjectRef> objects) {
  Levels records;
  long long i = 0;
  for (auto& o : objects) {
    ParkingLevel level;
    level.LevelObj = o;
    level.LevelObj.setLabel(engine::FieldLabel{listName(List), i++, slotIndex(), slotGeneration()});
    records.push_back(level);
  }
  this->*List = std::move(records);
}

// The order matters when a level is missing: showOne throws, so a lack in BusParkingLevels leaves
// the other three lists untouched, while the vehicles are already chosen.
void GamePlayHandler::SetUp() {
  showSelected(mainBuses, GlobalScript::Selected_Bus);
  showSelected(mainTaxis, GlobalScript::Selected_Taxi);
  showOne(BusParkingLevels, "BusParkingLevels", GlobalScript::Bus_Parking_Level_Index);
  showOne(BusSimulationLevels, "BusSimulationLevels", GlobalScript::Bus_Simulation_Level_Index);
  showOne(TaxiParkingLevels, "TaxiParkingLevels", GlobalScript::Taxi_Parking_Level_Index);
  showOne(TaxiSimulationLevels, "TaxiSimulationLevels", GlobalScript::Taxi_Simulation_Level_Index);
}

// Stores the index plus 1, so index 0 gives 1. The index itself does not move, so repeated calls
// store the same value.
void GamePlayHandler::BP_Level_Complete() {
  engine().prefs().setInt("BPNextLevel", GlobalScript::Bus_Parking_Level_Index + 1);
}
void GamePlayHandler::BS_Level_Complete() {
  engine().prefs().setInt("BSNextLevel", GlobalScript::Bus_Simulation_Level_Index + 1);
}
void GamePlayHandler::TP_Level_Complete() {
  engine().prefs().setInt("TPNextLevel", GlobalScript::Taxi_Parking_Level_Index + 1);
}
void GamePlayHandler::TS_Level_Complete() {
  engine().prefs().setInt("TSNextLevel", GlobalScript::Taxi_Simulation_Level_Index + 1);
}

void GamePlayHandler::PauseButton() {
  engine().time().timeScale = 0;
  Drive_Canvas->setActive(false);
  pausePanel->setActive(true);
}

void GamePlayHandler::ResumeButton() {
  engine().time().timeScale = 1;
  Drive_Canvas->setActive(true);
  pausePanel->setActive(false);
}

// The scale goes back to 1 first, so the loading sequence does not start in a paused game.
void GamePlayHandler::RestartButton() {
  engine().time().timeScale = 1;
  startSequence("Restart_Loading", Restart_Loading());
}

void GamePlayHandler::HomeButton() {
  engine().time().timeScale = 1;
  BP_Level_Complete();
  BS_Level_Complete();
  TP_Level_Complete();
  TS_Level_Complete();
  startSequence("Home_Loading", Home_Loading());
}

void GamePlayHandler::Pause_RestartButton() {
  engine().time().timeScale = 1;
  pausePanel->setActive(false);
  startSequence("Restart_Loading", Restart_Loading());
}

void GamePlayHandler::Pause_HomeButton() {
  engine().time().timeScale = 1;
  pausePanel->setActive(false);
  startSequence("Home_Loading", Home_Loading());
}

engine::Sequence GamePlayHandler::Home_Loading() {
  loadingPanel->setActive(true);
  co_await engine::waitSeconds(2);
  // Runs for both home buttons. After HomeButton it repeats a write already made; after
  // Pause_HomeButton it is the only level key stored.
  BP_Level_Complete();
  engine().loadScene("MainMenu");
}

engine::Sequence GamePlayHandler::Restart_Loading() {
  loadingPanel->setActive(true);
  co_await engine::waitSeconds(2);
  engine().loadScene("GamePlay");
}

void GamePlayHandler::describe(engine::TypeBuilder<GamePlayHandler>& t) {
  using H = GamePlayHandler;
  t.field("loadingPanel", &H::loadingPanel)
      .field("pausePanel", &H::pausePanel)
      .field("Drive_Canvas", &H::Drive_Canvas)
      .field("mainBuses", &H::mainBuses)
      .field("mainTaxis", &H::mainTaxis);
  // The level lists, written as their levels' objects.
  t.property("BusParkingLevels", &H::levelObjects<&H::BusParkingLevels>, &H::setLevelObjects<&H::BusParkingLevels>)
      .property("TaxiParkingLevels", &H::levelObjects<&H::TaxiParkingLevels>,
                &H::setLevelObjects<&H::TaxiParkingLevels>)
      .property("BusSimulationLevels", &H::levelObjects<&H::BusSimulationLevels>,
                &H::setLevelObjects<&H::BusSimulationLevels>)
      .property("TaxiSimulationLevels", &H::levelObjects<&H::TaxiSimulationLevels>,
                &H::setLevelObjects<&H::TaxiSimulationLevels>);
  t.op("SetUp", &H::SetUp)
      .op("BP_Level_Complete", &H::BP_Level_Complete)
      .op("BS_Level_Complete", &H::BS_Level_Complete)
      .op("TP_Level_Complete", &H::TP_Level_Complete)
      .op("TS_Level_Complete", &H::TS_Level_Complete)
      .op("PauseButton", &H::PauseButton)
      .op("ResumeButton", &H::ResumeButton)
      .op("RestartButton", &H::RestartButton)
      .op("HomeButton", &H::HomeButton)
      .op("Pause_RestartButton", &H::Pause_RestartButton)
      .op("Pause_HomeButton", &H::Pause_HomeButton);
}

STOPLINE_REGISTER_SCRIPT(GamePlayHandler)

}  // namespace stopline
