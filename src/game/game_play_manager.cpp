/*
 * Turns the main menu's choices, or choices derived from the stored mode, into one playable scene:
 * creation switches on the matching levels, vehicle, camera, traffic and controls, and a sequence
 * started on the first frame tunes both follow cameras a second later. During play it polls the
 * lives key, opens a win panel when a tagged object enters its trigger, and freezes vehicle bodies
 * for a pause. The vehicle picks come from GlobalScript, so they must be made before this object
 * is created.
 */
#include "game/game_play_manager.h"

#include <fmt/format.h>

#include "ads/ads_manager.h"
#include "core/global_script.h"
#include "game/scene_text.h"
#include "menu/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/vehicle/controller_mode.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline {

engine::Ref<GamePlayManager> GamePlayManager::instance;

// Throws an error naming the reference in place of dereferencing an empty one; TPSCamera reaches
// the car camera through it.
GamePlayManager& GamePlayManager::live() {
  if (!instance) throw engine::MissingReference("GamePlayManager.instance");
  return *instance;
}

namespace {

using Choices = UIManager::MenuChoices;

void on(engine::ObjectRef& o) { o->setActive(true); }
void off(engine::ObjectRef& o) { o->setActive(false); }

// The choices the main menu would have made for the stored mode: the game scene started on its
// own (a developer's `--scene`) still plays, with the mode's own vehicle kind.
Choices choicesForStoredMode(int levelType) {
  Choices c;
  const bool parking = levelType == 2 || levelType == 4;
  // Stored modes count from 1 and the enum value is one less, so mode 4 becomes 3, with a taxi,
  // traffic off and lives on. Anything outside 1 to 4 becomes 0 and, by the tests around this
  // line, a bus with traffic on and lives off.
  c.DrivingORParking = static_cast<UIManager::BusModes>(levelType >= 1 && levelType <= 4 ? levelType - 1 : 0);
  c.Vehicles = levelType == 3 || levelType == 4 ? UIManager::VehicleSelection::Taxi : UIManager::VehicleSelection::Bus;
  c.Traffic = parking ? UIManager::TrafficSelection::TrafficOff : UIManager::TrafficSelection::TrafficOn;
  c.Life = parking ? UIManager::LifeButton::LifeOn : UIManager::LifeButton::LifeOff;
  c.LosePanel1 = parking ? UIManager::LosePanelOnOff::LoseOn : UIManager::LosePanelOnOff::LoseOff;
  c.Map = parking ? UIManager::MapState::MapOff : UIManager::MapState::MapOn;
  return c;
}

// The returned reference belongs to the holder's object. A holder without the component raises an
// error that names the field.
vehicle::FollowCamera& followCameraOf(const engine::ObjectRef& holder, const char* field) {
  auto* camera = holder->getComponent<vehicle::FollowCamera>();
  if (!camera) throw engine::ScriptError(fmt::format("{} carries no follow camera", field));
  return *camera;
}

}  // namespace

