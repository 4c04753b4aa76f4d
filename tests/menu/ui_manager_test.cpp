// The main-menu controller: what it restores when it starts, which list it opens on return,
// the coin texts and the garage dressing, the panel switches and choices of its buttons, and
// the record of the menu choices that outlives the main menu.
#include "menu/ui_manager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "menu/menu_fixture.h"
#include "platform/adsdk/adsdk.h"
#include "platform/engine/errors.h"
#include "platform/engine/url_opener.h"
#include "support/ad_sdk.h"

namespace stopline::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using BusModes = UIManager::BusModes;
using ControllModes = UIManager::ControllModes;
using LifeButton = UIManager::LifeButton;
using LosePanelOnOff = UIManager::LosePanelOnOff;
using MapState = UIManager::MapState;
using MenuChoices = UIManager::MenuChoices;
using TrafficSelection = UIManager::TrafficSelection;
using VehicleSelection = UIManager::VehicleSelection;

// Two sets of scene values for the choices, so that a field the controller leaves alone shows
// as the scene's value whichever value the controller would have written.
const MenuChoices kFirstEnumerators{};
// Positional values in the order Vehicles, DrivingORParking, Traffic, Life, LosePanel1, Map,
// SelectControll. The enumerations are distinct types, so a changed field order stops this from
// compiling rather than shifting values. Several tests tell the two sets apart by Vehicles being
// Bus, which holds for this set alone.
const MenuChoices kLastEnumerators{VehicleSelection::Bus,      BusModes::CarParkingLvls, TrafficSelection::TrafficOff,
                                   LifeButton::LifeOff,        LosePanelOnOff::LoseOff,  MapState::MapOff,
                                   ControllModes::Right};

// Overwrites the record the controller already holds instead of giving it a new one. Called before
// enter() it plays the part of values saved in the scene; called afterwards it replaces what the
// creation step restored.
void setScene(UIManager& ui, const MenuChoices& c) { *ui.choices() = c; }

class UIManagerTest : public MenuTest {};

