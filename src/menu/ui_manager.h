#pragma once
// The main menu's controller. It switches the menu's panels as the player moves from the main
// panel to the vehicle type, the showroom, the mode and the level list; it records the player's
// choices (the seven menu choices below), which the game scene reads after the main menu is
// gone; it restores the stored choices when it starts, opens the level list the player comes
// back to after a won level, keeps the coin balance on screen, switches the controller mode and
// the side of the touch controls, and starts the garage music 1.5 s after it starts.
//
// UIManager::Instance, the record the game scene reads
// ----------------------------------------------------
// The controller dies with the main-menu scene, but its choices must stay readable in the game
// scene, and the next main menu's controller must take over. So the seven choices do not live
// in the script object: each controller keeps them in a small shared record (MenuChoices), and
// its fields `Vehicles`, `DrivingORParking`... are that record's fields. `Instance` holds two
// handles:
//   - `choices`: the record of the controller stored last. It stays alive and readable after
//     that controller's scene is gone, until the next controller takes its place. Read it as
//     `UIManager::Instance->Vehicles`.
//   - `controller`: a handle to that controller, which reads as empty once its scene is gone.
//     Its panels are reached through it while the main menu lives:
//     `UIManager::Instance.live().BusSelection`.
// A controller stores itself in `Instance` when it is created and the handle is empty (no
// controller yet, or the last one's scene is gone); a second controller alive in the same scene
// leaves the first in place and works on its own record and references.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"
#include "platform/engine/ui.h"

namespace stopline {

class UIManager : public engine::Script {
 public:
  enum class VehicleSelection { Taxi = 0, Bus = 1 };
  // The mode: the mode number ("levelType") minus 1.
  enum class BusModes { BusDrivingLvl = 0, BusParkingLvl = 1, CarDrivingLvls = 2, CarParkingLvls = 3 };
  enum class TrafficSelection { TrafficOn = 0, TrafficOff = 1 };
  enum class LifeButton { LifeOn = 0, LifeOff = 1 };
  enum class LosePanelOnOff { LoseOn = 0, LoseOff = 1 };
  enum class MapState { MapOn = 0, MapOff = 1 };
  enum class ControllModes { Left = 0, Right = 1 };

  // The seven menu choices. Until the controller or a button sets them they hold the values
  // the scene gives the controller (the first enumerator of each when the scene gives none).
  struct MenuChoices {
    VehicleSelection Vehicles = VehicleSelection::Taxi;
    BusModes DrivingORParking = BusModes::BusDrivingLvl;
    TrafficSelection Traffic = TrafficSelection::TrafficOn;
    LifeButton Life = LifeButton::LifeOn;
    LosePanelOnOff LosePanel1 = LosePanelOnOff::LoseOn;
    MapState Map = MapState::MapOn;
    ControllModes SelectControll = ControllModes::Left;
  };

  // See the top of this file.
  struct InstanceRecord {
    std::shared_ptr<MenuChoices> choices;
    engine::Ref<UIManager> controller;

    // The choices of the controller stored last, whether or not its scene is still there.
    // Throws MissingReference when no main menu has run in this process.
    MenuChoices& operator*() const;
    MenuChoices* operator->() const { return &**this; }
    // The stored controller while its scene lives. Throws MissingReference once it is gone.
    UIManager& live() const;
  };
  static InstanceRecord Instance;

 private:
  // Declared before the choice fields, which refer into it.
  std::shared_ptr<MenuChoices> choices_ = std::make_shared<MenuChoices>();

 public:
  UIManager();

  // This controller's menu choices (its own record; see the top of this file).
  VehicleSelection& Vehicles;
  BusModes& DrivingORParking;
  TrafficSelection& Traffic;
  LifeButton& Life;
  LosePanelOnOff& LosePanel1;
  MapState& Map;
  ControllModes& SelectControll;
  const std::shared_ptr<MenuChoices>& choices() const { return choices_; }