void GamePlayManager::onCreate() {
  // The banner is the ad manager's business: without one the set-up goes on.
  engine().guard(this, "creation", [] {
    AdsManager::live().hideAdmobBottomLeftBanner();
  });

  // The first manager keeps `instance`; a later one requests the destruction of its own object and
  // leaves the reference alone.
  if (instance && instance.get() != this) engine().destroy(object());
  else instance = this;

  engine().setTargetFrameRate(30);

  auto& prefs = engine().prefs();
  Choices choices;
  if (UIManager::Instance.choices) {
    choices = *UIManager::Instance;
  } else {
    const int levelType = static_cast<int>(prefs.getInt("levelType"));
    choices = choicesForStoredMode(levelType);
    engine::log::errorf(
        "GamePlayManager on '{}': the game scene was started without the main menu, so there are no menu "
        "choices; it plays the stored mode (\"levelType\" {}) with its usual choices",
        object().path(), levelType);
  }

  // Shown for either map choice, the parking modes' MapOff too.
  on(MapCanvas);

  // The lives display: the mode's lose choice first, then the lives choice, which decides.
  if (choices.LosePanel1 == UIManager::LosePanelOnOff::LoseOn) on(LifeONoFF);
  else off(LifeONoFF);
  if (choices.Life == UIManager::LifeButton::LifeOn) on(LifeONoFF);
  else off(LifeONoFF);

  if (choices.Traffic == UIManager::TrafficSelection::TrafficOn) on(Traffic);
  else off(Traffic);

  // Each case sets all four parents, so one level group remains whatever the scene had switched
  // on. A new mode needs its own case and an off() in the other four.
  switch (choices.DrivingORParking) {
    case UIManager::BusModes::BusDrivingLvl:
      on(BusDrivingLvls), off(BusParkingLvls), off(CarDrivingLvls), off(CarParkingLvls);
      break;
    case UIManager::BusModes::BusParkingLvl:
      off(CarParkingLvls), off(CarDrivingLvls), off(BusDrivingLvls), on(BusParkingLvls);
      break;
    case UIManager::BusModes::CarDrivingLvls:
      off(CarParkingLvls), on(CarDrivingLvls), off(BusDrivingLvls), off(BusParkingLvls);
      break;
    case UIManager::BusModes::CarParkingLvls:
      on(CarParkingLvls), off(CarDrivingLvls), off(BusDrivingLvls), off(BusParkingLvls);
      break;
  }

  if (choices.Vehicles == UIManager::VehicleSelection::Taxi) {
    // With `nextbutton` at 1 this loop only switches cars on. With any other value it leaves just
    // the selected car on: Selected_Taxi 2 among six cars turns 2 on and 0, 1, 3, 4 and 5 off. The
    // buses and their camera are not touched in this branch.
    const std::size_t count = CarsParents->childCount();
    for (std::size_t i = 0; i < count; ++i) {
      if (prefs.getInt("nextbutton") == 1) {
        // Car-driving level 1 is played in car 4; the other cars keep the scene's state.
        if (prefs.getInt("levelType") == 3) {
          CarsParents->child(4).setActive(true);
        } else if (static_cast<long long>(i) == GlobalScript::Selected_Taxi) {
          CarsParents->child(i).setActive(true);
          engine::log::trace(textForm(CarsParents->child(i)));
        }
      } else if (static_cast<long long>(i) == GlobalScript::Selected_Taxi) {
        CarsParents->child(i).setActive(true);
        engine::log::info(textForm(CarsParents->child(i)) + "dumdumdum");
      } else {
        CarsParents->child(i).setActive(false);
      }
    }
    on(CarCam);
  } else if (choices.Vehicles == UIManager::VehicleSelection::Bus) {
    // Here `nextbutton` has no say: the bus at Selected_Bus goes on and the others off. An index
    // beyond the children leaves them all off.
    const std::size_t count = BusParents->childCount();
    for (std::size_t i = 0; i < count; ++i) {
      if (static_cast<long long>(i) == GlobalScript::Selected_Bus) {
        engine::log::trace("busdriv");
        BusParents->child(i).setActive(true);
      } else {
        BusParents->child(i).setActive(false);
      }
    }
    on(BusCam);
  }

  if (choices.SelectControll == UIManager::ControllModes::Left) {
    on(LeftControll), off(RightControll);
  } else {
    off(LeftControll), on(RightControll);
  }
}

void GamePlayManager::onFirstFrame() { startSequence("TPSCamera", TPSCamera()); }

engine::Sequence GamePlayManager::TPSCamera() {
  co_await engine::waitSeconds(1);
  auto& prefs = engine().prefs();
  // Values for the car camera, kept unless `as` is 1 and `levelType` is 3. That pair gives 4.5 and
  // 1.0, while `as` 1 with `levelType` 4 stays at 7 and 1.5. The test reads `as`, whereas the car
  // choice in onCreate reads `nextbutton`.
  float distance = 7, height = 1.5f;
  if (prefs.getInt("as") != 1) {
    engine::log::trace("ewewewewe");
  } else if (prefs.getInt("levelType") == 3) {
    distance = 4.5f, height = 1.0f;
    engine::log::trace("vrvrvrvrv");
  } else {
    engine::log::trace("hththt");
  }
  // Both cameras are set whatever the mode, so each holder needs a follow camera; an error for
  // CarCam ends the sequence before the bus values are written.
  vehicle::FollowCamera& car = followCameraOf(live().CarCam, "CarCam");
  car.distance = distance;
  car.height = height;
  car.heightOffset = 0.8f;
  vehicle::FollowCamera& bus = followCameraOf(BusCam, "BusCam");
  bus.height = 1.8f;
  bus.distance = 7.5f;
}