// Writes the two keys, lets only the creation step run, and compares the seven choices. Enumtype
// decides the vehicle alone; levelType decides mode, life and map together. For example, levelType
// 2 gives BusParkingLvl, LifeOn and MapOff.
TEST_F(UIManagerTest, CreationRestoresVehicleAndModeChoicesFromTheStore) {
  struct Case {
    int Enumtype;
    int levelType;
    // An empty optional here and in the next three fields means that the controller must keep the
    // scene's value.
    std::optional<VehicleSelection> vehicles;
    std::optional<BusModes> mode;
    std::optional<LifeButton> life;
    std::optional<MapState> map;
  };
  const Case cases[] = {
      {0, 0, VehicleSelection::Taxi, {}, {}, {}},  // a fresh install reads 0 for both
      {1, 1, VehicleSelection::Bus, BusModes::BusDrivingLvl, LifeButton::LifeOff, MapState::MapOn},
      {0, 2, VehicleSelection::Taxi, BusModes::BusParkingLvl, LifeButton::LifeOn, MapState::MapOff},
      {1, 3, VehicleSelection::Bus, BusModes::CarDrivingLvls, LifeButton::LifeOff, MapState::MapOn},
      {0, 4, VehicleSelection::Taxi, BusModes::CarParkingLvls, LifeButton::LifeOn, MapState::MapOff},
      {2, 5, {}, {}, {}, {}},  // values no operation writes leave the scene's values
      {-1, -1, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Both scene sets are needed to prove that a field is left alone. With levelType 5, a
    // controller that wrongly wrote LifeOn would pass against the first set, which already holds
    // LifeOn, and fail against the last, which holds LifeOff.
    for (const MenuChoices& scene : {kFirstEnumerators, kLastEnumerators}) {
      // The reset also empties the preference store, so the keys have to be written after it.
      // Instance is static and not part of the engine, so it is cleared separately.
      eng().reset();
      UIManager::Instance = {};
      prefs().setInt("Enumtype", c.Enumtype);
      prefs().setInt("levelType", c.levelType);
      Menu m = buildMenu();
      setScene(*m.ui, scene);
      // The creation step reads the store and overwrites choices, so the scene values must be in
      // place by now. No frame follows, which keeps the return and refresh steps out of the
      // result.
      enter(*m.root);

      SCOPED_TRACE("Enumtype " + std::to_string(c.Enumtype) + ", levelType " + std::to_string(c.levelType) +
                   (scene.Vehicles == VehicleSelection::Bus ? ", last enumerators" : ", first enumerators"));
      const UIManager& ui = *m.ui;
      EXPECT_EQ(ui.Vehicles, c.vehicles.value_or(scene.Vehicles));
      EXPECT_EQ(ui.DrivingORParking, c.mode.value_or(scene.DrivingORParking));
      EXPECT_EQ(ui.Life, c.life.value_or(scene.Life));
      EXPECT_EQ(ui.Map, c.map.value_or(scene.Map));
      // Never restored.
      EXPECT_EQ(ui.Traffic, scene.Traffic);
      EXPECT_EQ(ui.LosePanel1, scene.LosePanel1);
      EXPECT_EQ(ui.SelectControll, scene.SelectControll);
    }
  }
}

TEST_F(UIManagerTest, CreationStartsAFirstRunWith500CoinsAndUnpausesTheGame) {
  eng().time().timeScale = 0;  // left paused by the game scene
  Menu fresh = buildMenu();
  enter(*fresh.root);
  // An absent key would read as 0, so 500 shows that a value was supplied; the hasKey check then
  // shows that it is in the store and not just a default used for reading.
  EXPECT_EQ(prefs().getInt("CoinNo"), 500);
  EXPECT_TRUE(prefs().hasKey("CoinNo"));
  EXPECT_EQ(eng().time().timeScale, 1);

  eng().reset();
  // The starting coins depend on whether the key exists, not on its value. A check for 0 instead
  // would hand 500 coins to a player who had spent everything.
  prefs().setInt("CoinNo", 0);  // spent to the last coin: stays spent
  Menu later = buildMenu();
  enter(*later.root);
  frame();
  EXPECT_EQ(prefs().getInt("CoinNo"), 0);
  EXPECT_EQ(later.coins->text, "0");
}

// Covers the return step, which runs on the first frame rather than at creation. Values 1 to 4
// open one level list each, 0 opens the main panel, and every one of these leaves the key at 0.
TEST_F(UIManagerTest, ReturnStepOpensTheListNamedByPanelonnxtAndClearsIt) {
  struct Case {
    int panelonnxt;
    std::vector<std::string> shown;
    int after;
  };
  const Case cases[] = {
      {0, {"MainMenu"}, 0},
      {1, {"BusDrivingLevels"}, 0},
      {2, {"BusParkingLevels"}, 0},
      {3, {"CarDrivingLevels"}, 0},
      {4, {"CarParkingLevels"}, 0},
      // Outside 0-4: nothing opens and the value stays.
      {5, {}, 5},
      {-1, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("panelonnxt " + std::to_string(c.panelonnxt));
    eng().reset();
    UIManager::Instance = {};
    prefs().setInt("panelonnxt", c.panelonnxt);
    Menu m = buildMenu();
    // The scene's mode is CarParkingLvls, so cases 1 to 3 would show a changed mode if opening a
    // list also chose it. For case 4 the mode would look the same, and the missing levelType key
    // is what proves the point.
    setScene(*m.ui, kLastEnumerators);
    enter(*m.root);
    EXPECT_THAT(shown(m), IsEmpty()) << "nothing opens before the first frame";
    frame();
    // A list opened on return hides the main panel and nothing else opens after it, so the test
    // for 0 ran first and the key was cleared before the later tests read it.
    EXPECT_THAT(shown(m), UnorderedElementsAreArray(c.shown));
    EXPECT_EQ(prefs().getInt("panelonnxt"), c.after);
    // Opening a list this way chooses nothing.
    EXPECT_FALSE(prefs().hasKey("levelType"));
    EXPECT_FALSE(prefs().hasKey("lifeline"));
    EXPECT_EQ(m.ui->DrivingORParking, kLastEnumerators.DrivingORParking);
    // After cases 1 to 4 the key holds 0, the value that opens the main panel. If the step ran
    // again on a later frame, MainMenu would appear beside the list.
    frames(3);
    EXPECT_THAT(shown(m), UnorderedElementsAreArray(c.shown)) << "acted on once, on the first frame";
  }
}

TEST_F(UIManagerTest, GarageDressingAndCoinTextsFollowWithinAFrame) {
  prefs().setInt("CoinNo", 1234);
  Menu m = buildMenu();
  enter(*m.root);
  // The dressing is found by position: child 0 of the garage is the main dressing and child 1 the
  // showroom dressing. The fixture must create them in that order.
  engine::Object& dressing = m.garage->child(0);
  frame();
  EXPECT_TRUE(m.panel("MainMenu").activeSelf());
  EXPECT_TRUE(dressing.activeSelf());
  for (engine::Text* t : {m.coins, m.busCoins, m.carCoins}) EXPECT_EQ(t->text, "1234");

  // A purchase or a reward elsewhere: the texts show it by the end of the next frame.
  prefs().setInt("CoinNo", 234);
  frame();
  for (engine::Text* t : {m.coins, m.busCoins, m.carCoins}) EXPECT_EQ(t->text, "234");

  // The dressing follows the main panel, however it was hidden or shown.
  m.panel("MainMenu").setActive(false);
  // SetActive on the panel alone does not touch the dressing. The refresh step copies the state
  // over during the frame, so the check is only valid after one has run.
  frame();
  EXPECT_FALSE(dressing.activeSelf());
  m.panel("MainMenu").setActive(true);
  frame();
  EXPECT_TRUE(dressing.activeSelf());
}

TEST_F(UIManagerTest, GarageMusicComesOnOneAndAHalfSecondsAfterCreationAndOnlyWithTheMainPanel) {
  Menu m = buildMenu();
  enter(*m.root);
  // A frame lasts 0.02 s, so 74 frames give 1.48 s and one more reaches 1.5 s. The pair of checks
  // pins the delay to a single frame.
  frames(74);  // 1.48 s
  EXPECT_FALSE(m.music->activeSelf());
  frames(1);  // 1.5 s
  EXPECT_TRUE(m.music->activeInHierarchy());

  // SelectACarOn switches the whole garage off, and the music hangs below it. That is why
  // activeInHierarchy is tested from here on: the music's own flag does not tell whether a parent
  // is hidden.
  press(*m.ui, "SelectACarOn");
  frame();
  EXPECT_FALSE(m.music->activeInHierarchy()) << "no garage music behind the vehicle-type choice";
  press(*m.ui, "SelectACarOff");
  frame();
  EXPECT_TRUE(m.music->activeInHierarchy());
}

// Starts with the six mode panels and lists visible, so whatever remains after the press was
// either opened or deliberately left alone. BusDrvngLvlsOn, for instance, hides BusModesSelection
// but leaves CarModesPanel showing.
TEST_F(UIManagerTest, ModeOpenersSwitchListsAndSetChoicesAndKeys) {
  struct Case {
    const char* op;
    std::vector<std::string> shown;  // of the mode panels and lists, all shown before
    BusModes mode;
    TrafficSelection traffic;
    LifeButton life;
    std::optional<LosePanelOnOff> lose;  // empty: kept
    MapState map;
    std::optional<int> lifeline;         // empty: not written
    int levelType;
  };
  const Case cases[] = {
      {"BusDrvngLvlsOn", {"BusDrivingLevels", "CarModesPanel"}, BusModes::BusDrivingLvl,
       TrafficSelection::TrafficOn, LifeButton::LifeOff, {}, MapState::MapOn, 3, 1},
      {"BusParkingLvlOn", {"BusParkingLevels", "BusModesSelection", "CarModesPanel"}, BusModes::BusParkingLvl,
       TrafficSelection::TrafficOff, LifeButton::LifeOn, LosePanelOnOff::LoseOn, MapState::MapOff, {}, 2},
      {"CarDrivingsLevelsON", {"CarDrivingLevels", "BusModesSelection", "BusDrivingLevels", "BusParkingLevels"},
       BusModes::CarDrivingLvls, TrafficSelection::TrafficOn, LifeButton::LifeOff, LosePanelOnOff::LoseOff,
       MapState::MapOn, 3, 3},
      {"CarParkingLevelsOn", {"CarParkingLevels", "BusModesSelection", "BusDrivingLevels", "BusParkingLevels"},
       BusModes::CarParkingLvls, TrafficSelection::TrafficOff, LifeButton::LifeOn, LosePanelOnOff::LoseOn,
       MapState::MapOff, {}, 4},
  };
  const std::vector<std::string> modePanels{"BusModesSelection", "CarModesPanel",    "BusDrivingLevels",
                                            "BusParkingLevels",  "CarDrivingLevels", "CarParkingLevels"};
  for (const Case& c : cases) {
    for (const MenuChoices& scene : {kFirstEnumerators, kLastEnumerators}) {
      SCOPED_TRACE(std::string(c.op) + (scene.Vehicles == VehicleSelection::Bus ? ", last" : ", first"));
      eng().reset();
      UIManager::Instance = {};
      Menu m = buildMenu();
      enter(*m.root);
      frame();
      // Set after the creation and return steps, so that the opener is the only code left to
      // change the choices. An empty lose then means the value from this set must survive in both
      // passes.
      setScene(*m.ui, scene);
      for (auto& name : modePanels) m.panel(name).setActive(true);
      // The return step opened the main panel on the first frame, and shown() reports every active
      // panel of the menu, so it would otherwise turn up in each result.
      m.panel("MainMenu").setActive(false);

      press(*m.ui, c.op);
      EXPECT_THAT(shown(m), UnorderedElementsAreArray(c.shown));
      const UIManager& ui = *m.ui;
      EXPECT_EQ(ui.DrivingORParking, c.mode);
      EXPECT_EQ(ui.Traffic, c.traffic);
      EXPECT_EQ(ui.Life, c.life);
      EXPECT_EQ(ui.LosePanel1, c.lose.value_or(scene.LosePanel1));
      EXPECT_EQ(ui.Map, c.map);
      EXPECT_EQ(ui.Vehicles, scene.Vehicles);
      EXPECT_EQ(ui.SelectControll, scene.SelectControll);
      // Checked together with the value below, since an absent key reads as 0. The parking openers
      // must not write the key at all, while the driving openers store 3.
      EXPECT_EQ(prefs().hasKey("lifeline"), c.lifeline.has_value());
      EXPECT_EQ(prefs().getInt("lifeline"), c.lifeline.value_or(0));
      EXPECT_EQ(prefs().getInt("levelType"), c.levelType);
      EXPECT_THAT(errors(), IsEmpty());
    }
  }
}

// A panel the scene left unset stops the opener at that step: the choices and keys that come
// after the panel switches are not written.
TEST_F(UIManagerTest, AnUnsetPanelStopsTheOpenerBeforeTheChoices) {
  Menu m = buildMenu();
  enter(*m.root);
  // BusDrvngLvlsOn opens its own list before it reaches this reference. The press therefore ends
  // half done: the list is visible, but the choices and both keys keep their earlier state. The
  // guard in press() turns the failure into one logged error.
  m.ui->CarParkingLevels = engine::ObjectRef();
  press(*m.ui, "BusDrvngLvlsOn");
  EXPECT_TRUE(m.panel("BusDrivingLevels").activeSelf());
  EXPECT_EQ(m.ui->DrivingORParking, BusModes::BusDrivingLvl) << "the scene value, untouched";
  EXPECT_EQ(m.ui->Life, LifeButton::LifeOn);
  EXPECT_FALSE(prefs().hasKey("lifeline"));
  EXPECT_FALSE(prefs().hasKey("levelType"));
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], ::testing::HasSubstr("CarParkingLevels is not set"));
}

