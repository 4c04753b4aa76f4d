// The stops of the five bus routes and the five cargo runs, and the sequences that close them,
// as rows: one function (GameLevelsManager::stop) plays a stop row, one (closing) a closing
// row. Each row lists its actions in the order they run; "A, B" after one verb means A first.
#include <stdexcept>

#include "missions/game_levels_manager.h"

namespace stopline {

namespace {

using G = GameLevelsManager;
using A = G::Action;
using K = G::Action::Kind;

// An action names its object by pointer to member, so the rows need no manager instance and can be
// built once. The third slot, the sequence name, stays empty for a switch.
A on(G::Field f) { return {K::On, f, {}}; }
A off(G::Field f) { return {K::Off, f, {}}; }
// No field is given: the object meant is the marker of the contact, which a row does not name as a
// member.
A markerOff() { return {K::MarkerOff, nullptr, {}}; }
// Keeps only a view of the name, so the text has to outlive the static tables; the string literals
// used here do. "Level2", "TruckDrivingComplete" and "WinPanelCargoDriving" have no row in
// closingRows(); the other names started here do.
A start(std::string_view sequence) { return {K::Start, nullptr, sequence}; }
// Used by the level 2 delivery, CarDelayTask2 and LoaderTask2Off. One level 2 delivery therefore
// starts the reward three times, at once and twice after a delay of 5.31, and relies on the reward
// being paid a single time.
A startReward() { return {K::Start, nullptr, "WinPanelCargoDriving"}; }
A hold() { return {K::Hold, nullptr, {}}; }
// Stands only in the closing rows BusDLevel1, BusDLevel1Task2 and CarDelayTask1, so the vehicle is
// freed after that row's delay: 4 for the bus, 5.4 for a cargo pick-up.
A release() { return {K::Release, nullptr, {}}; }
// Used by BusDoor alone, whose delay of 5.25 is longer than the 4 of the two other bus rows: the
// door goes off 1.25 after the bus has been released.
A doorOff() { return {K::DoorOff, nullptr, {}}; }
A volumeOff() { return {K::VolumeOff, nullptr, {}}; }

}  // namespace

// One row per stop: its key, the vehicle it is for, the member that holds the stop's marker, and
// the actions. The table is a function-local static, built on the first call and returned by
// reference, so later calls cost no copy and see the same rows.
const std::vector<G::StopRow>& G::stopRows() {
  using V = Vehicle;
  // Taking busdlvl2: idleCharLevl1Bus gives way to MoveCharLevl1Bus, the driving canvas and camera
  // give way to Cambuslevel2Task1, and two sequences start. After 4, BusDLevel1 brings the canvas
  // and camera back and switches Cambuslevel2Task1 off. A start can stand before other switches,
  // as in busdlvl2task2, because the sequence's own actions come after its delay. A closing row
  // switches off only what it names, so a new stop's camera and figures have to be entered there
  // too.
  static const std::vector<StopRow> rows = {
      // ---- bus routes: a pick-up or drop-off; the stop camera takes the view ----
      {"busdlvl2", V::Bus, &G::Lvl2Location1,
       {off(&G::idleCharLevl1Bus), on(&G::MoveCharLevl1Bus), on(&G::Drop2Level2Bus), off(&G::DriveCanvas),
        off(&G::DriveCamera), on(&G::Cambuslevel2Task1), markerOff(), start("BusDLevel1"), start("BusDoor")}},
      {"busdlvl2task2", V::Bus, &G::Lvl2Location2,
       {on(&G::MoveChharLevl1BusTask2), on(&G::Drop3Level2Bus), markerOff(), start("BusDLevel1Task2"),
        off(&G::DriveCamera), off(&G::DriveCanvas), on(&G::CamBuslevel2task2), start("BusDoor")}},
      {"busdlevel1task1", V::Bus, &G::Lvl1Location1,
       {off(&G::idlecharclevl2bus), on(&G::pickLevel2Bus), on(&G::Drop2Level1Buys), markerOff(), on(&G::CameraBusLevel1),
        off(&G::DriveCamera), off(&G::DriveCanvas), start("BusDLevel1"), start("BusDoor")}},
      {"busdlevel1task2", V::Bus, &G::Lvl1Location2,
       {on(&G::droplevel1bus), on(&G::Drop3Level1Bus), markerOff(), off(&G::DriveCanvas), off(&G::DriveCamera),
        on(&G::CamBuslevel1task2), start("BusDLevel1Task2"), start("BusDoor")}},
      {"busdlevel3task1", V::Bus, &G::Lvl3Location1,
       {off(&G::Lvl3Location1), on(&G::Lvl3Location2), off(&G::idleLevel3bus), on(&G::pickLevel3Bus), on(&G::pick2level3Bus),
        markerOff(), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::Cambuslevel3Task1), start("BusDLevel1"),
        start("BusDoor")}},
      // The marker itself stays; the route's markers are switched instead.
      {"busdlevel3task2", V::Bus, &G::Lvl3Location2,
       {off(&G::Lvl3Location1), off(&G::Lvl3Location2), on(&G::Lvl3Location3), on(&G::dropLevel3bus), off(&G::DriveCanvas),
        off(&G::DriveCamera), on(&G::CamBuslevel3task2), start("BusDLevel1Task2"), start("BusDoor")}},
      {"busdlevel4task1", V::Bus, &G::Lvl4Task1,
       {off(&G::Lvl4Task1), on(&G::Lvl4Task3), off(&G::idelLevel4Bus), on(&G::picklevel4Bus), on(&G::drop2level4Bus),
        markerOff(), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::Cambuslevel4Task1), start("BusDLevel1"),
        start("BusDoor")}},
      // Level 4's second stop is closed by the pick-up sequence.
      {"busdlevel4task2", V::Bus, &G::Lvl4Task3,
       {off(&G::Lvl4Task1), off(&G::Lvl4Task3), on(&G::Lvl4Task4), off(&G::idelLevel4Bus), on(&G::picklevel4Bus),
        on(&G::DropLevel4Bus), markerOff(), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::Cambuslevel4task2),
        start("BusDLevel1"), start("BusDoor")}},
      {"busdlevel5task1", V::Bus, &G::Lvl5Task1,
       {off(&G::idelLevel5Bus), on(&G::picklevel5Bus), markerOff(), off(&G::DriveCanvas), off(&G::DriveCamera),
        on(&G::Cambuslevel5Task1), start("BusDLevel1"), start("BusDoor")}},
      {"busdlevel5task2", V::Bus, &G::Lvl5Task2,
       {on(&G::DropLevel5Bus), on(&G::Drop2Level5Bus), markerOff(), off(&G::DriveCanvas), off(&G::DriveCamera),
        on(&G::Cambuslevel5task2), start("BusDLevel1Task2"), start("BusDoor")}},

      // ---- cargo runs: a pick-up loads the car, a delivery unloads it ----
      {"cardlevel1task1", V::Car, &G::CarDrivingLvl1Task1,
       {on(&G::idleLoaderlvl1), off(&G::CarDrivingLvl1Task1), on(&G::CarDrivingLvl1Task2), markerOff(), on(&G::Cargolugage),
        off(&G::DriveCamera), off(&G::DriveCanvas), on(&G::CargoCamlvl1task1), start("CarDelayTask1"), start("lugageonoff"),
        start("LoaderTask1Off"), start("CargoCutCamoff")}},
      {"cardlevel1task2", V::Car, &G::CarDrivingLvl1Task2,
       {markerOff(), off(&G::Cargolugage), on(&G::lifter2lugage), off(&G::DriveCanvas), off(&G::DriveCamera),
        on(&G::CargoCamlvl1task2), on(&G::Loaderlvl1task2), start("CarDelayTask2")}},
      {"cardlevel2task1", V::Car, &G::CarDrivingLvl2Task1,
       {off(&G::CarDrivingLvl2Task1), on(&G::CarDrivingLvl2Task2), markerOff(), off(&G::DecoLugage), on(&G::Lifter1),
        on(&G::CargoLugagelvl2), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::CargoCamlvl2task1),
        start("CarDelayTask1"), start("LoaderTask1Off")}},
      // Level 2's delivery also starts the reward at once; its later starts pay nothing more.
      {"cardlevel2task2", V::Car, &G::CarDrivingLvl2Task2,
       {off(&G::CargoLugagelvl2), off(&G::CarDrivingLvl2Task1), off(&G::CarDrivingLvl2Task2), markerOff(), on(&G::Lifter2),
        off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::CargoCamlvl2task2), start("AnimationCargotask2"),
        start("CarDelayTask2"), start("LoaderTask2Off"), startReward()}},
      {"cardlevel3task1", V::Car, &G::CarDrivingLvl3Task1,
       {off(&G::CarDrivingLvl3Task1), on(&G::CarDrivingLvl3Task2), markerOff(), off(&G::DecoLugagelevel3),
        on(&G::Cargolugagelvl3), on(&G::Lifter1level3), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::CargoCamlvl3task1),
        start("CarDelayTask1"), start("LoaderTask1Off")}},
      {"cardlevel3task2", V::Car, &G::CarDrivingLvl3Task2,
       {off(&G::CarDrivingLvl3Task1), off(&G::CarDrivingLvl3Task2), markerOff(), on(&G::CargoCamlvl3task2),
        off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::Lifter2level3), start("AnimationCargotask2"),
        start("CarDelayTask2")}},
      {"cardlevel4task1", V::Car, &G::CarDrivingLvl4Task1,
       {off(&G::CarDrivingLvl4Task1), on(&G::CarDrivingLvl4Task2), markerOff(), off(&G::DecoLugagelevel4),
        on(&G::Cargolugagelvl4), on(&G::Lifter1level4), on(&G::CargoCamlvl4task1), off(&G::DriveCanvas), off(&G::DriveCamera),
        start("CarDelayTask1"), start("LoaderTask1Off")}},
      {"cardlevel4task2", V::Car, &G::CarDrivingLvl4Task2,
       {markerOff(), on(&G::CargoCamlvl4task2), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::Lifter2level4),
        start("CarDelayTask2"), start("AnimationCargotask2")}},
      {"cardlevel5task1", V::Car, &G::CarDrivingLvl5Task1,
       {off(&G::CarDrivingLvl5Task1), on(&G::CarDrivingLvl5Task2), markerOff(), off(&G::DecoLugagelevel5),
        on(&G::Cargolugagelvl5), on(&G::Lifter1level5), on(&G::CargoCamlvl5task1), off(&G::DriveCanvas), off(&G::DriveCamera),
        start("CarDelayTask1"), start("LoaderTask1Off")}},
      {"cardlevel5task2", V::Car, &G::CarDrivingLvl5Task2,
       {markerOff(), on(&G::CargoCamlvl5task2), off(&G::DriveCanvas), off(&G::DriveCamera), on(&G::Lifter2level5),
        start("CarDelayTask2"), start("AnimationCargotask2")}},
  };
  return rows;
}