// The key is polled, so a change made elsewhere shows at the next call. Cases 1 to 3 set all three
// icons, which lets lives go up as well: from 1 to 3 switches Life2 and Life3 back on.
void GamePlayManager::onFrame() {
  switch (engine().prefs().getInt("lifeline")) {
    case 3: on(Life3), on(Life2), on(Life1); break;
    case 2: off(Life3), on(Life2), on(Life1); break;
    case 1: off(Life3), off(Life2), on(Life1); break;
    default: break;  // 0, or anything else: the icons stay as they are
  }
}

// Whole tags are compared, so "BusParking" does not also match "Parking". This only opens the
// panel; no progress is stored here.
void GamePlayManager::onTriggerEnter(engine::Object& other) {
  // "Parking" is the bus-driving finish, whatever its name says.
  if (other.tag() == "Parking") on(BusDrivingWinPanel);
  if (other.tag() == "BusParking") on(BusParkingWinPanel);
  if (other.tag() == "CarDriving") on(CarDrivingWinPanel);
  if (other.tag() == "CarParking") on(CarParkingWinPanel);
}

void GamePlayManager::HORNnnn() { HORNPLAY->playOneShot(HORN, 2.0f); }
void GamePlayManager::Brakee() { BrakePLAY->playOneShot(Brake, 2.0f); }

// Changes the controller mode and its mark together; SteerControlls is the mirror, so after either
// call just one of Green1 and Green2 is on.
void GamePlayManager::SideControlls() {
  vehicle::setControllerMode(vehicle::ControllerMode::TouchButtons);
  on(Green1), off(Green2);
}

void GamePlayManager::SteerControlls() {
  vehicle::setControllerMode(vehicle::ControllerMode::SteeringWheel);
  off(Green1), on(Green2);
}

void GamePlayManager::SettingPaanelOn() { on(SettingPanel); }
void GamePlayManager::SettingPaanelOff() { off(SettingPanel); }

// The scene is meant to hold at least six cars; with fewer, the ones there are freeze (a pause
// that stopped half-way would leave the player frozen with no way to resume).
void GamePlayManager::freezeVehicles(bool kinematic) {
  // A kinematic body is not moved by forces, which is what holds the vehicles still. Only the
  // selected bus is set, and it is looked up again on resume, so Selected_Bus must not change
  // during a pause or the frozen bus would stay frozen.
  if (BusParents->childCount() > 0) engine::rigidBodyOf(BusParents->child(GlobalScript::Selected_Bus)).isKinematic = kinematic;
  const int cars = static_cast<int>(CarsParents->childCount());
  if (cars < 6)
    engine::log::errorf("GamePlayManager on '{}': CarsParents has {} cars, not the six a pause freezes; it freezes those",
                        object().path(), cars);
  // Stops at six or at the last car, whichever comes first: eight cars freeze 0 to 5, four freeze
  // 0 to 3.
  for (int i = 0; i < 6 && i < cars; ++i) {
    engine::Object& car = CarsParents->child(i);
    engine::RigidBody& body = engine::rigidBodyOf(car);
    body.isKinematic = kinematic;
    engine::log::trace("CarParent" + textForm(*CarsParents));
    engine::log::trace("Trucks" + textForm(car));
    engine::log::trace(std::string("RigidBody") + (body.isKinematic ? "True" : "False"));
  }
}

// Pausing freezes the vehicles; the game's time goes on.
void GamePlayManager::PausePanelOn() {
  off(MapCanvas);
  freezeVehicles(true);
  on(NewLoadingPanel);
  startSequence("Pauseg", Pauseg());
}

engine::Sequence GamePlayManager::Pauseg() {
  // At the target of 30 frames a second this is about three frames between NewLoadingPanel and the
  // pause panel.
  co_await engine::waitSeconds(0.1);
  on(PausePanel);
}

void GamePlayManager::PausePanelOff() {
  on(MapCanvas);
  freezeVehicles(false);
  off(PausePanel);
}