// Each case names the panels visible before the press and those expected after it, then the active
// flags of the garage and its two dressings. The vehicle is given only where the button chooses
// one.
TEST_F(UIManagerTest, VehicleTypeAndShowroomButtonsMoveThroughTheGarage) {
  struct Case {
    const char* op;
    std::vector<std::string> before, shown;
    bool garage, mainDressing, showroomDressing;
    std::optional<VehicleSelection> vehicles;
  };
  // The bus and car buttons are not mirror images. BusSelectionOff hides BusHolder as well, while
  // CarSelectionOff leaves CarHolder visible, so the expectations of one side cannot be copied to
  // the other.
  const Case cases[] = {
      {"SelectACarOn", {"MainMenu"}, {"SelectCar"}, false, false, true, {}},
      {"SelectACarOff", {"SelectCar"}, {"MainMenu"}, true, true, false, {}},
      {"BusSelectionOn", {"SelectCar"}, {"BusSelection"}, true, false, true, VehicleSelection::Bus},
      {"BusSelectionOff", {"BusSelection", "BusHolder"}, {"SelectCar"}, false, false, true, {}},
      {"CarSelectionOn", {"SelectCar"}, {"CarSelection"}, true, false, true, VehicleSelection::Taxi},
      {"CarSelectionOff", {"CarSelection", "CarHolder"}, {"SelectCar", "CarHolder"}, false, false, true, {}},
      {"BusHolderOn", {"BusSelection"}, {"BusSelection", "BusHolder"}, true, false, true, {}},
      {"BusHolderOff", {"BusHolder", "ColorPickerImage"}, {}, false, false, true, {}},
      {"CarHolderOn", {"CarSelection"}, {"CarSelection", "CarHolder"}, true, false, true, {}},
      {"CarHolderOFF", {"CarHolder", "ColorPickerImage"}, {}, false, false, true, {}},
      {"BusModesPanelOff", {"BusModesSelection"}, {"BusSelection"}, false, false, true, {}},
      {"CarModesPanelOff", {"CarModesPanel"}, {"CarSelection"}, false, false, true, {}},
      {"BusDrvngLvlsOff", {"BusDrivingLevels"}, {"BusModesSelection"}, false, false, true, {}},
      {"BusParkingLvlOff", {"BusParkingLevels"}, {"BusModesSelection"}, false, false, true, {}},
      {"CarDrivingLevelsOff", {"CarDrivingLevels", "CarParkingLevels"}, {"CarModesPanel"}, false, false, true, {}},
      {"CarParkingLevelsOff", {"CarParkingLevels", "CarDrivingLevels"}, {"CarModesPanel"}, false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    eng().reset();
    UIManager::Instance = {};
    Menu m = buildMenu();
    enter(*m.root);
    // The garage as the vehicle-type choice leaves it, unless the case starts on the main panel.
    bool onMainPanel = c.before == std::vector<std::string>{"MainMenu"};
    // The three flags are set by hand because no frame runs in this test. Without a refresh step,
    // the flags checked after the press are the button's own work, including the garage being
    // switched on or off.
    m.garage->setActive(onMainPanel);
    m.garage->child(0).setActive(onMainPanel);
    m.garage->child(1).setActive(!onMainPanel);
    for (auto& name : c.before) m.panel(name).setActive(true);
    const VehicleSelection vehiclesBefore = m.ui->Vehicles;

    press(*m.ui, c.op);
    EXPECT_THAT(shown(m), UnorderedElementsAreArray(c.shown));
    EXPECT_EQ(m.garage->activeSelf(), c.garage);
    EXPECT_EQ(m.garage->child(0).activeSelf(), c.mainDressing);
    EXPECT_EQ(m.garage->child(1).activeSelf(), c.showroomDressing);
    EXPECT_EQ(m.ui->Vehicles, c.vehicles.value_or(vehiclesBefore));
  }
}

TEST_F(UIManagerTest, SettingsSwitchControllerModeAndControlSide) {
  Menu m = buildMenu();
  enter(*m.root);
  // Has to follow enter(), because the creation step sets the time scale to 1 itself and would
  // hide whether SettingPanelOn does so.
  eng().time().timeScale = 0;
  press(*m.ui, "SettingPanelOn");
  EXPECT_TRUE(m.panel("SettingPnl").activeSelf());
  EXPECT_EQ(eng().time().timeScale, 1);

  press(*m.ui, "SteerControlls");
  EXPECT_EQ(vehicle::controllerMode(), vehicle::ControllerMode::SteeringWheel);
  // The numeric values are pinned besides the enumerator: the steering wheel is 2 and the side
  // controls are 0. Reordering the enumeration would break these checks even though the names
  // still matched.
  EXPECT_EQ(static_cast<int>(vehicle::controllerMode()), 2);
  EXPECT_FALSE(m.panel("Green1").activeSelf());
  EXPECT_TRUE(m.panel("Green2").activeSelf());
  press(*m.ui, "SideControlls");
  EXPECT_EQ(static_cast<int>(vehicle::controllerMode()), 0);
  EXPECT_TRUE(m.panel("Green1").activeSelf());
  EXPECT_FALSE(m.panel("Green2").activeSelf());

  press(*m.ui, "RightSteer");
  EXPECT_EQ(m.ui->SelectControll, ControllModes::Right);
  EXPECT_TRUE(m.panel("RighttSteerImage").activeSelf());
  EXPECT_FALSE(m.panel("LeftSteerImage").activeSelf());
  press(*m.ui, "LeftSteer");
  EXPECT_EQ(m.ui->SelectControll, ControllModes::Left);
  EXPECT_TRUE(m.panel("LeftSteerImage").activeSelf());
  EXPECT_FALSE(m.panel("RighttSteerImage").activeSelf());

  press(*m.ui, "SettingPanelOff");
  EXPECT_FALSE(m.panel("SettingPnl").activeSelf());
}

TEST_F(UIManagerTest, QuitPanelShowsInTheFrameOfThePressAndQuitAsksTheEngineToQuit) {
  Menu m = buildMenu();
  enter(*m.root);
  frame();
  press(*m.ui, "QuitPanelOn");
  EXPECT_TRUE(m.panel("QuitPanel").activeSelf());
  // The press starts one sequence, yet the panel is already visible before any frame has run.
  // Showing it must therefore not wait for the sequence.
  EXPECT_EQ(eng().runningSequences(), 1u);
  frame();
  EXPECT_EQ(eng().runningSequences(), 0u) << "QuitMuit waits one frame and ends";
  press(*m.ui, "QuitPanelOff");
  EXPECT_FALSE(m.panel("QuitPanel").activeSelf());
  EXPECT_FALSE(eng().quitRequested());
  press(*m.ui, "QuitGame");
  EXPECT_TRUE(eng().quitRequested());
}

TEST_F(UIManagerTest, LinksHandTheButtonsUrlToTheOpenerAndNothingElse) {
  std::vector<std::string> launched;
  // The opener gets a launcher that only records, so nothing is opened for real. A URL in the list
  // has passed the opener's own check; the file URL is refused before the launcher and ends up in
  // the error log.
  eng().setService(std::make_shared<engine::UrlOpener>([&](const std::string& url) {
    launched.push_back(url);
    return true;
  }));
  Menu m = buildMenu();
  enter(*m.root);
  press(*m.ui, "Links", engine::Value{std::string("https://play.example.com/store/apps/dev?id=42")});
  press(*m.ui, "Links", engine::Value{std::string("file:///etc/passwd")});
  press(*m.ui, "Links", engine::Value{std::string("mailto:support@example.com")});
  EXPECT_THAT(launched, ElementsAre("https://play.example.com/store/apps/dev?id=42", "mailto:support@example.com"));
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], ::testing::HasSubstr("file:///etc/passwd"));
}

