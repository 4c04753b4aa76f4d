// Every stop of the bus routes and the cargo runs, and every sequence that closes one, against
// the game's table of what each does: which objects it switches on and off, where it holds the
// vehicle, which sequences it starts, how long they wait and on which clock. The expected
// tables are written here from the design, apart from the rows the director plays, so two
// rows swapping an object (one level's stop camera for another's) fail.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "missions/director_fixture.h"

namespace stopline::test {
namespace {

using Names = std::vector<std::string>;

// Every object a stop or a closing sequence may switch.
const Names& allObjects() {
  static const Names names = [] {
    Names n;
#define STOPLINE_NAME(name) n.push_back(#name);
    STOPLINE_DIRECTOR_DRIVING_OBJECTS(STOPLINE_NAME)
#undef STOPLINE_NAME
    return n;
  }();
  return names;
}

class StopTable : public DirectorTest {
 protected:
  engine::Object& obj(const std::string& name) {
    const auto* field = engine::TypeRegistry::instance().find(typeid(GameLevelsManager))->field(name);
    return *std::get<engine::ObjectRef>(field->get(*d).v);
  }
  void setAll(bool active) {
    for (const auto& n : allObjects()) obj(n).setActive(active);
  }
  // The objects whose active flag differs from `was`.
  Names changedFrom(bool was) {
    Names changed;
    for (const auto& n : allObjects())
      if (obj(n).activeSelf() != was) changed.push_back(n);
    return changed;
  }
  Names startedSince(std::size_t before) {
    Names names = eng().runningSequenceNames();
    return Names(names.begin() + static_cast<long>(before), names.end());
  }
  void SetUp() override {
    DirectorTest::SetUp();
    // A spot under every stop marker, each in its own place.
    float x = 0;
    for (const auto& n : allObjects())
      if (n.rfind("Lvl", 0) == 0 || n.rfind("CarDrivingLvl", 0) == 0) eng().createObject("Spot", &obj(n)).setPosition({x += 10, 0, 5});
  }
};

struct Stop {
  const char* tag;
  const char* stopAt;
  Names on, off;
  bool markerOff;
  Names sequences;
};
void PrintTo(const Stop& s, std::ostream* os) { *os << s.tag; }

class StopRows : public StopTable, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopRows, SwitchHoldAndStartAsTheTableSays) {
  const Stop& s = GetParam();
  const bool bus = std::string(s.tag).rfind("bus", 0) == 0;
  engine::Object& vehicle = bus ? *game().buses[1] : *game().cars[2];
  auto sorted = [](Names n) { std::sort(n.begin(), n.end()); return n; };

  // From everything off: what the stop switches on, where it holds the vehicle, what it starts.
  setAll(false);
  const std::size_t before = eng().runningSequenceNames().size();
  engine::Object& hit = marker(s.tag);
  d->onTriggerEnter(hit);
  EXPECT_EQ(sorted(changedFrom(false)), sorted(s.on));
  EXPECT_EQ(startedSince(before), s.sequences);
  EXPECT_NEAR((vehicle.position() - obj(s.stopAt).child(0).position()).length(), 0, 1e-4);
  EXPECT_TRUE(vehicle.getComponent<engine::RigidBody>()->isKinematic);
  EXPECT_EQ(hit.activeSelf(), !s.markerOff);
  if (bus) {
    EXPECT_TRUE(doorOpen());
  }