  // Panels and scene objects.
  engine::ObjectRef MainMenu;
  engine::ObjectRef Garage;  // child 0: main-panel dressing (its child 6: the music); child 1: the showroom dressing
  engine::ObjectRef SelectCar;
  engine::ObjectRef BusSelection;
  engine::ObjectRef CarSelection;
  engine::ObjectRef CarSelectionZia;
  engine::ObjectRef BusHolder;
  engine::ObjectRef CarHolder;
  engine::ObjectRef ColorPickerImage;
  engine::ObjectRef BusModesSelection;
  engine::ObjectRef CarModesPanel;
  engine::ObjectRef BusDrivingLevels;
  engine::ObjectRef BusParkingLevels;
  engine::ObjectRef CarDrivingLevels;
  engine::ObjectRef CarParkingLevels;
  engine::ObjectRef SettingPnl;
  engine::ObjectRef Green1;
  engine::ObjectRef Green2;
  engine::ObjectRef LeftSteerImage;
  engine::ObjectRef RighttSteerImage;
  engine::ObjectRef QuitPanel;
  engine::ObjectRef NewLoadingPanel;
  engine::ObjectRef adsLoadPanel;
  engine::Ref<engine::Text> Coins;
  engine::Ref<engine::Text> BusSelectionCoins;
  engine::Ref<engine::Text> CarSelectionCoins;
  engine::ObjectRef BusSelectionZ;  // placed in the scene; the menu does not use it
  engine::ObjectRef bus1_body;      // placed in the scene; the menu does not use it

  // Creation: coins, time scale, Instance, the stored choices, the music 1.5 s later.
  void onCreate() override;
  // First frame: the level list to come back to ("panelonnxt").
  void onFirstFrame() override;
  // Every frame: the main-panel dressing follows the main panel; the coin texts follow "CoinNo".
  void onFrame() override;

  // Buttons.
  void SelectACarOn();
  void SelectACarOff();
  void BusSelectionOn();
  void BusSelectionOff();
  void CarSelectionOn();
  void CarSelectionOff();
  void BusModesPanelOff();
  void CarModesPanelOff();
  void BusDrvngLvlsOn();
  void BusParkingLvlOn();
  void CarDrivingsLevelsON();
  void CarParkingLevelsOn();
  void BusDrvngLvlsOff();
  void BusParkingLvlOff();
  void CarDrivingLevelsOff();
  void CarParkingLevelsOff();
  void BusHolderOn();
  void BusHolderOff();
  void CarHolderOn();
  void CarHolderOFF();
  void SettingPanelOn();
  void SettingPanelOff();
  void SideControlls();
  void SteerControlls();
  void LeftSteer();
  void RightSteer();
  void QuitPanelOn();
  void QuitPanelOff();
  void QuitGame();
  void Links(std::string url);
  void HideAddssss();
  void ModeSelectionAds();
  // The garage music on; run 1.5 s after creation.
  void BgmusicOn();

  engine::Sequence QuitMuit();
  engine::Sequence GarageNextAd();

  static void describe(engine::TypeBuilder<UIManager>& t);

 private:
  template <auto Member>
  auto choice() const {
    return (*choices_).*Member;
  }
  template <auto Member>
  void setChoice(std::remove_cvref_t<decltype(std::declval<MenuChoices&>().*Member)> value) {
    (*choices_).*Member = value;
  }
};

}  // namespace stopline

STOPLINE_ENUM(stopline::UIManager::VehicleSelection, "Taxi", "Bus")
STOPLINE_ENUM(stopline::UIManager::BusModes, "BusDrivingLvl", "BusParkingLvl", "CarDrivingLvls", "CarParkingLvls")
STOPLINE_ENUM(stopline::UIManager::TrafficSelection, "TrafficOn", "TrafficOff")
STOPLINE_ENUM(stopline::UIManager::LifeButton, "LifeOn", "LifeOff")
STOPLINE_ENUM(stopline::UIManager::LosePanelOnOff, "LoseOn", "LoseOff")
STOPLINE_ENUM(stopline::UIManager::MapState, "MapOn", "MapOff")
STOPLINE_ENUM(stopline::UIManager::ControllModes, "Left", "Right")