// ---- the menu choices after the main menu is gone -------------------------------------------

class MenuInstanceTest : public MenuTest {
 protected:
  // "MainMenu" builds a menu; "GameScene" is empty.
  void sceneList() {
    std::vector<engine::SceneEntry> list;
    list.push_back({"MainMenu", {}, [this](engine::Engine&) {
                      // Each load of the scene replaces the stored pointers. Those of the previous
                      // menu point to objects that went with their scene, so tests read current
                      // again after loading.
                      current = buildMenu();
                      ++menusBuilt;
                    }});
    list.push_back({"GameScene", {}, [](engine::Engine& e) { e.createObject("Ground"); }});
    eng().setSceneList(std::move(list));
  }
  Menu current;
  int menusBuilt = 0;
};

// Follows one record through three scenes: written by buttons in the menu, read in the game scene
// after its controller is gone, then replaced when the next menu is created.
TEST_F(MenuInstanceTest, ChoicesStayReadableInTheGameSceneAndTheNextMenuTakesOver) {
  sceneList();
  eng().loadFirstScene(0);
  frame();
  UIManager* first = current.ui;
  EXPECT_EQ(UIManager::Instance.controller.get(), first);
  EXPECT_EQ(&UIManager::Instance.live(), first);

  press(*first, "BusSelectionOn");
  press(*first, "BusParkingLvlOn");
  press(*first, "RightSteer");
  EXPECT_EQ(UIManager::Instance->Vehicles, VehicleSelection::Bus) << "the record is the controller's own";

  eng().loadScene("GameScene");
  // The scene change is checked only after a frame has run, so the name is asserted first;
  // otherwise the checks below might look at the old menu.
  frame();
  ASSERT_EQ(eng().activeSceneName(), "GameScene");
  EXPECT_FALSE(UIManager::Instance.controller) << "the controller went with its scene";
  // Instance gives two kinds of access. live() needs the controller and throws once it is gone,
  // while the dereference below needs only the record, which Instance keeps reachable after the
  // scene has ended.
  EXPECT_THROW(UIManager::Instance.live(), engine::MissingReference);
  const MenuChoices& carried = *UIManager::Instance;
  EXPECT_EQ(carried.Vehicles, VehicleSelection::Bus);
  EXPECT_EQ(carried.DrivingORParking, BusModes::BusParkingLvl);
  EXPECT_EQ(carried.Traffic, TrafficSelection::TrafficOff);
  EXPECT_EQ(carried.Life, LifeButton::LifeOn);
  EXPECT_EQ(carried.LosePanel1, LosePanelOnOff::LoseOn);
  EXPECT_EQ(carried.Map, MapState::MapOff);
  EXPECT_EQ(carried.SelectControll, ControllModes::Right);

  // Back in the main menu: the new controller replaces the old record with its own.
  eng().loadScene("MainMenu");
  frame();
  ASSERT_EQ(menusBuilt, 2);
  EXPECT_EQ(UIManager::Instance.controller.get(), current.ui);
  EXPECT_EQ(UIManager::Instance.choices, current.ui->choices());
  EXPECT_EQ(UIManager::Instance->SelectControll, ControllModes::Left) << "not restored: the scene's value";
  EXPECT_EQ(UIManager::Instance->DrivingORParking, BusModes::BusParkingLvl) << "restored from levelType 2";
}

