#include "missions/game_levels_manager.h"

#include <fmt/format.h>

#include "core/coins.h"
#include "core/global_script.h"
#include "game/game_play_manager.h"
#include "game/level_handlers.h"
#include "game/parking_levels_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline {

engine::Ref<GameLevelsManager> GameLevelsManager::Instance;

// The tag dispatch, tested in this order; an object has one tag, so one row runs at most.
const GameLevelsManager::Row GameLevelsManager::kDispatch[] = {
    {"water", &GameLevelsManager::water},
    {"ParkingAreaOn", &GameLevelsManager::parkingAreaOn},
    {"carparkinglevelend", &GameLevelsManager::carParkingLevelEnd},
    {"ParkingCollision", &GameLevelsManager::parkingCollision},
    {"obstacletrigger", &GameLevelsManager::obstacleTrigger},
    {"busparkinglevelend", &GameLevelsManager::busParkingLevelEnd},
    {"busparkingareaon", &GameLevelsManager::busParkingAreaOn},
    {"busdlvl2", &GameLevelsManager::busdlvl2},
    {"busdlvl2task2", &GameLevelsManager::busdlvl2task2},
    {"busdlevel1task1", &GameLevelsManager::busdlevel1task1},
    {"busdlevel1task2", &GameLevelsManager::busdlevel1task2},
    {"busdlevel3task1", &GameLevelsManager::busdlevel3task1},
    {"busdlevel3task2", &GameLevelsManager::busdlevel3task2},
    {"busdlevel4task1", &GameLevelsManager::busdlevel4task1},
    {"busdlevel4task2", &GameLevelsManager::busdlevel4task2},
    {"busdlevel5task1", &GameLevelsManager::busdlevel5task1},
    {"busdlevel5task2", &GameLevelsManager::busdlevel5task2},
    {"cardlevel1task1", &GameLevelsManager::cardlevel1task1},
    {"cardlevel1task2", &GameLevelsManager::cardlevel1task2},
    {"cardlevel2task1", &GameLevelsManager::cardlevel2task1},
    {"cardlevel2task2", &GameLevelsManager::cardlevel2task2},
    {"cardlevel3task1", &GameLevelsManager::cardlevel3task1},
    {"cardlevel3task2", &GameLevelsManager::cardlevel3task2},
    {"cardlevel4task1", &GameLevelsManager::cardlevel4task1},
    {"cardlevel4task2", &GameLevelsManager::cardlevel4task2},
    {"cardlevel5task1", &GameLevelsManager::cardlevel5task1},
    {"cardlevel5task2", &GameLevelsManager::cardlevel5task2},
    {"ObjectivePanel", &GameLevelsManager::objectivePanel},
    {"Task1", &GameLevelsManager::task1},
    {"Task2", &GameLevelsManager::task2},
    {"Task3", &GameLevelsManager::task3},
    {"Task3CarDrivng", &GameLevelsManager::task3CarDrivng},
    {"LastLevel", &GameLevelsManager::lastLevel},
    {"LevelEnd", &GameLevelsManager::levelEnd},
};

namespace {

void on(engine::ObjectRef& o) { o->setActive(true); }
void off(engine::ObjectRef& o) { o->setActive(false); }


// What differs between the modes' level-complete rewards.
struct Reward {
  engine::ObjectRef GameLevelsManager::*winPanel;
  const char* currentLevelKey;
  const char* unlockKey;
  // The level being played, read from the mode's level handler; false when there is none.
  bool (*level)(engine::Engine& engine, std::int32_t& out);
};

template <typename Handler>
bool levelOf(engine::Engine& engine, std::int32_t& out) {
  Handler* handler = engine.findFirst<Handler>();
  if (!handler) return false;
  out = handler->levelIndex;
  return true;
}

const Reward& rewardOf(GameLevelsManager::RewardMode mode) {
  static const Reward kRewards[] = {
      {&GameLevelsManager::winpanelcarparking, "nextbuttonparking", "UnlockLevel4", &levelOf<CarParkingLvlsHandler>},
      {&GameLevelsManager::winpanelBusParking, "busparkingnextbutton", "UnlockLevel2", &levelOf<BusParkingLvlHandler>},
      {&GameLevelsManager::WinpanelBusDriving, "busnextbutton", "UnlockLevel1", &levelOf<BusDrivingLevelManager>},
      {&GameLevelsManager::winpanelcardriving, "nextbutton", "UnlockLevel3", &levelOf<CarDrivingLvlsHandler>},
  };
  return kRewards[static_cast<int>(mode)];
}

const char* handlerName(GameLevelsManager::RewardMode mode) {
  switch (mode) {
    case GameLevelsManager::RewardMode::CarParking: return "CarParkingLvlsHandler";
    case GameLevelsManager::RewardMode::BusParking: return "BusParkingLvlHandler";
    case GameLevelsManager::RewardMode::BusDriving: return "BusDrivingLevelManager";
    case GameLevelsManager::RewardMode::CarDriving: return "CarDrivingLvlsHandler";
  }
  return "";
}

}  // namespace

