#pragma once
// The mission director in the game scene built in code, with every object its route and cargo
// steps switch (all off but the driving view), a spot under the markers the tests stop at, and
// the bus door. `mode()` picks the mode played (bus driving unless a test says otherwise).
#include <string>

#include "game/game_fixture.h"
#include "missions/game_levels_manager.h"
#include "platform/engine/animation.h"

namespace stopline::test {

class DirectorTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GlobalScript::Selected_Bus = 1;
    GlobalScript::Selected_Taxi = 2;
    choose(modeChoices(mode(), mode() == UIManager::BusModes::BusDrivingLvl ? UIManager::VehicleSelection::Bus
                                                                            : UIManager::VehicleSelection::Taxi));
    eng().setSceneList({{"GameScene", {}, [this](engine::Engine& e) {
                           build(e);
                           d = &game().root->addComponent<GameLevelsManager>();
                           for (auto* b : game().buses) d->Buses.push_back(*b);
                           for (auto* c : game().cars) d->Cars.push_back(*c);
                           // Every object the routes switch, all off; the driving view on.
#define STOPLINE_MAKE(name)                         \
  {                                                 \
    engine::Object& o = e.createObject(#name);      \
    o.setActive(false);                             \
    d->name = o;                                    \
  }
                           STOPLINE_DIRECTOR_DRIVING_OBJECTS(STOPLINE_MAKE)
#undef STOPLINE_MAKE
                           d->DriveCanvas->setActive(true);
                           d->DriveCamera->setActive(true);
                           d->WinpanelBusDriving = game().at("BusDrivingWinPanel");
                           d->winpanelcardriving = game().at("CarDrivingWinPanel");
                           for (engine::ObjectRef* m : {&d->Lvl1Location1, &d->Lvl1Location2, &d->Lvl4Task3, &d->CarDrivingLvl1Task1,
                                                        &d->CarDrivingLvl1Task2, &d->CarDrivingLvl2Task2})
                             e.createObject("Spot", &**m).setPosition({12, 0, 30});
                           engine::Object& door = e.createObject("Bus3Door");
                           door.addComponent<engine::AnimationController>().setEnabled(false);
                           d->Bus3Door = door;
                         }}});
    eng().setWaitForLoads(true);
    eng().loadFirstScene(0);
    frame();
  }
  engine::Object& marker(const char* tag) {
    engine::Object& m = make(std::string("Marker ") + tag);
    m.setTag(tag);
    m.addComponent<engine::TriggerVolume>();
    enter(m);
    return m;
  }
  virtual UIManager::BusModes mode() const { return UIManager::BusModes::BusDrivingLvl; }
  bool held() { return game().buses[1]->getComponent<engine::RigidBody>()->isKinematic; }
  bool carHeld() { return game().cars[2]->getComponent<engine::RigidBody>()->isKinematic; }
  bool doorOpen() { return d->Bus3Door->getComponent<engine::AnimationController>()->enabled(); }
  GameLevelsManager* d = nullptr;
};

}  // namespace stopline::test