// A controller takes over Instance only when no live one holds it. The second still handles its
// own buttons, but its choices stay in its own record and are not seen through Instance.
TEST_F(MenuInstanceTest, ASecondControllerInTheSameSceneLeavesTheFirstInPlace) {
  Menu first = buildMenu("First");
  enter(*first.root);
  Menu second = buildMenu("Second");
  enter(*second.root);
  EXPECT_EQ(UIManager::Instance.controller.get(), first.ui);

  press(*second.ui, "CarSelectionOn");
  press(*second.ui, "CarParkingLevelsOn");
  EXPECT_TRUE(second.panel("CarParkingLevels").activeSelf()) << "the second works on its own references";
  EXPECT_FALSE(first.panel("CarParkingLevels").activeSelf());
  EXPECT_EQ(UIManager::Instance->DrivingORParking, BusModes::BusDrivingLvl) << "the first's choices";
  EXPECT_EQ(second.ui->DrivingORParking, BusModes::CarParkingLvls);
}

// Relies on SetUp having cleared Instance. Reading a choice without a record throws instead of
// returning a default, so code that runs before the first menu has to check choices.
TEST_F(MenuInstanceTest, NoRecordBeforeAnyMainMenu) {
  EXPECT_FALSE(UIManager::Instance.choices);
  EXPECT_THROW(UIManager::Instance->Vehicles, engine::MissingReference);
}