engine::Object& GameLevelsManager::selectedBus() const { return *Buses[GlobalScript::Selected_Bus]; }
engine::Object& GameLevelsManager::selectedCar() const { return *Cars[GlobalScript::Selected_Taxi]; }

void GameLevelsManager::onFirstFrame() {
  engine().prefs().setInt("lifeline", 3);
  // Without the menu's choices (the scene started on its own) the vehicles stay as they are.
  if (UIManager::Instance.choices && UIManager::Instance->Vehicles == UIManager::VehicleSelection::Bus)
    engine::rigidBodyOf(selectedBus()).isKinematic = false;
  startSequence("TPSCamera", TPSCamera());
}

engine::Sequence GameLevelsManager::TPSCamera() {
  const long long as = engine().prefs().getInt("as");
  co_await engine::waitSeconds(1);
  engine::log::error(as == 1 ? "asss" : "mmalaal");
  auto* camera = GamePlayManager::live().CarCam->getComponent<vehicle::FollowCamera>();
  if (!camera) throw engine::ScriptError("GamePlayManager.CarCam carries no follow camera");
  camera->distance = 7;
  camera->height = 1.5f;
  camera->heightOffset = 0.8f;
  engine::log::errorf("{}", camera->distance);
  engine::log::errorf("{}", camera->height);
  engine::log::errorf("{}", camera->heightOffset);
}

void GameLevelsManager::onTriggerEnter(engine::Object& marker) {
  for (const Row& row : kDispatch)
    if (marker.tag() == row.tag) (this->*row.step)(marker);
}

// ---- parking ----

void GameLevelsManager::water(engine::Object&) {
  on(GamePlayManager::live().NewLoadingPanel);
  startSequence("FailFail", FailFail());
}

void GameLevelsManager::parkingAreaOn(engine::Object& marker) {
  on(ParkingObjectivePanel);
  engine::rigidBodyOf(selectedCar()).isKinematic = true;
  marker.setActive(false);
}