// Loads the game scene afresh, so play starts over; PausePanelOff is the way to continue from
// where the pause began.
void GamePlayManager::PausePanelResumeButton() { engine().loadScene("GameScene"); }

void GamePlayManager::Home() {
  // Guarded so that a missing ad manager or a failing ad call does not keep the player from
  // leaving.
  engine().guard(this, "Home", [] {
    AdsManager::live().hideAdmobBottomLeftBanner();
  });
  off(MapCanvas);
  startSequence("HomeInterstitial", HomeInterstitial());
}

engine::Sequence GamePlayManager::HomeInterstitial() {
  on(NewLoadingPanel);
  co_await engine::waitSeconds(3.8);
  engine().loadScene("MainMenu");
}

void GamePlayManager::describe(engine::TypeBuilder<GamePlayManager>& t) {
  // The same four tags that onTriggerEnter compares; the two lists have to stay in step.
  t.reactsTo({"Parking", "BusParking", "CarDriving", "CarParking"});
  t.field("Life3", &GamePlayManager::Life3)
      .field("Life2", &GamePlayManager::Life2)
      .field("Life1", &GamePlayManager::Life1)
      .field("BusCam", &GamePlayManager::BusCam)
      .field("CarCam", &GamePlayManager::CarCam)
      .field("Green1", &GamePlayManager::Green1)
      .field("Green2", &GamePlayManager::Green2)
      .field("MapCanvas", &GamePlayManager::MapCanvas)
      .field("LosePanelOff", &GamePlayManager::LosePanelOff)
      .field("LifeONoFF", &GamePlayManager::LifeONoFF)
      .field("Traffic", &GamePlayManager::Traffic)
      .field("PausePanel", &GamePlayManager::PausePanel)
      .field("BusDrivingLvls", &GamePlayManager::BusDrivingLvls)
      .field("BusParkingLvls", &GamePlayManager::BusParkingLvls)
      .field("CarDrivingLvls", &GamePlayManager::CarDrivingLvls)
      .field("CarParkingLvls", &GamePlayManager::CarParkingLvls)
      .field("BusDrivingWinPanel", &GamePlayManager::BusDrivingWinPanel)
      .field("BusParkingWinPanel", &GamePlayManager::BusParkingWinPanel)
      .field("CarDrivingWinPanel", &GamePlayManager::CarDrivingWinPanel)
      .field("CarParkingWinPanel", &GamePlayManager::CarParkingWinPanel)
      .field("CarsParents", &GamePlayManager::CarsParents)
      .field("BusParents", &GamePlayManager::BusParents)
      .field("SettingPanel", &GamePlayManager::SettingPanel)
      .field("LeftControll", &GamePlayManager::LeftControll)
      .field("RightControll", &GamePlayManager::RightControll)
      .field("HORNPLAY", &GamePlayManager::HORNPLAY)
      .field("HORN", &GamePlayManager::HORN)
      .field("BrakePLAY", &GamePlayManager::BrakePLAY)
      .field("Brake", &GamePlayManager::Brake)
      .field("adsLoadPanel", &GamePlayManager::adsLoadPanel)
      .field("NewLoadingPanel", &GamePlayManager::NewLoadingPanel)
      .field("taxi", &GamePlayManager::taxi)
      .field("Bus", &GamePlayManager::Bus)
      .field("Trafic", &GamePlayManager::Trafic)
      .op("HORNnnn", &GamePlayManager::HORNnnn)
      .op("Brakee", &GamePlayManager::Brakee)
      .op("SideControlls", &GamePlayManager::SideControlls)
      .op("SteerControlls", &GamePlayManager::SteerControlls)
      .op("SettingPaanelOn", &GamePlayManager::SettingPaanelOn)
      .op("SettingPaanelOff", &GamePlayManager::SettingPaanelOff)
      .op("PausePanelOn", &GamePlayManager::PausePanelOn)
      .op("PausePanelOff", &GamePlayManager::PausePanelOff)
      .op("PausePanelResumeButton", &GamePlayManager::PausePanelResumeButton)
      .op("Home", &GamePlayManager::Home);
}

STOPLINE_REGISTER_SCRIPT(GamePlayManager)

}  // namespace stopline
