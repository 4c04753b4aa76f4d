/*
 * Runs a level's events in the game scene: a marker entered is matched by tag to a step, which
 * either handles parking directly or plays a table row that places and holds the vehicle and runs
 * a list of actions. An action can start a timed closing sequence, which runs further actions, or
 * a sequence that ends the level with a win panel, unlock progress and coins. The steps act on the
 * vehicle that GlobalScript's selection picks at that moment. Level objects are bound to fields by
 * name, and this has to happen before a step uses them. Lives, progress and coins are kept in the
 * preferences, so they outlast the scene.
 */
#include "missions/game_levels_manager.h"

#include <fmt/format.h>

#include "core/coins.h"
#include "core/global_script.h"
#include "game/game_play_manager.h"
#include "game/level_handlers.h"
#include "game/parking_levels_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/vehicle/follow_camera.h"

namespace stopline {

// Each director overwrites this when it is created, so it refers to the one created last.
engine::Ref<GameLevelsManager> GameLevelsManager::Instance;

// The tag dispatch, tested in this order; an object has one tag, so one row runs at most.
const GameLevelsManager::Row GameLevelsManager::kDispatch[] = {
    {"water", &GameLevelsManager::water},
    {"ParkingAreaOn", &GameLevelsManager::parkingAreaOn},
    {"carparkinglevelend", &GameLevelsManager::carParkingLevelEnd},
    {"ParkingCollision", &GameLevelsManager::parkingCollision},
    {"obstacletrigger", &GameLevelsManager::obstacleTrigger},
    {"busparkinglevelend", &GameLevelsManager::busParkingLevelEnd},
    {"busparkingareaon", &GameLevelsManager::busParkingAreaOn},
    {"busdlvl2", &GameLevelsManager::stop},
    {"busdlvl2task2", &GameLevelsManager::stop},
    {"busdlevel1task1", &GameLevelsManager::stop},
    {"busdlevel1task2", &GameLevelsManager::stop},
    {"busdlevel3task1", &GameLevelsManager::stop},
    {"busdlevel3task2", &GameLevelsManager::stop},
    {"busdlevel4task1", &GameLevelsManager::stop},
    {"busdlevel4task2", &GameLevelsManager::stop},
    {"busdlevel5task1", &GameLevelsManager::stop},
    {"busdlevel5task2", &GameLevelsManager::stop},
    {"cardlevel1task1", &GameLevelsManager::stop},
    {"cardlevel1task2", &GameLevelsManager::stop},
    {"cardlevel2task1", &GameLevelsManager::stop},
    {"cardlevel2task2", &GameLevelsManager::stop},
    {"cardlevel3task1", &GameLevelsManager::stop},
    {"cardlevel3task2", &GameLevelsManager::stop},
    {"cardlevel4task1", &GameLevelsManager::stop},
    {"cardlevel4task2", &GameLevelsManager::stop},
    {"cardlevel5task1", &GameLevelsManager::stop},
    {"cardlevel5task2", &GameLevelsManager::stop},
    {"ObjectivePanel", &GameLevelsManager::route},
    {"Task1", &GameLevelsManager::route},
    {"Task2", &GameLevelsManager::route},
    {"Task3", &GameLevelsManager::route},
    {"Task3CarDrivng", &GameLevelsManager::route},
    {"LastLevel", &GameLevelsManager::route},
    {"LevelEnd", &GameLevelsManager::route},
};

namespace {

// The field must already be bound to an object, by the scene or by bindLevelObjects.
void on(engine::ObjectRef& o) { o->setActive(true); }
void off(engine::ObjectRef& o) { o->setActive(false); }


// What differs between the modes' level-complete rewards.
struct Reward {
  // A pointer to member, not an object: the shared static table names the field, and the panel is
  // looked up in the director when the reward is given.
  engine::ObjectRef GameLevelsManager::*winPanel;
  // Compared with the number under unlockKey to tell the newest level from a replayed one.
  const char* currentLevelKey;
  const char* unlockKey;
  // The level being played, read from the mode's level handler; false when there is none.
  bool (*level)(engine::Engine& engine, std::int32_t& out);
};

// Instantiated once per handler type, so the table can hold plain function pointers. `out` is left
// untouched when the scene has no such handler.
template <typename Handler>
bool levelOf(engine::Engine& engine, std::int32_t& out) {
  Handler* handler = engine.findFirst<Handler>();
  if (!handler) return false;
  out = handler->levelIndex;
  return true;
}

// The mode's numeric value is the row index, so the rows must stay in the order in which
// RewardMode declares its enumerators.
const Reward& rewardOf(GameLevelsManager::RewardMode mode) {
  static const Reward kRewards[] = {
      {&GameLevelsManager::winpanelcarparking, "nextbuttonparking", "UnlockLevel4", &levelOf<CarParkingLvlsHandler>},
      {&GameLevelsManager::winpanelBusParking, "busparkingnextbutton", "UnlockLevel2", &levelOf<BusParkingLvlHandler>},
      {&GameLevelsManager::WinpanelBusDriving, "busnextbutton", "UnlockLevel1", &levelOf<BusDrivingLevelManager>},
      {&GameLevelsManager::winpanelcardriving, "nextbutton", "UnlockLevel3", &levelOf<CarDrivingLvlsHandler>},
  };
  return kRewards[static_cast<int>(mode)];
}

// Used only for the error text when a level cannot be read.
const char* handlerName(GameLevelsManager::RewardMode mode) {
  switch (mode) {
    case GameLevelsManager::RewardMode::CarParking: return "CarParkingLvlsHandler";
    case GameLevelsManager::RewardMode::BusParking: return "BusParkingLvlHandler";
    case GameLevelsManager::RewardMode::BusDriving: return "BusDrivingLevelManager";
    case GameLevelsManager::RewardMode::CarDriving: return "CarDrivingLvlsHandler";
  }
  return "";
}

}  // namespace

// The index is read on each call, so a changed selection takes effect at once. It must lie within
// Buses, which therefore has to follow the same order as the showroom's catalogue, whose browsed
// index is stored here.
engine::Object& GameLevelsManager::selectedBus() const { return *Buses[GlobalScript::Selected_Bus]; }
engine::Object& GameLevelsManager::selectedCar() const { return *Cars[GlobalScript::Selected_Taxi]; }

void GameLevelsManager::onCreate() {
  Instance = this;
  // With replace off, fields already filled keep their objects, and only the empty ones are looked
  // up by name.
  if (levelObjects) bindLevelObjects(*levelObjects, false);
}

// Walks everything below `root` and puts each object whose name equals a registered field name
// into that field. When two objects share a name, say ObjectivePanel1, the first in walk order
// wins with `replace` off, because the field is then already filled; with `replace` on, the last
// one wins.
void GameLevelsManager::bindLevelObjects(engine::Object& root, bool replace) {
  // The fields come from describe(), so a member not registered there cannot be bound by name.
  const engine::TypeInfo* type = engine::TypeRegistry::instance().find(typeid(GameLevelsManager));
  std::vector<engine::Object*> stack{&root};
  while (!stack.empty()) {
    engine::Object& o = *stack.back();
    stack.pop_back();
    // Children in order: pushed last to first, so the first child is served first.
    for (std::size_t i = o.childCount(); i-- > 0;) stack.push_back(&o.child(static_cast<long long>(i)));
    // The root is only the container; its own name is not matched.
    if (&o == &root) continue;
    const engine::FieldInfo* field = type->field(o.name());
    // Objects with other names are ordinary scenery. `levelObjects` is excluded so that a child of
    // that name cannot replace the reference to the root.
    if (!field || field->kind != engine::FieldKind::ObjectRef || field->name == "levelObjects") continue;
    if (!replace) {
      const engine::Value now = field->get(*this);
      const auto* set = std::get_if<engine::ObjectRef>(&now.v);
      if (set && *set) continue;
    }
    field->set(*this, engine::Value{o.ref()});
  }
}

// A group that becomes active takes over the director's fields, replacing objects bound earlier
// under the same names. Without a director nothing is bound.
void LevelObjects::onActivate() {
  if (GameLevelsManager* director = engine().findFirst<GameLevelsManager>(false)) director->bindLevelObjects(object(), true);
}

void GameLevelsManager::onFirstFrame() {
  // The count is stored in the preferences, so without this a new attempt would start with the
  // lives left from the last one.
  engine().prefs().setInt("lifeline", 3);
  // Without the menu's choices (the scene started on its own) the vehicles stay as they are.
  if (UIManager::Instance.choices && UIManager::Instance->Vehicles == UIManager::VehicleSelection::Bus)
    engine::rigidBodyOf(selectedBus()).isKinematic = false;
  startSequence("TPSCamera", TPSCamera());
}

engine::Sequence GameLevelsManager::TPSCamera() {
  // This value only picks the trace text; the camera gets the same settings either way.
  const long long as = engine().prefs().getInt("as");
  co_await engine::waitSeconds(1);
  engine::log::trace(as == 1 ? "asss" : "mmalaal");
  // Looked up after the wait, so the settings below go to the camera in place one second into the
  // scene and override its earlier values.
  auto* camera = GamePlayManager::live().CarCam->getComponent<vehicle::FollowCamera>();
  if (!camera) throw engine::ScriptError("GamePlayManager.CarCam carries no follow camera");
  camera->distance = 7;
  camera->height = 1.5f;
  camera->heightOffset = 0.8f;
  engine::log::tracef("{}", camera->distance);
  engine::log::tracef("{}", camera->height);
  engine::log::tracef("{}", camera->heightOffset);
}

// The tag is read afresh for each row although a step may change it. parkingCollision leaves
// "Untagged", which no row carries, so still only one step runs.
void GameLevelsManager::onTriggerEnter(engine::Object& marker) {
  for (const Row& row : kDispatch)
    if (marker.tag() == row.tag) (this->*row.step)(marker);
}

// ---- parking ----

void GameLevelsManager::water(engine::Object&) {
  on(GamePlayManager::live().NewLoadingPanel);
  startSequence("FailFail", FailFail());
}

void GameLevelsManager::parkingAreaOn(engine::Object& marker) {
  on(ParkingObjectivePanel);
  // The car stays held until OkayButton releases it; the marker goes off so that driving on does
  // not open the panel again.
  engine::rigidBodyOf(selectedCar()).isKinematic = true;
  marker.setActive(false);
}

// The end fires once: its volume is switched off, the marker stays.
void GameLevelsManager::carParkingLevelEnd(engine::Object& marker) {
  if (auto* volume = marker.getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
  startSequence("TruckParkingComplete", TruckParkingComplete());
}

// Each obstacle costs one life, once: it turns red and loses its tag.
void GameLevelsManager::parkingCollision(engine::Object& marker) {
  tintRed(marker);
  marker.setTag("Untagged");
  auto& prefs = engine().prefs();
  engine::log::infof("{}", prefs.getInt("lifeline"));
  prefs.setInt("lifeline", prefs.getInt("lifeline") - 1);
  engine::log::infof("{}", prefs.getInt("lifeline"));
  // Starting from 3 lives, the hits leave 2, 1 and 0, so the third obstacle starts the loss.
  if (prefs.getInt("lifeline") < 1) startSequence("ParkingLose", ParkingLose());
}

void GameLevelsManager::obstacleTrigger(engine::Object&) {
  // Swaps each idle obstacle for its moving counterpart. The marker stays active, and entering it
  // again just sets the same states.
  on(obstacle1move), off(obstacle1idle);
  on(obstacle2move), off(obstacle2idle);
  on(obstacle3move), off(obstacle3idle);
}

// The volume goes off before the sequence starts, so crossing the end again cannot give the reward
// twice.
void GameLevelsManager::busParkingLevelEnd(engine::Object& marker) {
  if (auto* volume = marker.getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
  startSequence("BusParkingComplete", BusParkingComplete());
}

void GameLevelsManager::busParkingAreaOn(engine::Object& marker) {
  on(BusParkingObjectivePanel);
  // Held until OkayButtonBus releases it.
  engine::rigidBodyOf(selectedBus()).isKinematic = true;
  marker.setActive(false);
}

engine::Sequence GameLevelsManager::ParkingLose() {
  on(GamePlayManager::live().NewLoadingPanel);
  co_await engine::waitSeconds(3.5);
  // Despite its name, this panel is switched on here to show the loss. It belongs to the
  // game-scene controller, whereas FailFail shows the director's own LosePanel.
  on(GamePlayManager::live().LosePanelOff);
}

// The caller has already switched the loading panel on; this sequence only waits and shows the
// result.
engine::Sequence GameLevelsManager::FailFail() {
  co_await engine::waitSeconds(3.5);
  on(LosePanel);
}

engine::Sequence GameLevelsManager::TruckParkingComplete() {
  on(GamePlayManager::live().NewLoadingPanel);
  co_await engine::waitSeconds(0.01);
  levelCompleteReward(RewardMode::CarParking);
}

// This one finds the game-scene controller by its type; it is the same object.
engine::Sequence GameLevelsManager::BusParkingComplete() {
  GamePlayManager* found = engine().findFirst<GamePlayManager>();
  if (!found) throw engine::MissingReference("the game-scene controller (GamePlayManager)");
  on(found->NewLoadingPanel);
  co_await engine::waitSeconds(0.01);
  levelCompleteReward(RewardMode::BusParking);
}

// Shows the win panel, advances the unlock when the newest level was finished, and pays the coins.
// With both keys at 3 and the handler reporting level 3, both become 4. With the current key at 1
// and the unlock key at 4, it is a replay and both keep their values.
void GameLevelsManager::levelCompleteReward(RewardMode mode) {
  const Reward& r = rewardOf(mode);
  on(this->*r.winPanel);
  auto& prefs = engine().prefs();
  const long long current = prefs.getInt(r.currentLevelKey);
  const long long unlocked = prefs.getInt(r.unlockKey);
  if (current == unlocked) {
    std::int32_t level = 0;
    // When this fails, the win panel is already on, but neither progress nor coins have been
    // written.
    if (!r.level(engine(), level))
      throw engine::ScriptError(
          fmt::format("there is no {} in the scene to read the level from; no level is unlocked", handlerName(mode)));
    // Both keys move together, so they are equal again and finishing the next level also counts as
    // new progress.
    prefs.setInt(r.unlockKey, level + 1);
    prefs.setInt(r.currentLevelKey, level + 1);
  } else {
    prefs.setInt(r.unlockKey, unlocked);
  }
  // Paid in both branches, so a replay earns the same 200 coins.
  addCoins(prefs, 200);
}

// ---- the stops of the routes and the runs ----

void GameLevelsManager::stop(engine::Object& marker) {
  // Returns at the first match, so a marker changed by the row's actions is not compared again. A
  // tag without a row does nothing.
  for (const StopRow& row : stopRows())
    if (marker.tag() == row.tag) return play(row, marker);
}

void GameLevelsManager::route(engine::Object& marker) {
  for (const StopRow& row : routeRows())
    if (marker.tag() == row.tag) return play(row, marker);
}

void GameLevelsManager::play(const StopRow& row, engine::Object& marker) {
  // A row without a stop leaves the vehicle where it is and only runs its actions. The spot is a
  // field of the director, which need not be the marker that was entered.
  if (row.stopAt) {
    engine::Object& spot = *(this->*row.stopAt);
    if (row.vehicle == Vehicle::Bus)
      stopBusAt(spot);
    else
      stopCarAt(spot);
  }
  // Actions run after the stop, so a Release or DoorOff in the row overrides the hold and the door
  // animation that the stop has just set.
  runActions(row.actions, row.vehicle, &marker);
}

// Runs the actions in table order. `marker` is null when a closing sequence calls this, which
// rules out the two kinds that switch the marker off. The check is made per action, so earlier
// actions of the row have already taken effect when it throws.
void GameLevelsManager::runActions(const std::vector<Action>& actions, Vehicle vehicle, engine::Object* marker) {
  for (const Action& a : actions) {
    if (!marker && (a.kind == Action::Kind::MarkerOff || a.kind == Action::Kind::VolumeOff))
      throw engine::ScriptError("a closing sequence has no marker to switch off");
    switch (a.kind) {
      case Action::Kind::On: (this->*a.field)->setActive(true); break;
      case Action::Kind::Off: (this->*a.field)->setActive(false); break;
      case Action::Kind::MarkerOff: marker->setActive(false); break;
      // The list goes on without waiting for the started sequence to finish its delay.
      case Action::Kind::Start: startClosing(a.sequence); break;
      case Action::Kind::Hold:
      case Action::Kind::Release:
        // Hold sets the flag and Release clears it, on the selected vehicle of the row's kind.
        engine::rigidBodyOf(vehicle == Vehicle::Bus ? selectedBus() : selectedCar()).isKinematic = a.kind == Action::Kind::Hold;
        break;
      case Action::Kind::VolumeOff:
        // Stops further triggering while the marker object stays in the scene, unlike MarkerOff. A
        // marker without a volume is passed over.
        if (auto* volume = marker->getComponent<engine::TriggerVolume>()) volume->setEnabled(false);
        break;
      case Action::Kind::DoorOff: {
        auto* door = Bus3Door->getComponent<engine::AnimationController>();
        if (!door) throw engine::ScriptError("Bus3Door carries no animation controller");
        door->setEnabled(false);
        break;
      }
    }
  }
}

// The table is searched first, so a closing row that used one of the fixed names below would be
// started instead of that sequence. An unknown name throws, which exposes a misspelt table entry.
void GameLevelsManager::startClosing(std::string_view name) {
  for (const ClosingRow& row : closingRows())
    if (row.name == name) return startSequence(row.name, closing(row));
  // The sequences that end a level.
  if (name == "Level2") return startSequence("Level2", Level2());
  // Goes through the once-only guard instead of starting the sequence directly.
  if (name == "WinPanelCargoDriving") return startCargoReward();
  if (name == "TruckDrivingComplete") return startSequence("TruckDrivingComplete", TruckDrivingComplete());
  throw engine::ScriptError(fmt::format("no sequence '{}'", name));
}

// `row` is held by reference across the wait, so it must belong to a table that outlives the
// sequence.
engine::Sequence GameLevelsManager::closing(const ClosingRow& row) {
  if (row.clock == Clock::Real)
    co_await engine::waitRealSeconds(row.seconds);
  else
    co_await engine::waitSeconds(row.seconds);
  runActions(row.actions, row.vehicle, nullptr);
}

// ---- bus routes ----

engine::Sequence GameLevelsManager::Level2() {
  GamePlayManager* found = engine().findFirst<GamePlayManager>();
  if (!found) throw engine::MissingReference("the game-scene controller (GamePlayManager)");
  on(found->NewLoadingPanel);
  co_await engine::waitSeconds(0.1);
  // Not tied to level 2: the level comes from the bus driving handler, so any bus route can end
  // here.
  levelCompleteReward(RewardMode::BusDriving);
}

// ---- cargo runs ----

void GameLevelsManager::startCargoReward() {
  // The flag is set before the sequence starts, so a second request is ignored even during the 0.1
  // s wait and the reward is given once.
  if (cargoRewardStarted_) return;
  cargoRewardStarted_ = true;
  startSequence("WinPanelCargoDriving", WinPanelCargoDriving());
}

engine::Sequence GameLevelsManager::WinPanelCargoDriving() {
  on(GamePlayManager::live().NewLoadingPanel);
  co_await engine::waitSeconds(0.1);
  levelCompleteReward(RewardMode::CarDriving);
}

// A level that ends here shows the win panel only: no progress, no coins, no ad break.
engine::Sequence GameLevelsManager::TruckDrivingComplete() {
  co_await engine::waitSeconds(0.5);
  on(winpanelcardriving);
}

// ---- buttons ----

void GameLevelsManager::CloseObjectivePanel() {
  // Hides the panels only; a vehicle held by a stop stays held until something releases it.
  off(ObjectivePanel1), off(ObjectivePanel2), off(ObjectivePanel3);
}


// Both confirm buttons release both vehicle kinds, whichever mode is played.
void GameLevelsManager::OkayButton() {
  // Ends the hold set by parkingAreaOn. Both selections must be valid indexes here, even though
  // only one vehicle is being driven.
  engine::rigidBodyOf(selectedBus()).isKinematic = false;
  engine::rigidBodyOf(selectedCar()).isKinematic = false;
  // The parking area appears only now, once the objective has been confirmed.
  on(Parkingarea);
  off(ParkingObjectivePanel);
}

void GameLevelsManager::OkayButtonBus() {
  engine::rigidBodyOf(selectedBus()).isKinematic = false;
  engine::rigidBodyOf(selectedCar()).isKinematic = false;
  on(BusParkingarea);
  off(BusParkingObjectivePanel);
}

void GameLevelsManager::ParkingReplayButton() {
  engine().loadScene("GameScene");
  // The same count that onFirstFrame sets.
  engine().prefs().setInt("lifeline", 3);
}

void GameLevelsManager::HomeButton() { engine().loadScene("MainMenu"); }

// Moves the selected bus to PlayerPos, taking both place and heading. stopBusAt sets PlayerPos
// first; when called as a button operation, this uses whatever it last held.
void GameLevelsManager::Active_Player() {
  engine::Object& bus = selectedBus();
  bus.setPosition(PlayerPos->position());
  bus.setRotation(PlayerPos->rotation());
}

void GameLevelsManager::Active_Car() {
  engine::Object& car = selectedCar();
  car.setPosition(PlayerPos->position());
  car.setRotation(PlayerPos->rotation());
}

void GameLevelsManager::stopBusAt(engine::Object& marker) {
  // The marker's first child gives the exact spot and heading, so a stop needs at least one child.
  // This must be set before Active_Player, which reads it.
  PlayerPos = marker.child(0).ref();
  Active_Player();
  // Held after the move, so physics does not push the bus off the spot.
  engine::rigidBodyOf(selectedBus()).isKinematic = true;
  auto* door = Bus3Door->getComponent<engine::AnimationController>();
  // By this point the bus has already been placed and held.
  if (!door) throw engine::ScriptError("Bus3Door carries no animation controller");
  door->setEnabled(true);
}

// The car counterpart of stopBusAt, with no door to animate.
void GameLevelsManager::stopCarAt(engine::Object& marker) {
  PlayerPos = marker.child(0).ref();
  Active_Car();
  engine::rigidBodyOf(selectedCar()).isKinematic = true;
}

void GameLevelsManager::describe(engine::TypeBuilder<GameLevelsManager>& t) {
  using G = GameLevelsManager;
  // The tags are taken from the dispatch table, so a new row there is registered here without
  // further change.
  for (const Row& row : kDispatch) t.reactsTo(row.tag);
  t.field("Buses", &G::Buses).field("Cars", &G::Cars).field("PlayerPos", &G::PlayerPos).field("Bus3Door", &G::Bus3Door);
  t.field("levelObjects", &G::levelObjects);
// Registers each listed member under its own spelling. bindLevelObjects matches scene objects
// against these names, so renaming a member also requires renaming its object in the scene.
#define STOPLINE_FIELD(name) t.field(#name, &G::name);
  STOPLINE_DIRECTOR_PARKING_OBJECTS(STOPLINE_FIELD)
  STOPLINE_DIRECTOR_DRIVING_OBJECTS(STOPLINE_FIELD)
#undef STOPLINE_FIELD
  t.op("OkayButton", &G::OkayButton)
      .op("OkayButtonBus", &G::OkayButtonBus)
      .op("ParkingReplayButton", &G::ParkingReplayButton)
      .op("HomeButton", &G::HomeButton)
      .op("CloseObjectivePanel", &G::CloseObjectivePanel)
      .op("Active_Player", &G::Active_Player)
      .op("Active_Car", &G::Active_Car);
}

// Registration also provides the type information that bindLevelObjects looks up.
STOPLINE_REGISTER_SCRIPT(GameLevelsManager)
STOPLINE_REGISTER_SCRIPT(LevelObjects)

}  // namespace stopline