// "Task1", "Task2" and "Task3" switch the markers of several levels at once; only the level
// played shows (the others are switched inside their switched-off roots).
const std::vector<G::StopRow>& G::routeRows() {
  using V = Vehicle;
  // The marker member is null in these rows, as none belongs to a single stop. On route 1, Task2
  // leaves only the third Lvl1Location marker on; Task3 then switches all three off, brings in the
  // finish camera, holds the bus and starts Level2. LevelEnd starts the same Level2 but lists
  // neither a hold nor a camera.
  static const std::vector<StopRow> rows = {
      {"ObjectivePanel", V::Bus, nullptr, {on(&G::ObjectivePanel1), markerOff()}},
      {"Task1", V::Bus, nullptr,
       {off(&G::Lvl2Location1), on(&G::Lvl2Location2), off(&G::Lvl4Task1), on(&G::Lvl4Task3), off(&G::Lvl5Task1),
        on(&G::Lvl5Task2), off(&G::CarDrivingLvl4Task1), on(&G::CarDrivingLvl4Task2)}},
      {"Task2", V::Bus, nullptr,
       {off(&G::Lvl1Location1), off(&G::Lvl1Location2), on(&G::Lvl1Location3), off(&G::Lvl2Location1), off(&G::Lvl2Location2),
        on(&G::Lvl2Location3), off(&G::Lvl5Task1), off(&G::Lvl5Task2), on(&G::Lvl5Task3)}},
      // The end of routes 1, 2 and 5: the bus held for good, the finish camera, the reward.
      {"Task3", V::Bus, nullptr,
       {off(&G::Lvl1Location1), off(&G::Lvl1Location2), off(&G::Lvl1Location3), off(&G::Lvl2Location1),
        off(&G::Lvl2Location2), off(&G::Lvl2Location3), off(&G::Lvl5Task1), off(&G::Lvl5Task2), on(&G::Lvl5Task3),
        off(&G::DriveCamera), on(&G::FininshCam), hold(), start("Level2"), volumeOff()}},
      // A car-driving end that shows the win panel only: no progress, no coins, no ad break.
      {"Task3CarDrivng", V::Car, nullptr, {start("TruckDrivingComplete"), volumeOff()}},
      {"LastLevel", V::Bus, nullptr, {on(&G::LastWinPanel)}},
      // The end of routes 3 and 4.
      {"LevelEnd", V::Bus, nullptr, {off(&G::Lvl3Location3), off(&G::Lvl4Task4), start("Level2")}},
  };
  return rows;
}

