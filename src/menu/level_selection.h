#pragma once
// The four level lists of the main menu, one per mode. Each list's script unlocks the buttons
// of the levels the player has reached when the list is first shown; a level button stores the
// chosen level, shows the loading panel with a rectangle banner and, 4.5 s later, loads the game
// scene in the background behind the loading bar, letting it in once the load is ready.
//
// The four scripts are one family: LevelSelection does the work, and each member is a small
// table of what differs (the keys, the log line, which panels the level button switches, the
// scene the back button loads).
//
// Scene layout the scripts expect: the script sits on an object that stays active while the
// list and its loading panel are up (the list's root, say), with `levelPanel` and
// `LoadingPanelOn` under it or beside it, never above it: the level button switches
// `levelPanel` off, and the loading runs as a sequence of the script's own object.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"
#include "platform/engine/ui.h"

namespace stopline {

// What one member of the family does differently.
struct LevelListKind {
  const char* unlockKey;  // the mode's unlock key ("UnlockLevel1" ...)
  bool logUnlock;         // after the unlock loop: log "unlock" and the unlock value, at error level

  // One step of the level button, before the loading starts. `Key` writes `key`: the level
  // chosen, or `value` when `usesValue`.
  struct Step {
    enum class Kind { Key, PanelOff, LoadingPanelOn } kind;
    const char* key = nullptr;
    bool usesValue = false;
    int value = 0;
  };
  std::vector<Step> openSteps;

  const char* backScene;  // loaded at once by the back button, by name
};

class LevelSelection : public engine::Script {
 public:
  engine::Array<engine::ObjectRef> levels;       // the level buttons, index = level
  engine::Array<engine::ObjectRef> Lock_Images;  // the lock image of each level
  engine::ObjectRef levelPanel;
  engine::ObjectRef LoadingPanelOn;
  engine::Ref<engine::Slider> LoadingSldr;
  // Ours: element i is the watch-an-ad button on level i's lock. Only the first locked level
  // shows its button, since an earned unlock opens the next level of the mode.
  engine::Array<engine::ObjectRef> UnlockButtons;
  // The game scene's background load, kept between frames by `Loading`; empty until it starts.
  std::shared_ptr<engine::SceneLoad> async;

  // First frame: the unlock step.
  void onFirstFrame() override;
  // Every frame: levels reached since (an unlock earned by an ad while the list is up) open too.
  void onFrame() override;

  // A level button: `a` is the button's 0-based level.
  void OpenLevel(int a);
  engine::Sequence Loading();

 protected:
  explicit LevelSelection(const LevelListKind& kind) : kind_(kind) {}

  // Loads the main menu again (the member's back operation).
  void back();

  // The fields and operations the four members share, under their own type.
  template <typename T>
  static void describeShared(engine::TypeBuilder<T>& t) {
    t.field("levels", static_cast<engine::Array<engine::ObjectRef> T::*>(&LevelSelection::levels))
        .field("Lock_Images", static_cast<engine::Array<engine::ObjectRef> T::*>(&LevelSelection::Lock_Images))
        .field("levelPanel", static_cast<engine::ObjectRef T::*>(&LevelSelection::levelPanel))
        .field("LoadingPanelOn", static_cast<engine::ObjectRef T::*>(&LevelSelection::LoadingPanelOn))
        .field("LoadingSldr", static_cast<engine::Ref<engine::Slider> T::*>(&LevelSelection::LoadingSldr))
        .field("UnlockButtons", static_cast<engine::Array<engine::ObjectRef> T::*>(&LevelSelection::UnlockButtons))
        .op("OpenLevel", static_cast<void (T::*)(int)>(&LevelSelection::OpenLevel));
  }

 private:
  // Opens levels 0 to the unlock value and shows the unlock button of the first locked one.
  void openReached();

  const LevelListKind& kind_;
  bool loading_ = false;  // a level was chosen and the game scene is on its way
  long long opened_ = -1;  // the unlock value the list shows
};

// Bus driving (mode 1).
class BusDrivingLvLselection : public LevelSelection {
 public:
  static const LevelListKind Kind;
  BusDrivingLvLselection() : LevelSelection(Kind) {}

  int levelselect = 0;  // set in the scene; the list does not use it

  void GameSceneBackBtn() { back(); }

  static void describe(engine::TypeBuilder<BusDrivingLvLselection>& t) {
    describeShared(t);
    t.field("levelselect", &BusDrivingLvLselection::levelselect)
        .op("GameSceneBackBtn", &BusDrivingLvLselection::GameSceneBackBtn);
  }
};

// Bus parking (mode 2).
class BusParkingLvlSelection : public LevelSelection {
 public:
  static const LevelListKind Kind;
  BusParkingLvlSelection() : LevelSelection(Kind) {}

  void GameSceneBackBtn() { back(); }

  static void describe(engine::TypeBuilder<BusParkingLvlSelection>& t) {
    describeShared(t);
    t.op("GameSceneBackBtn", &BusParkingLvlSelection::GameSceneBackBtn);
  }
};

// Car driving (mode 3).
class CarDLvlSelection : public LevelSelection {
 public:
  static const LevelListKind Kind;
  CarDLvlSelection() : LevelSelection(Kind) {}

  engine::ObjectRef LevelLoadingText;  // set in the scene; the list does not use it

  void BaclButton() { back(); }

  static void describe(engine::TypeBuilder<CarDLvlSelection>& t) {
    describeShared(t);
    t.field("LevelLoadingText", &CarDLvlSelection::LevelLoadingText).op("BaclButton", &CarDLvlSelection::BaclButton);
  }
};

// Car parking (mode 4).
class CarParkingLevelSelection : public LevelSelection {
 public:
  static const LevelListKind Kind;
  CarParkingLevelSelection() : LevelSelection(Kind) {}

  void BackButton() { back(); }

  static void describe(engine::TypeBuilder<CarParkingLevelSelection>& t) {
    describeShared(t);
    t.op("BackButton", &CarParkingLevelSelection::BackButton);
  }
};

}  // namespace stopline