  // From everything on: what it switches off.
  eng().stopSequences(*d);
  setAll(true);
  d->onTriggerEnter(marker(s.tag));
  EXPECT_EQ(sorted(changedFrom(true)), sorted(s.off));
}

const char* const kPick = "BusDLevel1";
const char* const kDrop = "BusDLevel1Task2";
const char* const kDoor = "BusDoor";

INSTANTIATE_TEST_SUITE_P(
    Routes, StopRows,
    ::testing::Values(
        Stop{"busdlvl2", "Lvl2Location1", {"MoveCharLevl1Bus", "Drop2Level2Bus", "Cambuslevel2Task1"},
             {"idleCharLevl1Bus", "DriveCanvas", "DriveCamera"}, true, {kPick, kDoor}},
        Stop{"busdlvl2task2", "Lvl2Location2", {"MoveChharLevl1BusTask2", "Drop3Level2Bus", "CamBuslevel2task2"},
             {"DriveCamera", "DriveCanvas"}, true, {kDrop, kDoor}},
        Stop{"busdlevel1task1", "Lvl1Location1", {"pickLevel2Bus", "Drop2Level1Buys", "CameraBusLevel1"},
             {"idlecharclevl2bus", "DriveCamera", "DriveCanvas"}, true, {kPick, kDoor}},
        Stop{"busdlevel1task2", "Lvl1Location2", {"droplevel1bus", "Drop3Level1Bus", "CamBuslevel1task2"},
             {"DriveCanvas", "DriveCamera"}, true, {kDrop, kDoor}},
        Stop{"busdlevel3task1", "Lvl3Location1", {"Lvl3Location2", "pickLevel3Bus", "pick2level3Bus", "Cambuslevel3Task1"},
             {"Lvl3Location1", "idleLevel3bus", "DriveCanvas", "DriveCamera"}, true, {kPick, kDoor}},
        Stop{"busdlevel3task2", "Lvl3Location2", {"Lvl3Location3", "dropLevel3bus", "CamBuslevel3task2"},
             {"Lvl3Location1", "Lvl3Location2", "DriveCanvas", "DriveCamera"}, false, {kDrop, kDoor}},
        Stop{"busdlevel4task1", "Lvl4Task1", {"Lvl4Task3", "picklevel4Bus", "drop2level4Bus", "Cambuslevel4Task1"},
             {"Lvl4Task1", "idelLevel4Bus", "DriveCanvas", "DriveCamera"}, true, {kPick, kDoor}},
        Stop{"busdlevel4task2", "Lvl4Task3", {"Lvl4Task4", "picklevel4Bus", "DropLevel4Bus", "Cambuslevel4task2"},
             {"Lvl4Task1", "Lvl4Task3", "idelLevel4Bus", "DriveCanvas", "DriveCamera"}, true, {kPick, kDoor}},
        Stop{"busdlevel5task1", "Lvl5Task1", {"picklevel5Bus", "Cambuslevel5Task1"},
             {"idelLevel5Bus", "DriveCanvas", "DriveCamera"}, true, {kPick, kDoor}},
        Stop{"busdlevel5task2", "Lvl5Task2", {"DropLevel5Bus", "Drop2Level5Bus", "Cambuslevel5task2"},
             {"DriveCanvas", "DriveCamera"}, true, {kDrop, kDoor}}));

INSTANTIATE_TEST_SUITE_P(
    Runs, StopRows,
    ::testing::Values(
        Stop{"cardlevel1task1", "CarDrivingLvl1Task1", {"idleLoaderlvl1", "CarDrivingLvl1Task2", "Cargolugage", "CargoCamlvl1task1"},
             {"CarDrivingLvl1Task1", "DriveCamera", "DriveCanvas"}, true,
             {"CarDelayTask1", "lugageonoff", "LoaderTask1Off", "CargoCutCamoff"}},
        Stop{"cardlevel1task2", "CarDrivingLvl1Task2", {"lifter2lugage", "CargoCamlvl1task2", "Loaderlvl1task2"},
             {"Cargolugage", "DriveCanvas", "DriveCamera"}, true, {"CarDelayTask2"}},
        Stop{"cardlevel2task1", "CarDrivingLvl2Task1", {"CarDrivingLvl2Task2", "Lifter1", "CargoLugagelvl2", "CargoCamlvl2task1"},
             {"CarDrivingLvl2Task1", "DecoLugage", "DriveCanvas", "DriveCamera"}, true, {"CarDelayTask1", "LoaderTask1Off"}},
        Stop{"cardlevel2task2", "CarDrivingLvl2Task2", {"Lifter2", "CargoCamlvl2task2"},
             {"CargoLugagelvl2", "CarDrivingLvl2Task1", "CarDrivingLvl2Task2", "DriveCanvas", "DriveCamera"}, true,
             {"AnimationCargotask2", "CarDelayTask2", "LoaderTask2Off", "WinPanelCargoDriving"}},
        Stop{"cardlevel3task1", "CarDrivingLvl3Task1", {"CarDrivingLvl3Task2", "Cargolugagelvl3", "Lifter1level3", "CargoCamlvl3task1"},
             {"CarDrivingLvl3Task1", "DecoLugagelevel3", "DriveCanvas", "DriveCamera"}, true, {"CarDelayTask1", "LoaderTask1Off"}},
        Stop{"cardlevel3task2", "CarDrivingLvl3Task2", {"CargoCamlvl3task2", "Lifter2level3"},
             {"CarDrivingLvl3Task1", "CarDrivingLvl3Task2", "DriveCanvas", "DriveCamera"}, true,
             {"AnimationCargotask2", "CarDelayTask2"}},
        Stop{"cardlevel4task1", "CarDrivingLvl4Task1", {"CarDrivingLvl4Task2", "Cargolugagelvl4", "Lifter1level4", "CargoCamlvl4task1"},
             {"CarDrivingLvl4Task1", "DecoLugagelevel4", "DriveCanvas", "DriveCamera"}, true, {"CarDelayTask1", "LoaderTask1Off"}},
        Stop{"cardlevel4task2", "CarDrivingLvl4Task2", {"CargoCamlvl4task2", "Lifter2level4"}, {"DriveCanvas", "DriveCamera"}, true,
             {"CarDelayTask2", "AnimationCargotask2"}},
        Stop{"cardlevel5task1", "CarDrivingLvl5Task1", {"CarDrivingLvl5Task2", "Cargolugagelvl5", "Lifter1level5", "CargoCamlvl5task1"},
             {"CarDrivingLvl5Task1", "DecoLugagelevel5", "DriveCanvas", "DriveCamera"}, true, {"CarDelayTask1", "LoaderTask1Off"}},
        Stop{"cardlevel5task2", "CarDrivingLvl5Task2", {"CargoCamlvl5task2", "Lifter2level5"}, {"DriveCanvas", "DriveCamera"}, true,
             {"CarDelayTask2", "AnimationCargotask2"}}));

// ---- the routes' own markers ----

struct RouteMarker {
  const char* tag;
  Names on, off;
  bool markerOff, volumeOff, holdsBus;
  Names sequences;
};
void PrintTo(const RouteMarker& r, std::ostream* os) { *os << r.tag; }

class RouteRows : public StopTable, public ::testing::WithParamInterface<RouteMarker> {};

TEST_P(RouteRows, SwitchAndStartAsTheTableSays) {
  const RouteMarker& r = GetParam();
  auto sorted = [](Names n) { std::sort(n.begin(), n.end()); return n; };
  engine::RigidBody& bus = *game().buses[1]->getComponent<engine::RigidBody>();
  bus.isKinematic = false;
  setAll(false);
  const std::size_t before = eng().runningSequenceNames().size();
  engine::Object& hit = marker(r.tag);
  d->onTriggerEnter(hit);
  EXPECT_EQ(sorted(changedFrom(false)), sorted(r.on));
  EXPECT_EQ(startedSince(before), r.sequences);
  EXPECT_EQ(hit.activeSelf(), !r.markerOff);
  EXPECT_EQ(hit.getComponent<engine::TriggerVolume>()->enabled(), !r.volumeOff);
  EXPECT_EQ(bus.isKinematic, r.holdsBus);
  eng().stopSequences(*d);
  setAll(true);
  d->onTriggerEnter(marker(r.tag));
  EXPECT_EQ(sorted(changedFrom(true)), sorted(r.off));
}

INSTANTIATE_TEST_SUITE_P(
    Markers, RouteRows,
    ::testing::Values(
        RouteMarker{"ObjectivePanel", {"ObjectivePanel1"}, {}, true, false, false, {}},
        RouteMarker{"Task1", {"Lvl2Location2", "Lvl4Task3", "Lvl5Task2", "CarDrivingLvl4Task2"},
                    {"Lvl2Location1", "Lvl4Task1", "Lvl5Task1", "CarDrivingLvl4Task1"}, false, false, false, {}},
        RouteMarker{"Task2", {"Lvl1Location3", "Lvl2Location3", "Lvl5Task3"},
                    {"Lvl1Location1", "Lvl1Location2", "Lvl2Location1", "Lvl2Location2", "Lvl5Task1", "Lvl5Task2"}, false,
                    false, false, {}},
        RouteMarker{"Task3", {"Lvl5Task3", "FininshCam"},
                    {"Lvl1Location1", "Lvl1Location2", "Lvl1Location3", "Lvl2Location1", "Lvl2Location2", "Lvl2Location3",
                     "Lvl5Task1", "Lvl5Task2", "DriveCamera"},
                    false, true, true, {"Level2"}},
        RouteMarker{"Task3CarDrivng", {}, {}, false, true, false, {"TruckDrivingComplete"}},
        RouteMarker{"LastLevel", {"LastWinPanel"}, {}, false, false, false, {}},
        RouteMarker{"LevelEnd", {}, {"Lvl3Location3", "Lvl4Task4"}, false, false, false, {"Level2"}}));

// ---- the closing sequences ----

enum class Clock { Game, Real };
struct Closing {
  const char* name;
  Clock clock;
  double seconds;
  Names on, off;
  const char* releases;  // "bus", "car" or ""
};
void PrintTo(const Closing& c, std::ostream* os) { *os << c.name; }

class ClosingRows : public StopTable, public ::testing::WithParamInterface<Closing> {
 protected:
  bool kinematic(engine::Object& o) { return o.getComponent<engine::RigidBody>()->isKinematic; }
  void holdBoth() {
    game().buses[1]->getComponent<engine::RigidBody>()->isKinematic = true;
    game().cars[2]->getComponent<engine::RigidBody>()->isKinematic = true;
  }
  // Runs `c` from everything `from`, on its clock with the game paused or not; returns the
  // objects it switched, checking that it waits its time first.
  Names run(const Closing& c, bool from, bool paused) {
    setAll(from);
    holdBoth();
    d->Bus3Door->getComponent<engine::AnimationController>()->setEnabled(true);
    eng().time().timeScale = paused ? 0 : 1;
    d->startClosing(c.name);
    const int waitFrames = static_cast<int>(c.seconds / kFrameTime);
    frames(waitFrames - 2);
    EXPECT_TRUE(changedFrom(from).empty()) << "before its wait is over";
    frames(4);
    return changedFrom(from);
  }
};

TEST_P(ClosingRows, WaitOnTheirClockThenSwitchAsTheTableSays) {
  const Closing& c = GetParam();
  auto sorted = [](Names n) { std::sort(n.begin(), n.end()); return n; };
  EXPECT_EQ(sorted(run(c, false, false)), sorted(c.on));
  eng().stopSequences(*d);
  EXPECT_EQ(sorted(run(c, true, false)), sorted(c.off));
  EXPECT_EQ(kinematic(*game().buses[1]), std::string(c.releases) != "bus");
  EXPECT_EQ(kinematic(*game().cars[2]), std::string(c.releases) != "car");
  eng().stopSequences(*d);
  // Paused (time scale 0): a real-time sequence still closes, a game-time one waits.
  const Names paused = run(c, true, true);
  EXPECT_EQ(sorted(paused), c.clock == Clock::Real ? sorted(c.off) : Names{});
}

TEST_F(StopTable, TheDoorSequenceClosesTheDoorAfterFiveAndAQuarterRealSeconds) {
  d->Bus3Door->getComponent<engine::AnimationController>()->setEnabled(true);
  eng().time().timeScale = 0;
  d->startClosing("BusDoor");
  frames(261);
  EXPECT_TRUE(doorOpen());
  frames(2);
  EXPECT_FALSE(doorOpen());
}

Names markers() {
  Names n;
  for (int level = 1; level <= 5; ++level)
    for (int task = 1; task <= 2; ++task) n.push_back("CarDrivingLvl" + std::to_string(level) + "Task" + std::to_string(task));
  return n;
}
Names plus(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Names kUnloaders{"lifter2lugage", "Loaderlvl1task2", "Lifter2", "Lifter2level4", "Lifter2level5"};

INSTANTIATE_TEST_SUITE_P(
    All, ClosingRows,
    ::testing::Values(
        Closing{"BusDLevel1", Clock::Real, 4, {"Lvl1Location2", "DriveCanvas", "DriveCamera", "ObjectivePanel2"},
                {"Lvl1Location1", "Cambuslevel2Task1", "Cambuslevel3Task1", "Cambuslevel4Task1", "Cambuslevel5Task1",
                 "MoveCharLevl1Bus", "pickLevel2Bus", "Drop2Level1Buys", "pickLevel3Bus", "picklevel4Bus", "picklevel5Bus",
                 "drop2level4Bus", "Drop2Level2Bus", "pick2level3Bus"},
                "bus"},
        Closing{"BusDLevel1Task2", Clock::Real, 4, {"Drop3Level1Bus", "DriveCanvas", "DriveCamera", "ObjectivePanel3"},
                {"MoveChharLevl1BusTask2", "droplevel1bus", "dropLevel3bus", "DropLevel4Bus", "DropLevel5Bus", "Drop3Level2Bus",
                 "Drop2Level5Bus", "Drop2Level2Bus", "CamBuslevel1task2", "CamBuslevel2task2", "CamBuslevel3task2",
                 "Cambuslevel4task2", "Cambuslevel5task2"},
                "bus"},
        Closing{"CarDelayTask1", Clock::Real, 5.4, {},
                {"CargoCamlvl1task1", "CargoCamlvl2task1", "CargoCamlvl3task1", "CargoCamlvl4task1", "CargoCamlvl5task1"}, "car"},
        Closing{"lugageonoff", Clock::Real, 1, {}, {"picklugage"}, ""},
        Closing{"LoaderTask1Off", Clock::Real, 5.2, {"DriveCanvas", "DriveCamera"},
                {"idleLoaderlvl1", "Lifter1", "Lifter1level3", "Lifter1level4", "Lifter1level5"}, ""},
        Closing{"CargoCutCamoff", Clock::Game, 5.25, {}, {"CargoCamlvl1task2"}, ""},
        Closing{"CarDelayTask2", Clock::Real, 5.31, {"DriveCanvas", "DriveCamera"}, plus(markers(), kUnloaders), ""},
        Closing{"LoaderTask2Off", Clock::Real, 5.31, {"DriveCanvas", "DriveCamera"}, kUnloaders, ""},
        Closing{"AnimationCargotask2", Clock::Real, 5.31, {"DriveCamera"},
                {"CargoCamlvl2task2", "Lifter2", "Cargolugagelvl3", "Lifter2level3", "CargoCamlvl3task2", "Cargolugagelvl4",
                 "CargoCamlvl5task2", "Cargolugagelvl5"},
                ""}));

}  // namespace
}  // namespace stopline::test