// What follows a stop: the name given to start(), the vehicle, the clock the delay runs on, the
// delay, and the actions applied once it is over. The name is the only link to the stop rows, so
// odd spellings such as lugageonoff have to change in both places together.
const std::vector<G::ClosingRow>& G::closingRows() {
  using V = Vehicle;
  using C = Clock;
  // Levels share these rows, so the longer ones list objects of several levels; switching off one
  // that is already off leaves it off. Sequences started by one stop overlap, and their delays set
  // the order, not their place in the row. For cardlevel1task1, picklugage goes off at 1, the
  // driving canvas and camera come back at 5.2, and the car is released at 5.4. CargoCutCamoff
  // alone runs on the game clock.
  static const std::vector<ClosingRow> rows = {
      // A stop is closed in real time: a paused game still gives the bus back. The pick-up's
      // sequence always moves level 1's first two markers on, whatever level is played.
      {"BusDLevel1", V::Bus, C::Real, 4,
       {off(&G::Lvl1Location1), on(&G::Lvl1Location2), on(&G::DriveCanvas), on(&G::DriveCamera), off(&G::Cambuslevel2Task1),
        off(&G::Cambuslevel3Task1), off(&G::Cambuslevel4Task1), off(&G::Cambuslevel5Task1), on(&G::ObjectivePanel2),
        off(&G::MoveCharLevl1Bus), off(&G::pickLevel2Bus), off(&G::Drop2Level1Buys), off(&G::pickLevel3Bus),
        off(&G::picklevel4Bus), off(&G::picklevel5Bus), off(&G::drop2level4Bus), off(&G::Drop2Level2Bus),
        off(&G::pick2level3Bus), release()}},
      {"BusDLevel1Task2", V::Bus, C::Real, 4,
       {release(), off(&G::MoveChharLevl1BusTask2), off(&G::droplevel1bus), off(&G::dropLevel3bus), off(&G::DropLevel4Bus),
        off(&G::DropLevel5Bus), on(&G::Drop3Level1Bus), off(&G::Drop3Level2Bus), off(&G::Drop2Level5Bus),
        off(&G::Drop2Level2Bus), on(&G::DriveCanvas), on(&G::DriveCamera), off(&G::CamBuslevel1task2),
        off(&G::CamBuslevel2task2), off(&G::CamBuslevel3task2), off(&G::Cambuslevel4task2), off(&G::Cambuslevel5task2),
        on(&G::ObjectivePanel3)}},
      {"BusDoor", V::Bus, C::Real, 5.25, {doorOff()}},

      // The cargo cut-scenes wait in real time: they complete while the game stands still.
      {"CarDelayTask1", V::Car, C::Real, 5.4,
       {release(), off(&G::CargoCamlvl1task1), off(&G::CargoCamlvl2task1), off(&G::CargoCamlvl3task1),
        off(&G::CargoCamlvl4task1), off(&G::CargoCamlvl5task1)}},
      {"lugageonoff", V::Car, C::Real, 1, {off(&G::picklugage)}},
      {"LoaderTask1Off", V::Car, C::Real, 5.2,
       {on(&G::DriveCanvas), on(&G::DriveCamera), off(&G::idleLoaderlvl1), off(&G::Lifter1), off(&G::Lifter1level3),
        off(&G::Lifter1level4), off(&G::Lifter1level5)}},
      {"CargoCutCamoff", V::Car, C::Game, 5.25, {off(&G::CargoCamlvl1task2)}},
      {"CarDelayTask2", V::Car, C::Real, 5.31,
       {off(&G::CarDrivingLvl1Task1), off(&G::CarDrivingLvl1Task2), off(&G::CarDrivingLvl2Task1), off(&G::CarDrivingLvl2Task2),
        off(&G::CarDrivingLvl3Task1), off(&G::CarDrivingLvl3Task2), off(&G::CarDrivingLvl4Task1), off(&G::CarDrivingLvl4Task2),
        off(&G::CarDrivingLvl5Task1), off(&G::CarDrivingLvl5Task2), on(&G::DriveCanvas), on(&G::DriveCamera),
        off(&G::lifter2lugage), off(&G::Loaderlvl1task2), off(&G::Lifter2), off(&G::Lifter2level4), off(&G::Lifter2level5),
        startReward()}},
      {"LoaderTask2Off", V::Car, C::Real, 5.31,
       {on(&G::DriveCanvas), on(&G::DriveCamera), off(&G::lifter2lugage), off(&G::Loaderlvl1task2), off(&G::Lifter2),
        off(&G::Lifter2level4), off(&G::Lifter2level5), startReward()}},
      {"AnimationCargotask2", V::Car, C::Real, 5.31,
       {off(&G::CargoCamlvl2task2), off(&G::Lifter2), off(&G::Cargolugagelvl3), off(&G::Lifter2level3), on(&G::DriveCamera),
        off(&G::CargoCamlvl3task2), off(&G::Cargolugagelvl4), off(&G::CargoCamlvl5task2), off(&G::Cargolugagelvl5)}},
  };
  return rows;
}

// Gives the spelled name of a member from its pointer, by a linear search, since pointers to
// members have equality but no order. A pointer missing from both macro lists, or the null field
// of an action such as markerOff(), yields an empty view.
std::string_view G::fieldName(Field field) {
  struct Named {
    Field field;
    std::string_view name;
  };
// Writes one initialiser per list entry: an entry DriveCamera becomes its member pointer and the
// text "DriveCamera". The comma at the end lets the two lists follow each other in one array, and
// taking the text from the identifier keeps both in step when a member is renamed.
#define STOPLINE_NAMED(name) {&G::name, #name},
  // Static and filled with string literals, so the returned view stays valid after the call.
  static const Named names[] = {STOPLINE_DIRECTOR_PARKING_OBJECTS(STOPLINE_NAMED)
                                    STOPLINE_DIRECTOR_DRIVING_OBJECTS(STOPLINE_NAMED)};
#undef STOPLINE_NAMED
  for (const Named& n : names)
    if (n.field == field) return n.name;
  // Callers should test the result with empty(): its data() is a null pointer.
  return {};
}

}  // namespace stopline
