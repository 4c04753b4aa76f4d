#pragma once
// The four modes' level handlers. On its first frame a handler shows the level the mode's
// current-level key names and puts the player's vehicle on that level's start; its win panel's
// buttons lead on (next: the mode's level list in the main menu; replay: the game scene again;
// home: the home sequence). The parking handlers also show the lives counter as a number.
//
// The four scripts are one family: ModeLevelHandler does the work, each member is a table of
// what differs (the keys, the menu code, the vehicle list's name) and declares its fields
// under its own names.
//
// Scene layout: a handler sits inside its mode's level content, which the game-scene
// controller switches on for the mode in play; each element of `levels` is a level whose
// child 0 is its start. Every level starts switched off.
#include <cstdint>
#include <string>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

struct LevelHandlerKind {
  const char* currentLevelKey;  // read at the start: the index into `levels`
  bool parking;                 // lives line and lives text
  bool taxi;                    // the vehicle is the selected taxi (else the selected bus)
  bool carDriving;              // level 1 is driven in car 4
  int menuCode;                 // "panelonnxt" written by the next button
  const char* levelSelectKey;   // written by the home button
};

class ModeLevelHandler : public engine::Script {
 public:
  engine::ObjectRef PlayerPos;                  // the start of the level in play; set at the start
  engine::Array<engine::ObjectRef> levels;      // element i: level i; its child 0 is the start
  std::int32_t levelIndex = 0;                  // the level in play (the member's own name)
  engine::Array<engine::ObjectRef> vehicles;    // Buses or Cars, in showroom order
  engine::ObjectRef winPanel;                   // the mode's win panel
  engine::ObjectRef levelsPanel;                // placed in the scene; nothing reads it
  engine::ObjectRef LifeLine;                   // parking: the lives line of the HUD
  engine::Ref<engine::Text> Lifelinetext;       // parking: the lives counter as a number
  // Ours: the win panel's next button. It is hidden on the mode's last level, where there is
  // no next level to choose.
  engine::ObjectRef NextButton;
  // Ours: a short line said at the level's start (what the level wants), on a StartHint.
  engine::ObjectRef hint;
  std::string hintText;

  // First frame: the level start.
  void onFirstFrame() override;
  // Every frame, parking: the lives text.
  void onFrame() override;

  void Active_Player();
  void nextbutton();
  void HomeButton();
  void Replay();

  // Game seconds since the level started (its first frame).
  double playTime() const;

  bool playingLastLevel() const { return levelIndex == static_cast<std::int32_t>(levels.length()) - 1; }
  const LevelHandlerKind& kind() const { return kind_; }

 protected:
  explicit ModeLevelHandler(const LevelHandlerKind& kind) : kind_(kind) {}
  double startedAt_ = 0;

  template <typename T>
  static void describeShared(engine::TypeBuilder<T>& t, const char* indexName, const char* vehiclesName,
                             const char* winPanelName, const char* levelsPanelName) {
    using Base = ModeLevelHandler;
    t.field("PlayerPos", static_cast<engine::ObjectRef T::*>(&Base::PlayerPos))
        .field("levels", static_cast<engine::Array<engine::ObjectRef> T::*>(&Base::levels))
        .field(indexName, static_cast<std::int32_t T::*>(&Base::levelIndex))
        .field(vehiclesName, static_cast<engine::Array<engine::ObjectRef> T::*>(&Base::vehicles))
        .field(winPanelName, static_cast<engine::ObjectRef T::*>(&Base::winPanel))
        .field(levelsPanelName, static_cast<engine::ObjectRef T::*>(&Base::levelsPanel))
        .field("NextButton", static_cast<engine::ObjectRef T::*>(&Base::NextButton))
        .field("hint", static_cast<engine::ObjectRef T::*>(&Base::hint))
        .field("hintText", static_cast<std::string T::*>(&Base::hintText))
        .op("Active_Player", static_cast<void (T::*)()>(&Base::Active_Player))
        .op("nextbutton", static_cast<void (T::*)()>(&Base::nextbutton))
        .op("HomeButton", static_cast<void (T::*)()>(&Base::HomeButton))
        .op("Replay", static_cast<void (T::*)()>(&Base::Replay));
  }
  template <typename T>
  static void describeLives(engine::TypeBuilder<T>& t) {
    t.field("LifeLine", static_cast<engine::ObjectRef T::*>(&ModeLevelHandler::LifeLine))
        .field("Lifelinetext", static_cast<engine::Ref<engine::Text> T::*>(&ModeLevelHandler::Lifelinetext));
  }