// ---- ads ------------------------------------------------------------------------------------

class MenuAdsTest : public MenuTest {
 protected:
  // The driven SDK must be installed before the manager enters, as must ShowTestAds. Two rounds of
  // answers follow, so that requests made in the frame after the first round are completed too.
  void SetUp() override {
    MenuTest::SetUp();
    sdk = installDrivenAdSdk(eng());
    engine::Object& object = make("AdsManager");
    object.addComponent<AdsManager>().ShowTestAds = true;
    enter(object);
    answer();
    answer();
  }
  void TearDown() override {
    MenuTest::TearDown();
    // The engine is reset first, which removes the manager, and the test's handle on the SDK is
    // released last.
    eng().reset();
    sdk.reset();
  }
  // Requests stay pending until the test completes them. The frame afterwards gives the scripts a
  // chance to act on the answers before anything is checked.
  void answer() {
    sdk->completePendingRequests();
    frame();
  }
  std::shared_ptr<adsdk::AdSdk> sdk;
};

TEST_F(MenuAdsTest, HideAddssssHidesTheBottomCornerBannersOnly) {
  Menu m = buildMenu();
  enter(*m.root);
  AdsManager::instance->showAdMobRectangleBannerBottomLeft();
  AdsManager::instance->showAdMobBannerBottomRight();
  // The top left banner is the control: it has to survive the press, which shows that the button
  // hides by position and does not clear every banner.
  AdsManager::instance->showAdMobBannerTopLeft();
  answer();
  press(*m.ui, "HideAddssss");
  EXPECT_FALSE(sdk->bannerAt(adsdk::AdPosition::BottomLeft));
  EXPECT_FALSE(sdk->bannerAt(adsdk::AdPosition::BottomRight));
  EXPECT_TRUE(sdk->bannerAt(adsdk::AdPosition::TopLeft));
}

TEST_F(MenuAdsTest, ModeSelectionAdsOnlyRaisesTheAdBreakPanel) {
  Menu m = buildMenu();
  enter(*m.root);
  // The ads manager may have loaded interstitials during SetUp, so the count is compared with this
  // starting point and not with zero.
  const int interstitialLoads = sdk->loadRequests(adsdk::AdFormat::Interstitial);
  press(*m.ui, "ModeSelectionAds");
  EXPECT_TRUE(m.panel("NewLoadingPanel").activeSelf());
  frames(2);
  EXPECT_FALSE(sdk->showing()) << "the ad break is the panel's own script's";
  EXPECT_EQ(sdk->loadRequests(adsdk::AdFormat::Interstitial), interstitialLoads);
}

}  // namespace
}  // namespace stopline::test
