#pragma once
// The mission director. Every marker volume the player's vehicle drives into reaches its
// trigger handler; it looks at the marker's tag and plays the matching step of the level: it
// switches the level's objects on and off, holds the vehicle in place or releases it, counts
// the parking lives, and at the end of a level shows the win panel, advances the stored
// progress and pays the coins. One dispatch on tags plus timed sequences that finish a step
// later; no other state and nothing every frame.
//
// Scene layout it expects: the director sits on the object above every player vehicle (so
// their contacts reach it), next to the game-scene controller. Markers carry the tags of the
// dispatch table; a marker that a step serves more than once is switched off, disabled or
// untagged by that step.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/animation.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

// The scene objects the director's steps switch, by the mission they belong to.
#define STOPLINE_DIRECTOR_PARKING_OBJECTS(X)                                                             \
  X(Parkingarea) X(BusParkingarea) X(ParkingObjectivePanel) X(BusParkingObjectivePanel) X(obstacle1idle) \
  X(obstacle1move) X(obstacle2idle) X(obstacle2move) X(obstacle3idle) X(obstacle3move)                    \
  X(winpanelcarparking) X(winpanelBusParking) X(LosePanel)
#define STOPLINE_DIRECTOR_DRIVING_OBJECTS(X)                                                                 \
  X(DriveCanvas) X(DriveCamera) X(FininshCam) X(ObjectivePanel1) X(ObjectivePanel2) X(ObjectivePanel3)       \
  X(WinpanelBusDriving) X(LastWinPanel) X(Lvl1Location1) X(Lvl1Location2) X(Lvl1Location3) X(Lvl2Location1) \
  X(Lvl2Location2) X(Lvl2Location3) X(Lvl3Location1) X(Lvl3Location2) X(Lvl3Location3) X(Lvl4Task1)          \
  X(Lvl4Task3) X(Lvl4Task4) X(Lvl5Task1) X(Lvl5Task2) X(Lvl5Task3) X(CameraBusLevel1) X(CamBuslevel1task2)   \
  X(Cambuslevel2Task1) X(CamBuslevel2task2) X(Cambuslevel3Task1) X(CamBuslevel3task2) X(Cambuslevel4Task1)   \
  X(Cambuslevel4task2) X(Cambuslevel5Task1) X(Cambuslevel5task2) X(idlecharclevl2bus) X(idleCharLevl1Bus)    \
  X(idleLevel3bus) X(idelLevel4Bus) X(idelLevel5Bus) X(pickLevel2Bus) X(Drop2Level1Buys) X(droplevel1bus)    \
  X(Drop3Level1Bus) X(MoveCharLevl1Bus) X(Drop2Level2Bus) X(MoveChharLevl1BusTask2) X(Drop3Level2Bus)        \
  X(pickLevel3Bus) X(pick2level3Bus) X(dropLevel3bus) X(picklevel4Bus) X(drop2level4Bus) X(DropLevel4Bus)    \
  X(picklevel5Bus) X(DropLevel5Bus) X(Drop2Level5Bus) X(CarDrivingLvl1Task1) X(CarDrivingLvl1Task2)          \
  X(CarDrivingLvl2Task1) X(CarDrivingLvl2Task2) X(CarDrivingLvl3Task1) X(CarDrivingLvl3Task2)                \
  X(CarDrivingLvl4Task1) X(CarDrivingLvl4Task2) X(CarDrivingLvl5Task1) X(CarDrivingLvl5Task2)                \
  X(CargoCamlvl1task1) X(CargoCamlvl1task2) X(CargoCamlvl2task1) X(CargoCamlvl2task2) X(CargoCamlvl3task1)   \
  X(CargoCamlvl3task2) X(CargoCamlvl4task1) X(CargoCamlvl4task2) X(CargoCamlvl5task1) X(CargoCamlvl5task2)   \
  X(picklugage) X(DecoLugage) X(DecoLugagelevel3) X(DecoLugagelevel4) X(DecoLugagelevel5) X(Cargolugage)     \
  X(CargoLugagelvl2) X(Cargolugagelvl3) X(Cargolugagelvl4) X(Cargolugagelvl5) X(idleLoaderlvl1) X(Lifter1)    \
  X(Lifter1level3) X(Lifter1level4) X(Lifter1level5) X(lifter2lugage) X(Loaderlvl1task2) X(Lifter2)         \
  X(Lifter2level3) X(Lifter2level4) X(Lifter2level5) X(winpanelcardriving)

class GameLevelsManager : public engine::Script {
 public:
  static engine::Ref<GameLevelsManager> Instance;

  engine::Array<engine::ObjectRef> Buses;  // by the selected bus
  engine::Array<engine::ObjectRef> Cars;   // by the selected taxi
  engine::ObjectRef PlayerPos;             // the spot of the marker being served; set by the steps
  engine::ObjectRef Bus3Door;              // carries the door's animation controller
#define STOPLINE_DECLARE(name) engine::ObjectRef name;
  STOPLINE_DIRECTOR_PARKING_OBJECTS(STOPLINE_DECLARE)
  STOPLINE_DIRECTOR_DRIVING_OBJECTS(STOPLINE_DECLARE)
#undef STOPLINE_DECLARE
  // Where the levels live. Each object under it named after one of the references above is
  // that reference (the first one in hierarchy order; the level being played takes its own
  // back when it is switched on, see LevelObjects). A reference written on the director wins.
  engine::ObjectRef levelObjects;

