#pragma once
// A main menu built in code: a UIManager with every panel, the garage and the coin texts it
// refers to, plus helpers shared by the menu's tests.
//
//   Menu& m = menu();            // built, not yet live: set scene values, then
//   enter(*m.root);              // its creation step runs here
//   frame();                     // first frame: the return step; then the refresh step
#include <map>
#include <string>
#include <vector>

#include "core/global_script.h"
#include "menu/ui_manager.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/controller_mode.h"
#include "support/engine_test.h"

namespace stopline::test {

class MenuTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UIManager::Instance = {};
    GlobalScript::reset();
    vehicle::resetControllerMode();
  }
  void TearDown() override {
    UIManager::Instance = {};
    GlobalScript::reset();
    vehicle::resetControllerMode();
  }

  engine::PreferenceStore& prefs() { return eng().prefs(); }

  struct Menu {
    engine::Object* root = nullptr;
    UIManager* ui = nullptr;
    std::map<std::string, engine::Object*> panels;  // by field name
    engine::Object* garage = nullptr;
    engine::Object* music = nullptr;  // child 6 of child 0 of the garage
    engine::Text* coins = nullptr;
    engine::Text* busCoins = nullptr;
    engine::Text* carCoins = nullptr;
    engine::Object& panel(const std::string& name) { return *panels.at(name); }
  };

  // Every panel starts inactive, as in the real scene; the garage and its dressing start active.
  Menu buildMenu(const std::string& name = "Menu") {
    Menu m;
    m.root = &make(name);
    m.ui = &m.root->addComponent<UIManager>();
    UIManager& ui = *m.ui;
    auto panel = [&](const char* field, engine::ObjectRef& ref) {
      engine::Object& p = make(field, *m.root);
      p.setActive(false);
      ref = p;
      m.panels[field] = &p;
    };
    panel("MainMenu", ui.MainMenu);
    panel("SelectCar", ui.SelectCar);
    panel("BusSelection", ui.BusSelection);
    panel("CarSelection", ui.CarSelection);
    panel("CarSelectionZia", ui.CarSelectionZia);
    panel("BusHolder", ui.BusHolder);
    panel("CarHolder", ui.CarHolder);
    panel("ColorPickerImage", ui.ColorPickerImage);
    panel("BusModesSelection", ui.BusModesSelection);
    panel("CarModesPanel", ui.CarModesPanel);
    panel("BusDrivingLevels", ui.BusDrivingLevels);
    panel("BusParkingLevels", ui.BusParkingLevels);
    panel("CarDrivingLevels", ui.CarDrivingLevels);
    panel("CarParkingLevels", ui.CarParkingLevels);
    panel("SettingPnl", ui.SettingPnl);
    panel("Green1", ui.Green1);
    panel("Green2", ui.Green2);
    panel("LeftSteerImage", ui.LeftSteerImage);
    panel("RighttSteerImage", ui.RighttSteerImage);
    panel("QuitPanel", ui.QuitPanel);
    panel("NewLoadingPanel", ui.NewLoadingPanel);
    panel("adsLoadPanel", ui.adsLoadPanel);

    m.garage = &make("Garage", *m.root);
    ui.Garage = *m.garage;
    engine::Object& mainDressing = make("MainDressing", *m.garage);
    engine::Object& showroomDressing = make("ShowroomDressing", *m.garage);
    showroomDressing.setActive(false);
    for (int i = 0; i < 6; ++i) make("Prop" + std::to_string(i), mainDressing);
    m.music = &make("Music", mainDressing);
    m.music->setActive(false);

    auto text = [&](const char* n) { return &make(n, *m.root).addComponent<engine::Text>(); };
    m.coins = text("Coins");
    m.busCoins = text("BusSelectionCoins");
    m.carCoins = text("CarSelectionCoins");
    ui.Coins = m.coins;
    ui.BusSelectionCoins = m.busCoins;
    ui.CarSelectionCoins = m.carCoins;
    return m;
  }

  // Calls a registered operation by name, the way a button's binding does.
  void press(engine::Component& target, const std::string& op, engine::Value arg = {}) {
    const engine::TypeInfo* type = target.type();
    ASSERT_NE(type, nullptr);
    const engine::OpInfo* info = type->op(op);
    ASSERT_NE(info, nullptr) << target.typeName() << " has no " << op;
    eng().guard(&target, op, [&] { info->call(target, arg); });
  }

  // The names of the panels of `m` that are active in the hierarchy.
  static std::vector<std::string> shown(const Menu& m) {
    std::vector<std::string> out;
    for (auto& [name, p] : m.panels)
      if (p->activeInHierarchy()) out.push_back(name);
    return out;
  }
};

}  // namespace stopline::test