 private:
  const LevelHandlerKind& kind_;
};

class BusDrivingLevelManager : public ModeLevelHandler {
 public:
  static const LevelHandlerKind Kind;
  static engine::Ref<BusDrivingLevelManager> Instance;
  BusDrivingLevelManager() : ModeLevelHandler(Kind) {}

  std::int32_t& levelselect = levelIndex;
  engine::Array<engine::ObjectRef>& Buses = vehicles;
  engine::ObjectRef& BusDriving_WinPanel = winPanel;

  void onCreate() override { Instance = this; }
  void BackButton();
  void LastLevel();

  static void describe(engine::TypeBuilder<BusDrivingLevelManager>& t) {
    describeShared(t, "levelselect", "Buses", "BusDriving_WinPanel", "BusDrivingsLevels_Panels");
    t.op("BackButton", &BusDrivingLevelManager::BackButton).op("LastLevel", &BusDrivingLevelManager::LastLevel);
  }
};

class BusParkingLvlHandler : public ModeLevelHandler {
 public:
  static const LevelHandlerKind Kind;
  BusParkingLvlHandler() : ModeLevelHandler(Kind) {}

  std::int32_t& levelselectBP = levelIndex;
  engine::Array<engine::ObjectRef>& Buses = vehicles;
  engine::ObjectRef& BusParking_WinPanel = winPanel;

  static void describe(engine::TypeBuilder<BusParkingLvlHandler>& t) {
    describeLives(t);
    describeShared(t, "levelselectBP", "Buses", "BusParking_WinPanel", "BusParkingsLevels_Panels");
  }
};

class CarDrivingLvlsHandler : public ModeLevelHandler {
 public:
  static const LevelHandlerKind Kind;
  CarDrivingLvlsHandler() : ModeLevelHandler(Kind) {}

  std::int32_t& level_selected = levelIndex;
  engine::Array<engine::ObjectRef>& Cars = vehicles;
  engine::ObjectRef& CarDriving_WinPanel = winPanel;

  static void describe(engine::TypeBuilder<CarDrivingLvlsHandler>& t) {
    describeShared(t, "level_selected", "Cars", "CarDriving_WinPanel", "CarDrivingLevelsPanel");
  }
};

class CarParkingLvlsHandler : public ModeLevelHandler {
 public:
  static const LevelHandlerKind Kind;
  CarParkingLvlsHandler() : ModeLevelHandler(Kind) {}

  std::int32_t& level_selected = levelIndex;
  engine::Array<engine::ObjectRef>& Cars = vehicles;
  engine::ObjectRef& CarParking_WinPanel = winPanel;

  static void describe(engine::TypeBuilder<CarParkingLvlsHandler>& t) {
    describeLives(t);
    describeShared(t, "level_selected", "Cars", "CarParking_WinPanel", "CarParkingLevels_Panel");
  }
};

// A win panel's summary, written as the panel comes up, from `handler` (the mode's level
// handler): the coins the win earned and the lives left (parking modes) into `text`
// ("+200 coins   3 lives left"), the time the level took into `time` ("TIME 1:07").
class WinSummary : public engine::Script {
 public:
  engine::ObjectRef handler;
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Text> time;
  std::int32_t coins = 200;

  void onActivate() override;

  static void describe(engine::TypeBuilder<WinSummary>& t) {
    t.field("handler", &WinSummary::handler)
        .field("text", &WinSummary::text)
        .field("time", &WinSummary::time)
        .field("coins", &WinSummary::coins);
  }
};

// Seconds as minutes and seconds: "1:07" (negative or not a number: "0:00").
std::string minutesAndSeconds(double seconds);

}  // namespace stopline