  // Creation: the singleton and the levels' objects. First frame: the start step. Contacts:
  // the tag dispatch.
  void onCreate() override;
  void onFirstFrame() override;
  void onTriggerEnter(engine::Object& marker) override;

  // Buttons.
  void OkayButton();
  void OkayButtonBus();
  void CloseObjectivePanel();
  void ParkingReplayButton();
  void HomeButton();

  // The selected bus or car onto `PlayerPos`.
  void Active_Player();
  void Active_Car();

  // The stop step shared by the route and cargo tasks: the vehicle onto child 0 of the task's
  // marker and held there (the bus with its door opening).
  void stopBusAt(engine::Object& marker);
  void stopCarAt(engine::Object& marker);

  // Every object of `root`'s subtree named after one of the director's references becomes
  // that reference: all of them when `replace`, else only those not set yet.
  void bindLevelObjects(engine::Object& root, bool replace);

  // The modes whose levels end in the level-complete reward.
  enum class RewardMode { CarParking, BusParking, BusDriving, CarDriving };
  // After the mode's delay: its win panel, the unlock when this was the highest level reached,
  // 200 coins.
  void levelCompleteReward(RewardMode mode);

  // ---- the stops of the bus routes and the cargo runs, as rows ----
  using Field = engine::ObjectRef GameLevelsManager::*;
  // One action of a stop or of the sequence that closes it.
  struct Action {
    enum class Kind {
      On,            // activate `field`
      Off,           // deactivate `field`
      MarkerOff,     // deactivate the marker that was hit
      Start,         // start the sequence `sequence` (a closing row, or a level's end)
      Hold,          // make the row's vehicle kinematic
      Release,       // make the row's vehicle non-kinematic
      DoorOff,       // disable the bus door's animation controller
      VolumeOff,     // disable the marker's box-shaped trigger volume (the marker stays)
    };
    Kind kind;
    Field field = nullptr;
    std::string_view sequence;
  };
  enum class Vehicle { Bus, Car };
  // A stop: the vehicle is put on child 0 of `stopAt` and held (stop step), then the actions
  // run in order. A route marker's row has no stop (`stopAt` null): only its actions.
  struct StopRow {
    std::string_view tag;
    Vehicle vehicle;
    Field stopAt;
    std::vector<Action> actions;
  };
  enum class Clock { Game, Real };
  // A closing sequence: it waits `seconds` on its clock, then runs its actions in order.
  struct ClosingRow {
    std::string_view name;
    Vehicle vehicle;
    Clock clock;
    double seconds;
    std::vector<Action> actions;
  };
  // Starts the closing sequence of that name (a row of closingRows()).
  void startClosing(std::string_view name);
  static const std::vector<StopRow>& stopRows();
  // The routes' own markers: the objective, the route switches, the ends.
  static const std::vector<StopRow>& routeRows();
  static const std::vector<ClosingRow>& closingRows();
  // The name a reference field has in scene files, for messages and tests ("" when none).
  static std::string_view fieldName(Field field);

  static void describe(engine::TypeBuilder<GameLevelsManager>& t);

 private:
  // One row of the tag dispatch: the tag and its step.
  struct Row {
    std::string_view tag;
    void (GameLevelsManager::*step)(engine::Object& marker);
  };
  static const Row kDispatch[];

  // The parking steps, in dispatch order.
  void water(engine::Object& marker);
  void parkingAreaOn(engine::Object& marker);
  void carParkingLevelEnd(engine::Object& marker);
  void parkingCollision(engine::Object& marker);
  void obstacleTrigger(engine::Object& marker);
  void busParkingLevelEnd(engine::Object& marker);
  void busParkingAreaOn(engine::Object& marker);

  // The stops of both kinds and the routes' own markers: the row of the marker's tag.
  void stop(engine::Object& marker);
  void route(engine::Object& marker);
  void play(const StopRow& row, engine::Object& marker);
  void runActions(const std::vector<Action>& actions, Vehicle vehicle, engine::Object* marker);
  engine::Sequence closing(const ClosingRow& row);

  engine::Sequence Level2();
  engine::Sequence WinPanelCargoDriving();
  engine::Sequence TruckDrivingComplete();
  // Starts the car-driving reward once per level end (a cargo delivery starts it from several
  // of its closing sequences).
  void startCargoReward();
  bool cargoRewardStarted_ = false;

  engine::Sequence TPSCamera();
  engine::Sequence ParkingLose();
  engine::Sequence FailFail();
  engine::Sequence TruckParkingComplete();
  engine::Sequence BusParkingComplete();

  engine::Object& selectedBus() const;
  engine::Object& selectedCar() const;
};

// On a level's root: while the level is played, its objects named after the director's
// references are those references (a level added as data takes over the names of the route
// or run it follows).
class LevelObjects : public engine::Script {
 public:
  // What this level wants, said at its start in place of the mode's own line (empty: the mode's).
  std::string hint;

  void onActivate() override;
  static void describe(engine::TypeBuilder<LevelObjects>& t) { t.field("hint", &LevelObjects::hint); }
};

}  // namespace stopline
