#pragma once
// A game scene built in code: a GamePlayManager on the object above four buses and six cars
// (each with a rigid body), the two follow cameras, the four modes' level contents with their
// handlers and levels, and every panel the controller refers to. The scene list has the main
// menu at build index 1 and the game scene at 2, so the scene loads of the game scene's
// buttons can be followed.
//
//   Game& g = game();            // the menu choices and prefs first, then
//   enterScene();                // the game scene is loaded: its set-up runs
//   frame();                     // first frames: the handler's level start
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/global_script.h"
#include "game/game_play_manager.h"
#include "game/level_handlers.h"
#include "menu/ui_manager.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/controller_mode.h"
#include "platform/vehicle/follow_camera.h"
#include "support/engine_test.h"

namespace stopline::test {

class GameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UIManager::Instance = {};
    GamePlayManager::instance = {};
    GlobalScript::reset();
    vehicle::resetControllerMode();
  }
  void TearDown() override {
    UIManager::Instance = {};
    GamePlayManager::instance = {};
    GlobalScript::reset();
    vehicle::resetControllerMode();
  }

  engine::PreferenceStore& prefs() { return eng().prefs(); }

  // The menu's choices as the mode openers leave them.
  void choose(UIManager::MenuChoices c) {
    UIManager::Instance.choices = std::make_shared<UIManager::MenuChoices>(c);
  }

  struct Game {
    engine::Object* root = nullptr;
    GamePlayManager* manager = nullptr;
    std::map<std::string, engine::Object*> objects;  // by field name
    std::vector<engine::Object*> buses, cars;
    std::map<std::string, ModeLevelHandler*> handlers;  // by class name
    std::map<std::string, std::vector<engine::Object*>> levels;
    engine::Object& at(const std::string& field) { return *objects.at(field); }
  };

  // Builds the game scene's objects (called by the scene list's entry).
  void build(engine::Engine& e, int cars = 6, int levelsPerMode = 3) {
    game_ = Game{};
    Game& g = game_;
    g.root = &e.createObject("Player");
    g.manager = &g.root->addComponent<GamePlayManager>();
    GamePlayManager& m = *g.manager;
    auto object = [&](const char* field, engine::ObjectRef& ref, bool active = false) -> engine::Object& {
      engine::Object& o = e.createObject(field);
      o.setActive(active);
      ref = o;
      g.objects[field] = &o;
      return o;
    };
    engine::Object& lives = object("LifeONoFF", m.LifeONoFF, true);
    for (auto [field, ref] : {std::pair{"Life1", &m.Life1}, {"Life2", &m.Life2}, {"Life3", &m.Life3}}) {
      engine::Object& icon = e.createObject(field, &lives);
      *ref = icon;
      g.objects[field] = &icon;
    }
    object("Green1", m.Green1, true);
    object("Green2", m.Green2);
    object("MapCanvas", m.MapCanvas);
    object("LosePanelOff", m.LosePanelOff);
    object("Traffic", m.Traffic, true);
    object("PausePanel", m.PausePanel);
    object("BusDrivingWinPanel", m.BusDrivingWinPanel);
    object("BusParkingWinPanel", m.BusParkingWinPanel);
    object("CarDrivingWinPanel", m.CarDrivingWinPanel);
    object("CarParkingWinPanel", m.CarParkingWinPanel);
    object("SettingPanel", m.SettingPanel);
    object("LeftControll", m.LeftControll, true);
    object("RightControll", m.RightControll, true);
    object("adsLoadPanel", m.adsLoadPanel);
    object("NewLoadingPanel", m.NewLoadingPanel);
    engine::Object& sounds = e.createObject("Sounds");
    m.HORNPLAY = &e.createObject("Horn", &sounds).addComponent<engine::AudioSource>();
    m.HORN = "horn";
    m.BrakePLAY = &e.createObject("Brake", &sounds).addComponent<engine::AudioSource>();
    m.Brake = "brake";
    for (auto [field, ref] : {std::pair{"BusCam", &m.BusCam}, {"CarCam", &m.CarCam}}) {
      engine::Object& cam = object(field, *ref);
      cam.addComponent<vehicle::FollowCamera>();
    }
    engine::Object& buses = e.createObject("BusParents", g.root);
    m.BusParents = buses;
    for (int i = 0; i < 4; ++i) {
      engine::Object& bus = e.createObject("Bus" + std::to_string(i), &buses);
      bus.addComponent<engine::RigidBody>();
      bus.setActive(false);
      g.buses.push_back(&bus);
    }
    engine::Object& carParents = e.createObject("CarsParents", g.root);
    m.CarsParents = carParents;
    for (int i = 0; i < cars; ++i) {
      engine::Object& car = e.createObject("Car" + std::to_string(i), &carParents);
      car.addComponent<engine::RigidBody>();
      car.setActive(false);
      g.cars.push_back(&car);
    }
    engine::Object& levels = e.createObject("Levels");
    auto mode = [&](const char* field, engine::ObjectRef& ref, auto* handler, bool carsList) {
      engine::Object& content = e.createObject(field, &levels);
      content.setActive(false);
      ref = content;
      g.objects[field] = &content;
      auto& h = content.addComponent<std::remove_pointer_t<decltype(handler)>>();
      g.handlers[h.typeName()] = &h;
      h.winPanel = *g.objects.at(std::string(field).substr(0, std::string(field).size() - 4) + "WinPanel");
      for (int i = 0; i < levelsPerMode; ++i) {
        engine::Object& level = e.createObject("Level" + std::to_string(i), &content);
        level.setActive(false);
        engine::Object& start = e.createObject("Start", &level);
        start.setPosition({10.0f * i, 0, 5.0f + i});
        start.setEulerAngles({0, 90.0f * i, 0});
        h.levels.push_back(level);
        g.levels[h.typeName()].push_back(&level);
      }
      for (engine::Object* v : carsList ? g.cars : g.buses) h.vehicles.push_back(*v);
      return &h;
    };
    mode("BusDrivingLvls", m.BusDrivingLvls, static_cast<BusDrivingLevelManager*>(nullptr), false);
    auto* bp = mode("BusParkingLvls", m.BusParkingLvls, static_cast<BusParkingLvlHandler*>(nullptr), false);
    mode("CarDrivingLvls", m.CarDrivingLvls, static_cast<CarDrivingLvlsHandler*>(nullptr), true);
    auto* cp = mode("CarParkingLvls", m.CarParkingLvls, static_cast<CarParkingLvlsHandler*>(nullptr), true);
    for (ModeLevelHandler* h : std::initializer_list<ModeLevelHandler*>{bp, cp}) {
      engine::Object& line = e.createObject("LifeLine", &h->object());
      line.setActive(false);
      h->LifeLine = line;
      h->Lifelinetext = &e.createObject("Text", &line).addComponent<engine::Text>();
    }
  }

  // The scene list: 0 a splash, 1 the main menu, 2 the game scene (built by `build`).
  void enterScene(int cars = 6, int levelsPerMode = 3) {
    eng().setSceneList({{"Splash", {}, [](engine::Engine& e) { e.createObject("Splash"); }},
                        {"MainMenu", {}, [](engine::Engine& e) { e.createObject("Menu"); }},
                        {"GameScene", {}, [this, cars, levelsPerMode](engine::Engine& e) { build(e, cars, levelsPerMode); }},
                        {"Main Menu", {}, [](engine::Engine& e) { e.createObject("Menu"); }},
                        {"GamePlay", {}, [this, cars, levelsPerMode](engine::Engine& e) { build(e, cars, levelsPerMode); }}});
    eng().setWaitForLoads(true);
    eng().loadFirstScene(2);
  }

  Game& game() { return game_; }
  bool on(const std::string& field) { return game_.at(field).activeInHierarchy(); }

  Game game_;
};

// The menu choices each mode opener leaves, as the main menu sets them.
inline UIManager::MenuChoices modeChoices(UIManager::BusModes mode, UIManager::VehicleSelection vehicle) {
  UIManager::MenuChoices c;
  c.DrivingORParking = mode;
  c.Vehicles = vehicle;
  const bool parking = mode == UIManager::BusModes::BusParkingLvl || mode == UIManager::BusModes::CarParkingLvls;
  c.Traffic = parking ? UIManager::TrafficSelection::TrafficOff : UIManager::TrafficSelection::TrafficOn;
  c.Life = parking ? UIManager::LifeButton::LifeOn : UIManager::LifeButton::LifeOff;
  c.LosePanel1 = parking ? UIManager::LosePanelOnOff::LoseOn : UIManager::LosePanelOnOff::LoseOff;
  c.Map = parking ? UIManager::MapState::MapOff : UIManager::MapState::MapOn;
  return c;
}

}  // namespace stopline::test