// The end fires once: its volume is switched off, the marker stays.
void GameLevelsManager::carParkingLevelEnd(engine::Object& marker) {
  if (auto* volume = marker.getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
  startSequence("TruckParkingComplete", TruckParkingComplete());
}

// Each obstacle costs one life, once: it turns red and loses its tag.
void GameLevelsManager::parkingCollision(engine::Object& marker) {
  tintRed(marker);
  marker.setTag("Untagged");
  auto& prefs = engine().prefs();
  engine::log::infof("{}", prefs.getInt("lifeline"));
  prefs.setInt("lifeline", prefs.getInt("lifeline") - 1);
  engine::log::infof("{}", prefs.getInt("lifeline"));
  if (prefs.getInt("lifeline") < 1) startSequence("ParkingLose", ParkingLose());
}

void GameLevelsManager::obstacleTrigger(engine::Object&) {
  on(obstacle1move), off(obstacle1idle);
  on(obstacle2move), off(obstacle2idle);
  on(obstacle3move), off(obstacle3idle);
}

void GameLevelsManager::busParkingLevelEnd(engine::Object& marker) {
  if (auto* volume = marker.getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
  startSequence("BusParkingComplete", BusParkingComplete());
}

void GameLevelsManager::busParkingAreaOn(engine::Object& marker) {
  on(BusParkingObjectivePanel);
  engine::rigidBodyOf(selectedBus()).isKinematic = true;
  marker.setActive(false);
}

engine::Sequence GameLevelsManager::ParkingLose() {
  on(GamePlayManager::live().NewLoadingPanel);
  co_await engine::waitSeconds(3.5);
  on(GamePlayManager::live().LosePanelOff);
}

engine::Sequence GameLevelsManager::FailFail() {
  co_await engine::waitSeconds(3.5);
  on(LosePanel);
}

engine::Sequence GameLevelsManager::TruckParkingComplete() {
  on(GamePlayManager::live().NewLoadingPanel);
  co_await engine::waitSeconds(0.01);
  levelCompleteReward(RewardMode::CarParking);
}

// This one finds the game-scene controller by its type; it is the same object.
engine::Sequence GameLevelsManager::BusParkingComplete() {
  GamePlayManager* found = engine().findFirst<GamePlayManager>();
  if (!found) throw engine::MissingReference("the game-scene controller (GamePlayManager)");
  on(found->NewLoadingPanel);
  co_await engine::waitSeconds(0.01);
  levelCompleteReward(RewardMode::BusParking);
}

void GameLevelsManager::levelCompleteReward(RewardMode mode) {
  const Reward& r = rewardOf(mode);
  on(this->*r.winPanel);
  auto& prefs = engine().prefs();
  const long long current = prefs.getInt(r.currentLevelKey);
  const long long unlocked = prefs.getInt(r.unlockKey);
  if (current == unlocked) {
    std::int32_t level = 0;
    if (!r.level(engine(), level))
      throw engine::ScriptError(
          fmt::format("there is no {} in the scene to read the level from; no level is unlocked", handlerName(mode)));
    prefs.setInt(r.unlockKey, level + 1);
    prefs.setInt(r.currentLevelKey, level + 1);
  } else {
    prefs.setInt(r.unlockKey, unlocked);
  }
  addCoins(prefs, 200);
}

// ---- bus routes ----

void GameLevelsManager::handViewTo(engine::ObjectRef& camera) {
  off(DriveCanvas), off(DriveCamera);
  on(camera);
}

void GameLevelsManager::busdlvl2(engine::Object& marker) {
  stopBusAt(*Lvl2Location1);
  off(idleCharLevl1Bus);
  on(MoveCharLevl1Bus), on(Drop2Level2Bus);
  handViewTo(Cambuslevel2Task1);
  marker.setActive(false);
  startSequence("BusDLevel1", BusDLevel1());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlvl2task2(engine::Object& marker) {
  stopBusAt(*Lvl2Location2);
  on(MoveChharLevl1BusTask2), on(Drop3Level2Bus);
  marker.setActive(false);
  startSequence("BusDLevel1Task2", BusDLevel1Task2());
  off(DriveCamera), off(DriveCanvas);
  on(CamBuslevel2task2);
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlevel1task1(engine::Object& marker) {
  stopBusAt(*Lvl1Location1);
  off(idlecharclevl2bus);
  on(pickLevel2Bus), on(Drop2Level1Buys);
  marker.setActive(false);
  on(CameraBusLevel1);
  off(DriveCamera), off(DriveCanvas);
  startSequence("BusDLevel1", BusDLevel1());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlevel1task2(engine::Object& marker) {
  stopBusAt(*Lvl1Location2);
  on(droplevel1bus), on(Drop3Level1Bus);
  marker.setActive(false);
  handViewTo(CamBuslevel1task2);
  startSequence("BusDLevel1Task2", BusDLevel1Task2());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlevel3task1(engine::Object& marker) {
  stopBusAt(*Lvl3Location1);
  off(Lvl3Location1), on(Lvl3Location2);
  off(idleLevel3bus);
  on(pickLevel3Bus), on(pick2level3Bus);
  marker.setActive(false);
  handViewTo(Cambuslevel3Task1);
  startSequence("BusDLevel1", BusDLevel1());
  startSequence("BusDoor", BusDoor());
}

// The marker itself stays; the route's markers are switched instead.
void GameLevelsManager::busdlevel3task2(engine::Object&) {
  stopBusAt(*Lvl3Location2);
  off(Lvl3Location1), off(Lvl3Location2);
  on(Lvl3Location3), on(dropLevel3bus);
  handViewTo(CamBuslevel3task2);
  startSequence("BusDLevel1Task2", BusDLevel1Task2());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlevel4task1(engine::Object& marker) {
  stopBusAt(*Lvl4Task1);
  off(Lvl4Task1), on(Lvl4Task3);
  off(idelLevel4Bus);
  on(picklevel4Bus), on(drop2level4Bus);
  marker.setActive(false);
  handViewTo(Cambuslevel4Task1);
  startSequence("BusDLevel1", BusDLevel1());
  startSequence("BusDoor", BusDoor());
}

// Level 4's second stop is closed by the pick-up sequence.
void GameLevelsManager::busdlevel4task2(engine::Object& marker) {
  stopBusAt(*Lvl4Task3);
  off(Lvl4Task1), off(Lvl4Task3);
  on(Lvl4Task4);
  off(idelLevel4Bus);
  on(picklevel4Bus), on(DropLevel4Bus);
  marker.setActive(false);
  handViewTo(Cambuslevel4task2);
  startSequence("BusDLevel1", BusDLevel1());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlevel5task1(engine::Object& marker) {
  stopBusAt(*Lvl5Task1);
  off(idelLevel5Bus);
  on(picklevel5Bus);
  marker.setActive(false);
  handViewTo(Cambuslevel5Task1);
  startSequence("BusDLevel1", BusDLevel1());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::busdlevel5task2(engine::Object& marker) {
  stopBusAt(*Lvl5Task2);
  on(DropLevel5Bus), on(Drop2Level5Bus);
  marker.setActive(false);
  handViewTo(Cambuslevel5task2);
  startSequence("BusDLevel1Task2", BusDLevel1Task2());
  startSequence("BusDoor", BusDoor());
}

void GameLevelsManager::objectivePanel(engine::Object& marker) {
  on(ObjectivePanel1);
  marker.setActive(false);
}

// Task1, Task2 and Task3 switch the markers of several levels; only the level played shows.
void GameLevelsManager::task1(engine::Object&) {
  off(Lvl2Location1), on(Lvl2Location2);
  off(Lvl4Task1), on(Lvl4Task3);
  off(Lvl5Task1), on(Lvl5Task2);
  off(CarDrivingLvl4Task1), on(CarDrivingLvl4Task2);
}

void GameLevelsManager::task2(engine::Object&) {
  off(Lvl1Location1), off(Lvl1Location2);
  on(Lvl1Location3);
  off(Lvl2Location1), off(Lvl2Location2);
  on(Lvl2Location3);
  off(Lvl5Task1), off(Lvl5Task2);
  on(Lvl5Task3);
}

void GameLevelsManager::task3(engine::Object& marker) {
  off(Lvl1Location1), off(Lvl1Location2), off(Lvl1Location3);
  off(Lvl2Location1), off(Lvl2Location2), off(Lvl2Location3);
  off(Lvl5Task1), off(Lvl5Task2);
  on(Lvl5Task3);
  off(DriveCamera);
  on(FininshCam);
  engine::rigidBodyOf(selectedBus()).isKinematic = true;
  startSequence("Level2", Level2());
  if (auto* volume = marker.getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
}

void GameLevelsManager::lastLevel(engine::Object&) { on(LastWinPanel); }

void GameLevelsManager::levelEnd(engine::Object&) {
  off(Lvl3Location3), off(Lvl4Task4);
  startSequence("Level2", Level2());
}

// A stop is closed in real time: a paused game still gives the bus back.
engine::Sequence GameLevelsManager::BusDLevel1() {
  co_await engine::waitRealSeconds(4);
  off(Lvl1Location1), on(Lvl1Location2);
  on(DriveCanvas), on(DriveCamera);
  off(Cambuslevel2Task1), off(Cambuslevel3Task1), off(Cambuslevel4Task1), off(Cambuslevel5Task1);
  on(ObjectivePanel2);
  off(MoveCharLevl1Bus), off(pickLevel2Bus), off(Drop2Level1Buys), off(pickLevel3Bus), off(picklevel4Bus);
  off(picklevel5Bus), off(drop2level4Bus), off(Drop2Level2Bus), off(pick2level3Bus);
  engine::rigidBodyOf(selectedBus()).isKinematic = false;
}

engine::Sequence GameLevelsManager::BusDLevel1Task2() {
  co_await engine::waitRealSeconds(4);
  engine::rigidBodyOf(selectedBus()).isKinematic = false;
  off(MoveChharLevl1BusTask2), off(droplevel1bus), off(dropLevel3bus), off(DropLevel4Bus), off(DropLevel5Bus);
  on(Drop3Level1Bus);
  off(Drop3Level2Bus), off(Drop2Level5Bus), off(Drop2Level2Bus);
  on(DriveCanvas), on(DriveCamera);
  off(CamBuslevel1task2), off(CamBuslevel2task2), off(CamBuslevel3task2), off(Cambuslevel4task2), off(Cambuslevel5task2);
  on(ObjectivePanel3);
}

engine::Sequence GameLevelsManager::BusDoor() {
  co_await engine::waitRealSeconds(5.25);
  auto* door = Bus3Door->getComponent<engine::AnimationController>();
  if (!door) throw engine::ScriptError("Bus3Door carries no animation controller");
  door->setEnabled(false);
}

engine::Sequence GameLevelsManager::Level2() {
  GamePlayManager* found = engine().findFirst<GamePlayManager>();
  if (!found) throw engine::MissingReference("the game-scene controller (GamePlayManager)");
  on(found->NewLoadingPanel);
  co_await engine::waitSeconds(0.1);
  levelCompleteReward(RewardMode::BusDriving);
}

// ---- cargo runs ----

void GameLevelsManager::cardlevel1task1(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl1Task1);
  on(idleLoaderlvl1);
  off(CarDrivingLvl1Task1), on(CarDrivingLvl1Task2);
  marker.setActive(false);
  on(Cargolugage);
  off(DriveCamera), off(DriveCanvas);
  on(CargoCamlvl1task1);
  startSequence("CarDelayTask1", CarDelayTask1());
  startSequence("lugageonoff", lugageonoff());
  startSequence("LoaderTask1Off", LoaderTask1Off());
  startSequence("CargoCutCamoff", CargoCutCamoff());
}

void GameLevelsManager::cardlevel1task2(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl1Task2);
  marker.setActive(false);
  off(Cargolugage), on(lifter2lugage);
  off(DriveCanvas), off(DriveCamera);
  on(CargoCamlvl1task2), on(Loaderlvl1task2);
  startSequence("CarDelayTask2", CarDelayTask2());
}

void GameLevelsManager::cardlevel2task1(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl2Task1);
  off(CarDrivingLvl2Task1), on(CarDrivingLvl2Task2);
  marker.setActive(false);
  off(DecoLugage);
  on(Lifter1), on(CargoLugagelvl2);
  off(DriveCanvas), off(DriveCamera);
  on(CargoCamlvl2task1);
  startSequence("CarDelayTask1", CarDelayTask1());
  startSequence("LoaderTask1Off", LoaderTask1Off());
}

// Level 2's delivery also starts the reward at once; its later starts pay nothing more.
void GameLevelsManager::cardlevel2task2(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl2Task2);
  off(CargoLugagelvl2), off(CarDrivingLvl2Task1), off(CarDrivingLvl2Task2);
  marker.setActive(false);
  on(Lifter2);
  off(DriveCanvas), off(DriveCamera);
  on(CargoCamlvl2task2);
  startSequence("AnimationCargotask2", AnimationCargotask2());
  startSequence("CarDelayTask2", CarDelayTask2());
  startSequence("LoaderTask2Off", LoaderTask2Off());
  startCargoReward();
}

void GameLevelsManager::cardlevel3task1(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl3Task1);
  off(CarDrivingLvl3Task1), on(CarDrivingLvl3Task2);
  marker.setActive(false);
  off(DecoLugagelevel3);
  on(Cargolugagelvl3), on(Lifter1level3);
  off(DriveCanvas), off(DriveCamera);
  on(CargoCamlvl3task1);
  startSequence("CarDelayTask1", CarDelayTask1());
  startSequence("LoaderTask1Off", LoaderTask1Off());
}

void GameLevelsManager::cardlevel3task2(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl3Task2);
  off(CarDrivingLvl3Task1), off(CarDrivingLvl3Task2);
  marker.setActive(false);
  on(CargoCamlvl3task2);
  off(DriveCanvas), off(DriveCamera);
  on(Lifter2level3);
  startSequence("AnimationCargotask2", AnimationCargotask2());
  startSequence("CarDelayTask2", CarDelayTask2());
}

void GameLevelsManager::cardlevel4task1(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl4Task1);
  off(CarDrivingLvl4Task1), on(CarDrivingLvl4Task2);
  marker.setActive(false);
  off(DecoLugagelevel4);
  on(Cargolugagelvl4), on(Lifter1level4), on(CargoCamlvl4task1);
  off(DriveCanvas), off(DriveCamera);
  startSequence("CarDelayTask1", CarDelayTask1());
  startSequence("LoaderTask1Off", LoaderTask1Off());
}

void GameLevelsManager::cardlevel4task2(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl4Task2);
  marker.setActive(false);
  on(CargoCamlvl4task2);
  off(DriveCanvas), off(DriveCamera);
  on(Lifter2level4);
  startSequence("CarDelayTask2", CarDelayTask2());
  startSequence("AnimationCargotask2", AnimationCargotask2());
}

void GameLevelsManager::cardlevel5task1(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl5Task1);
  off(CarDrivingLvl5Task1), on(CarDrivingLvl5Task2);
  marker.setActive(false);
  off(DecoLugagelevel5);
  on(Cargolugagelvl5), on(Lifter1level5), on(CargoCamlvl5task1);
  off(DriveCanvas), off(DriveCamera);
  startSequence("CarDelayTask1", CarDelayTask1());
  startSequence("LoaderTask1Off", LoaderTask1Off());
}

void GameLevelsManager::cardlevel5task2(engine::Object& marker) {
  stopCarAt(*CarDrivingLvl5Task2);
  marker.setActive(false);
  on(CargoCamlvl5task2);
  off(DriveCanvas), off(DriveCamera);
  on(Lifter2level5);
  startSequence("CarDelayTask2", CarDelayTask2());
  startSequence("AnimationCargotask2", AnimationCargotask2());
}

void GameLevelsManager::task3CarDrivng(engine::Object& marker) {
  startSequence("TruckDrivingComplete", TruckDrivingComplete());
  if (auto* volume = marker.getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
}

// The cargo cut-scenes wait in real time: they complete while the game stands still.
engine::Sequence GameLevelsManager::CarDelayTask1() {
  co_await engine::waitRealSeconds(5.4);
  engine::rigidBodyOf(selectedCar()).isKinematic = false;
  off(CargoCamlvl1task1), off(CargoCamlvl2task1), off(CargoCamlvl3task1), off(CargoCamlvl4task1), off(CargoCamlvl5task1);
}

engine::Sequence GameLevelsManager::lugageonoff() {
  co_await engine::waitRealSeconds(1);
  off(picklugage);
}

engine::Sequence GameLevelsManager::LoaderTask1Off() {
  co_await engine::waitRealSeconds(5.2);
  on(DriveCanvas), on(DriveCamera);
  off(idleLoaderlvl1), off(Lifter1), off(Lifter1level3), off(Lifter1level4), off(Lifter1level5);
}

engine::Sequence GameLevelsManager::CargoCutCamoff() {
  co_await engine::waitSeconds(5.25);
  off(CargoCamlvl1task2);
}

engine::Sequence GameLevelsManager::CarDelayTask2() {
  co_await engine::waitRealSeconds(5.31);
  off(CarDrivingLvl1Task1), off(CarDrivingLvl1Task2), off(CarDrivingLvl2Task1), off(CarDrivingLvl2Task2);
  off(CarDrivingLvl3Task1), off(CarDrivingLvl3Task2), off(CarDrivingLvl4Task1), off(CarDrivingLvl4Task2);
  off(CarDrivingLvl5Task1), off(CarDrivingLvl5Task2);
  on(DriveCanvas), on(DriveCamera);
  off(lifter2lugage), off(Loaderlvl1task2), off(Lifter2), off(Lifter2level4), off(Lifter2level5);
  startCargoReward();
}

engine::Sequence GameLevelsManager::LoaderTask2Off() {
  co_await engine::waitRealSeconds(5.31);
  on(DriveCanvas), on(DriveCamera);
  off(lifter2lugage), off(Loaderlvl1task2), off(Lifter2), off(Lifter2level4), off(Lifter2level5);
  startCargoReward();
}

engine::Sequence GameLevelsManager::AnimationCargotask2() {
  co_await engine::waitRealSeconds(5.31);
  off(CargoCamlvl2task2), off(Lifter2), off(Cargolugagelvl3), off(Lifter2level3);
  on(DriveCamera);
  off(CargoCamlvl3task2), off(Cargolugagelvl4), off(CargoCamlvl5task2), off(Cargolugagelvl5);
}

void GameLevelsManager::startCargoReward() {
  if (cargoRewardStarted_) return;
  cargoRewardStarted_ = true;
  startSequence("WinPanelCargoDriving", WinPanelCargoDriving());
}

engine::Sequence GameLevelsManager::WinPanelCargoDriving() {
  on(GamePlayManager::live().NewLoadingPanel);
  co_await engine::waitSeconds(0.1);
  levelCompleteReward(RewardMode::CarDriving);
}

// A level that ends here shows the win panel only: no progress, no coins, no ad break.
engine::Sequence GameLevelsManager::TruckDrivingComplete() {
  co_await engine::waitSeconds(0.5);
  on(winpanelcardriving);
}

// ---- buttons ----

void GameLevelsManager::CloseObjectivePanel() {
  off(ObjectivePanel1), off(ObjectivePanel2), off(ObjectivePanel3);
}


// Both confirm buttons release both vehicle kinds, whichever mode is played.
void GameLevelsManager::OkayButton() {
  engine::rigidBodyOf(selectedBus()).isKinematic = false;
  engine::rigidBodyOf(selectedCar()).isKinematic = false;
  on(Parkingarea);
  off(ParkingObjectivePanel);
}

void GameLevelsManager::OkayButtonBus() {
  engine::rigidBodyOf(selectedBus()).isKinematic = false;
  engine::rigidBodyOf(selectedCar()).isKinematic = false;
  on(BusParkingarea);
  off(BusParkingObjectivePanel);
}

void GameLevelsManager::ParkingReplayButton() {
  engine().loadScene("GameScene");
  engine().prefs().setInt("lifeline", 3);
}

void GameLevelsManager::HomeButton() { engine().loadScene("MainMenu"); }

void GameLevelsManager::Active_Player() {
  engine::Object& bus = selectedBus();
  bus.setPosition(PlayerPos->position());
  bus.setRotation(PlayerPos->rotation());
}

void GameLevelsManager::Active_Car() {
  engine::Object& car = selectedCar();
  car.setPosition(PlayerPos->position());
  car.setRotation(PlayerPos->rotation());
}

void GameLevelsManager::stopBusAt(engine::Object& marker) {
  PlayerPos = marker.child(0).ref();
  Active_Player();
  engine::rigidBodyOf(selectedBus()).isKinematic = true;
  auto* door = Bus3Door->getComponent<engine::AnimationController>();
  if (!door) throw engine::ScriptError("Bus3Door carries no animation controller");
  door->setEnabled(true);
}

void GameLevelsManager::stopCarAt(engine::Object& marker) {
  PlayerPos = marker.child(0).ref();
  Active_Car();
  engine::rigidBodyOf(selectedCar()).isKinematic = true;
}

void GameLevelsManager::describe(engine::TypeBuilder<GameLevelsManager>& t) {
  using G = GameLevelsManager;
  t.field("Buses", &G::Buses).field("Cars", &G::Cars).field("PlayerPos", &G::PlayerPos).field("Bus3Door", &G::Bus3Door);
#define STOPLINE_FIELD(name) t.field(#name, &G::name);
  STOPLINE_DIRECTOR_PARKING_OBJECTS(STOPLINE_FIELD)
  STOPLINE_DIRECTOR_DRIVING_OBJECTS(STOPLINE_FIELD)
#undef STOPLINE_FIELD
  t.op("OkayButton", &G::OkayButton)
      .op("OkayButtonBus", &G::OkayButtonBus)
      .op("ParkingReplayButton", &G::ParkingReplayButton)
      .op("HomeButton", &G::HomeButton)
      .op("CloseObjectivePanel", &G::CloseObjectivePanel)
      .op("Active_Player", &G::Active_Player)
      .op("Active_Car", &G::Active_Car);
}

STOPLINE_REGISTER_SCRIPT(GameLevelsManager)

}  // namespace stopline
