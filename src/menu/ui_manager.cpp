/*
 * Runs the main menu: its operations switch panels and garage objects on and off, and some also
 * record what the player chose. The choices live in a record that the controller's reference
 * members point into, and `UIManager::Instance` gives other scripts, such as the colour picker,
 * that same record. `onCreate` publishes the record and restores the vehicle type and mode from
 * the prefs, then `onFirstFrame` picks the panel to open. After that `onFrame` refreshes the coin
 * texts and ties the garage's first child to the main menu.
 */
#include "menu/ui_manager.h"

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/prefs.h"
#include "platform/engine/url_opener.h"
#include "platform/vehicle/controller_mode.h"

namespace stopline {

// Static, so it outlasts a single menu scene. It keeps two things apart: the controller, which
// goes with its scene, and the choices, which stay readable afterwards.
UIManager::InstanceRecord UIManager::Instance;

namespace {


// Each step of the menu's operations is one line, in the order the player sees it happen.
void on(const engine::ObjectRef& object) { object->setActive(true); }
void off(const engine::ObjectRef& object) { object->setActive(false); }

}  // namespace

// Needs only the published choices, not a living controller. It throws until the first `onCreate`
// has run.
UIManager::MenuChoices& UIManager::InstanceRecord::operator*() const {
  if (!choices) throw engine::MissingReference("UIManager.Instance");
  return *choices;
}

// For callers that need the controller itself. Unlike `operator*`, it also throws once the
// recorded controller's scene is gone, even though the choices remain.
UIManager& UIManager::InstanceRecord::live() const {
  UIManager* ui = controller.get();
  if (!ui) throw engine::MissingReference("UIManager.Instance");
  return *ui;
}

// Binds each choice member to its place in `*choices_`, so a plain assignment such as `Map = ...`
// writes the record itself. `choices_` must therefore be set before these references are
// initialised, and references cannot be rebound to another record later.
UIManager::UIManager()
    : Vehicles(choices_->Vehicles),
      DrivingORParking(choices_->DrivingORParking),
      Traffic(choices_->Traffic),
      Life(choices_->Life),
      LosePanel1(choices_->LosePanel1),
      Map(choices_->Map),
      SelectControll(choices_->SelectControll) {}

// ---- the three moments ----------------------------------------------------------------------

void UIManager::onCreate() {
  auto& prefs = engine().prefs();
  // Storing the default matters because the later reads of this key give no default of their own.
  // With no key, 500 is read and stored; a stored 0 stays 0.
  prefs.setInt("CoinNo", prefs.getInt("CoinNo", 500));  // a first run starts with 500 coins
  engine().time().timeScale = 1;  // the game scene may have left the game paused

  // While the recorded controller is alive, another one does not replace it. The switches below
  // write through the references into the record published here, so readers of `Instance` see the
  // restored values too.
  if (!Instance.controller) {  // no controller yet, or the last one's scene is gone
    Instance.controller = this;
    Instance.choices = choices_;
  }

  switch (prefs.getInt("Enumtype")) {
    // A key never stored also reads as 0, so a first run starts with the taxi. Values other than 0
    // and 1 leave the scene's choice alone.
    case 0: Vehicles = VehicleSelection::Taxi; break;
    case 1: Vehicles = VehicleSelection::Bus; break;
    default: break;
  }

  // The mode of the level list opened last; the other choices keep their scene values.
  switch (prefs.getInt("levelType")) {
    // The case numbers are the ones the four list-opening methods store in "levelType", so both
    // sides must change together. Life and map are opposites here: driving has the map on and life
    // off, parking the reverse.
    case 1:
      DrivingORParking = BusModes::BusDrivingLvl;
      Life = LifeButton::LifeOff;
      Map = MapState::MapOn;
      break;
    case 2:
      DrivingORParking = BusModes::BusParkingLvl;
      Life = LifeButton::LifeOn;
      Map = MapState::MapOff;
      break;
    case 3:
      DrivingORParking = BusModes::CarDrivingLvls;
      Life = LifeButton::LifeOff;
      Map = MapState::MapOn;
      break;
    case 4:
      DrivingORParking = BusModes::CarParkingLvls;
      Life = LifeButton::LifeOn;
      Map = MapState::MapOff;
      break;
    default: break;
  }

  // Runs once, 1.5 s from now, and looks up the garage's children only then.
  invoke("BgmusicOn", 1.5, [this] { BgmusicOn(); });
}

void UIManager::onFirstFrame() {
  auto& prefs = engine().prefs();
  prefs.setInt("CoinNo", prefs.getInt("CoinNo"));

  // Back from a won level: its next button named the list to open. Each test reads the key
  // afresh, so a list opened here leaves the key at 0 for the tests after it.
  if (prefs.getInt("panelonnxt") == 0) on(MainMenu);
  // The test for 0 has to stay ahead of these. With 2 stored, it is skipped, the bus parking list
  // opens and the key becomes 0; a test for 0 placed after that would bring the main menu up over
  // the list. Only panels are switched here, since `onCreate` has already restored the mode from
  // "levelType".
  if (prefs.getInt("panelonnxt") == 2) {
    prefs.setInt("panelonnxt", 0);
    on(BusParkingLevels);
    off(MainMenu);
  }
  if (prefs.getInt("panelonnxt") == 1) {
    prefs.setInt("panelonnxt", 0);
    on(BusDrivingLevels);
    off(MainMenu);
  }
  if (prefs.getInt("panelonnxt") == 4) {
    prefs.setInt("panelonnxt", 0);
    on(CarParkingLevels);
    off(MainMenu);
  }
  if (prefs.getInt("panelonnxt") == 3) {
    prefs.setInt("panelonnxt", 0);
    on(CarDrivingLevels);
    off(MainMenu);
  }
}

void UIManager::onFrame() {
  // Applied every frame, so this overrides whatever another method sets on child 0: it is on
  // exactly while the main menu is really visible, parents included.
  Garage->child(0).setActive(MainMenu->activeInHierarchy());
  auto& prefs = engine().prefs();
  // The balance is read from the prefs each frame, so a purchase or reward made elsewhere shows up
  // without telling this class.
  Coins->text = std::to_string(prefs.getInt("CoinNo"));
  BusSelectionCoins->text = std::to_string(prefs.getInt("CoinNo"));
  CarSelectionCoins->text = std::to_string(prefs.getInt("CoinNo"));
}

// ---- vehicle type and showrooms -------------------------------------------------------------

void UIManager::SelectACarOn() {
  on(SelectCar);
  off(MainMenu);
  off(Garage);
  Garage->child(0).setActive(false);
  // Child 1 is switched on while the garage itself is off, so it appears only when
  // `BusSelectionOn` or `CarSelectionOn` turns the garage on again.
  Garage->child(1).setActive(true);
}

void UIManager::SelectACarOff() {
  off(SelectCar);
  on(MainMenu);
  // Undoes `SelectACarOn` in full: the garage comes back with child 0 for the main menu, and child
  // 1 is put away.
  on(Garage);
  Garage->child(0).setActive(true);
  Garage->child(1).setActive(false);
}

void UIManager::BusSelectionOn() {
  on(BusSelection);
  off(SelectCar);
  on(Garage);
  // `ColorPicker::SetActiveColor` reads this choice through `Instance` to decide between the bus
  // and taxi paint tables.
  Vehicles = VehicleSelection::Bus;
}

void UIManager::BusSelectionOff() {
  off(BusSelection);
  on(SelectCar);
  // The bus stand is put away along with its panel, so it is not still switched on when the garage
  // next opens.
  off(BusHolder);
  off(Garage);
}

void UIManager::CarSelectionOn() {
  on(CarSelection);
  off(SelectCar);
  on(Garage);
  Vehicles = VehicleSelection::Taxi;
}

void UIManager::CarSelectionOff() {
  off(CarSelection);
  // Back to the choice between bus and car. `Vehicles` keeps its value until one of the two
  // showrooms is opened again.
  on(SelectCar);
  off(Garage);
}

void UIManager::BusModesPanelOff() {
  off(BusModesSelection);
  on(BusSelection);
}

void UIManager::CarModesPanelOff() {
  off(CarModesPanel);
  on(CarSelection);
}

// ---- the four level lists -------------------------------------------------------------------

void UIManager::BusDrvngLvlsOn() {
  on(BusDrivingLevels);
  // The modes panel and the other three lists go off, so this list is the only one left up
  // whichever was open before.
  off(BusModesSelection);
  off(CarDrivingLevels);
  off(CarParkingLevels);
  off(BusParkingLevels);
  DrivingORParking = BusModes::BusDrivingLvl;
  // `onCreate` restores the mode, life and map from "levelType", but not the traffic choice, which
  // is set here on opening the list.
  Traffic = TrafficSelection::TrafficOn;
  Life = LifeButton::LifeOff;
  Map = MapState::MapOn;
  // Refilled on opening the list. For bus parking, the level button writes the same 3 instead
  // (`BusParkingLvlSelection::Kind`).
  engine().prefs().setInt("lifeline", 3);
  engine().prefs().setInt("levelType", 1);
}

void UIManager::BusParkingLvlOn() {
  on(BusParkingLevels);
  off(BusDrivingLevels);
  off(CarDrivingLevels);
  off(CarParkingLevels);
  DrivingORParking = BusModes::BusParkingLvl;
  Traffic = TrafficSelection::TrafficOff;
  Life = LifeButton::LifeOn;
  LosePanel1 = LosePanelOnOff::LoseOn;
  Map = MapState::MapOff;
  // The value `onCreate` maps back to bus parking, with life on and the map off, on the next visit
  // to the menu.
  engine().prefs().setInt("levelType", 2);
}

void UIManager::CarDrivingsLevelsON() {
  on(CarDrivingLevels);
  off(CarParkingLevels);
  off(CarModesPanel);
  // These choices must agree with case 3 in `onCreate`; otherwise the mode would change between
  // opening the list and coming back to the menu.
  DrivingORParking = BusModes::CarDrivingLvls;
  Traffic = TrafficSelection::TrafficOn;
  Life = LifeButton::LifeOff;
  LosePanel1 = LosePanelOnOff::LoseOff;
  Map = MapState::MapOn;
  engine().prefs().setInt("lifeline", 3);
  engine().prefs().setInt("levelType", 3);
}

void UIManager::CarParkingLevelsOn() {
  on(CarParkingLevels);
  off(CarDrivingLevels);
  off(CarModesPanel);
  // Same agreement as for the other lists, here with case 4 in `onCreate`.
  DrivingORParking = BusModes::CarParkingLvls;
  Traffic = TrafficSelection::TrafficOff;
  Life = LifeButton::LifeOn;
  LosePanel1 = LosePanelOnOff::LoseOn;
  Map = MapState::MapOff;
  engine().prefs().setInt("levelType", 4);
}

void UIManager::BusDrvngLvlsOff() {
  // Closing a list does not undo its choice: the mode and "levelType" stay as the list set them
  // until another list is opened. The other three closing methods work the same way.
  on(BusModesSelection);
  off(BusDrivingLevels);
}

void UIManager::BusParkingLvlOff() {
  off(BusParkingLevels);
  on(BusModesSelection);
}

void UIManager::CarDrivingLevelsOff() {
  // Both car lists are switched off, so the way back to the modes panel works whichever of them is
  // up.
  off(CarDrivingLevels);
  off(CarParkingLevels);
  on(CarModesPanel);
}

void UIManager::CarParkingLevelsOff() {
  off(CarDrivingLevels);
  off(CarParkingLevels);
  on(CarModesPanel);
}

// ---- the stands -----------------------------------------------------------------------------

void UIManager::BusHolderOn() {
  on(BusHolder);
  // `BusHolderOff`, `BusSelectionOff` or `SelectACarOn` may have left the garage off, so it is
  // switched on together with the stand.
  on(Garage);
}

void UIManager::BusHolderOff() {
  off(BusHolder);
  off(Garage);
  // The colour wheel paints the vehicle on show, so it goes away with the stand.
  off(ColorPickerImage);
}

void UIManager::CarHolderOn() {
  on(CarHolder);
  on(Garage);
}

void UIManager::CarHolderOFF() {
  off(CarHolder);
  off(Garage);
  off(ColorPickerImage);
}

// ---- settings, quit, links, ads -------------------------------------------------------------

void UIManager::SettingPanelOn() {
  engine().time().timeScale = 1;
  on(SettingPnl);
}

void UIManager::SettingPanelOff() { off(SettingPnl); }

void UIManager::SideControlls() {
  // The mode is handed to the vehicle code, not kept in the menu's choices. `Green1` and `Green2`
  // mark the active mode: after either method exactly one of them is on.
  vehicle::setControllerMode(vehicle::ControllerMode::TouchButtons);
  on(Green1);
  off(Green2);
}

void UIManager::SteerControlls() {
  vehicle::setControllerMode(vehicle::ControllerMode::SteeringWheel);
  off(Green1);
  on(Green2);
}

void UIManager::LeftSteer() {
  // Kept in the choices record only, not in the prefs, and `onCreate` does not restore it.
  SelectControll = ControllModes::Left;
  on(LeftSteerImage);
  off(RighttSteerImage);
}

void UIManager::RightSteer() {
  SelectControll = ControllModes::Right;
  on(RighttSteerImage);
  off(LeftSteerImage);
}

void UIManager::QuitPanelOn() { startSequence("QuitMuit", QuitMuit()); }

// The panel goes on before the first wait; nothing follows the wait, so the sequence then ends.
engine::Sequence UIManager::QuitMuit() {
  on(QuitPanel);
  co_await engine::nextFrame();
}

void UIManager::QuitPanelOff() { off(QuitPanel); }

void UIManager::QuitGame() { engine().requestQuit(); }

void UIManager::Links(std::string url) { engine::openUrl(url); }

void UIManager::HideAddssss() {
  AdsManager::live().hideAdmobBottomLeftBanner();
  AdsManager::live().hideAdmobBottomRightBanner();
}

void UIManager::ModeSelectionAds() {
  on(NewLoadingPanel);  // the ad-break script on the panel takes it from here
  startSequence("GarageNextAd", GarageNextAd());
}

// The `co_await` is what makes this function a coroutine; without it the body would have to return
// a `Sequence` itself.
engine::Sequence UIManager::GarageNextAd() { co_await engine::nextFrame(); }

// Found by position: child 6 of the garage's child 0. Reordering those children in the scene would
// switch on a different object.
void UIManager::BgmusicOn() { Garage->child(0).child(6).setActive(true); }

// ---- registration ---------------------------------------------------------------------------

void UIManager::describe(engine::TypeBuilder<UIManager>& t) {
  // The seven choices are registered as properties with a getter and setter because they are
  // reference members, and C++ has no pointer to a reference member. The template argument names
  // the field in `MenuChoices` instead. The strings are separate from the C++ names, so renaming a
  // member does not rename its entry.
  t.property("Vehicles", &UIManager::choice<&MenuChoices::Vehicles>, &UIManager::setChoice<&MenuChoices::Vehicles>)
      .property("DrivingORParking", &UIManager::choice<&MenuChoices::DrivingORParking>,
                &UIManager::setChoice<&MenuChoices::DrivingORParking>)
      .property("Traffic", &UIManager::choice<&MenuChoices::Traffic>, &UIManager::setChoice<&MenuChoices::Traffic>)
      .property("Life", &UIManager::choice<&MenuChoices::Life>, &UIManager::setChoice<&MenuChoices::Life>)
      .property("LosePanel1", &UIManager::choice<&MenuChoices::LosePanel1>,
                &UIManager::setChoice<&MenuChoices::LosePanel1>)
      .property("Map", &UIManager::choice<&MenuChoices::Map>, &UIManager::setChoice<&MenuChoices::Map>)
      .property("SelectControll", &UIManager::choice<&MenuChoices::SelectControll>,
                &UIManager::setChoice<&MenuChoices::SelectControll>)
      .field("MainMenu", &UIManager::MainMenu)
      .field("Garage", &UIManager::Garage)
      .field("SelectCar", &UIManager::SelectCar)
      .field("BusSelection", &UIManager::BusSelection)
      .field("CarSelection", &UIManager::CarSelection)
      .field("CarSelectionZia", &UIManager::CarSelectionZia)
      .field("BusHolder", &UIManager::BusHolder)
      .field("CarHolder", &UIManager::CarHolder)
      .field("ColorPickerImage", &UIManager::ColorPickerImage)
      .field("BusModesSelection", &UIManager::BusModesSelection)
      .field("CarModesPanel", &UIManager::CarModesPanel)
      .field("BusDrivingLevels", &UIManager::BusDrivingLevels)
      .field("BusParkingLevels", &UIManager::BusParkingLevels)
      .field("CarDrivingLevels", &UIManager::CarDrivingLevels)
      .field("CarParkingLevels", &UIManager::CarParkingLevels)
      .field("SettingPnl", &UIManager::SettingPnl)
      .field("Green1", &UIManager::Green1)
      .field("Green2", &UIManager::Green2)
      .field("LeftSteerImage", &UIManager::LeftSteerImage)
      .field("RighttSteerImage", &UIManager::RighttSteerImage)
      .field("QuitPanel", &UIManager::QuitPanel)
      .field("NewLoadingPanel", &UIManager::NewLoadingPanel)
      .field("adsLoadPanel", &UIManager::adsLoadPanel)
      .field("Coins", &UIManager::Coins)
      .field("BusSelectionCoins", &UIManager::BusSelectionCoins)
      .field("CarSelectionCoins", &UIManager::CarSelectionCoins)
      .field("BusSelectionZ", &UIManager::BusSelectionZ)
      .field("bus1_body", &UIManager::bus1_body)
      .op("SelectACarOn", &UIManager::SelectACarOn)
      .op("SelectACarOff", &UIManager::SelectACarOff)
      .op("BusSelectionOn", &UIManager::BusSelectionOn)
      .op("BusSelectionOff", &UIManager::BusSelectionOff)
      .op("CarSelectionOn", &UIManager::CarSelectionOn)
      .op("CarSelectionOff", &UIManager::CarSelectionOff)
      .op("BusModesPanelOff", &UIManager::BusModesPanelOff)
      .op("CarModesPanelOff", &UIManager::CarModesPanelOff)
      .op("BusDrvngLvlsOn", &UIManager::BusDrvngLvlsOn)
      .op("BusParkingLvlOn", &UIManager::BusParkingLvlOn)
      .op("CarDrivingsLevelsON", &UIManager::CarDrivingsLevelsON)
      .op("CarParkingLevelsOn", &UIManager::CarParkingLevelsOn)
      .op("BusDrvngLvlsOff", &UIManager::BusDrvngLvlsOff)
      .op("BusParkingLvlOff", &UIManager::BusParkingLvlOff)
      .op("CarDrivingLevelsOff", &UIManager::CarDrivingLevelsOff)
      .op("CarParkingLevelsOff", &UIManager::CarParkingLevelsOff)
      .op("BusHolderOn", &UIManager::BusHolderOn)
      .op("BusHolderOff", &UIManager::BusHolderOff)
      .op("CarHolderOn", &UIManager::CarHolderOn)
      .op("CarHolderOFF", &UIManager::CarHolderOFF)
      .op("SettingPanelOn", &UIManager::SettingPanelOn)
      .op("SettingPanelOff", &UIManager::SettingPanelOff)
      .op("SideControlls", &UIManager::SideControlls)
      .op("SteerControlls", &UIManager::SteerControlls)
      .op("LeftSteer", &UIManager::LeftSteer)
      .op("RightSteer", &UIManager::RightSteer)
      .op("QuitPanelOn", &UIManager::QuitPanelOn)
      .op("QuitPanelOff", &UIManager::QuitPanelOff)
      .op("QuitGame", &UIManager::QuitGame)
      .op("Links", &UIManager::Links)
      .op("HideAddssss", &UIManager::HideAddssss)
      .op("ModeSelectionAds", &UIManager::ModeSelectionAds)
      .op("BgmusicOn", &UIManager::BgmusicOn);
}

STOPLINE_REGISTER_SCRIPT(UIManager)

}  // namespace stopline
