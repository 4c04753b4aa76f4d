// Reading a scenario: the whole file is checked before anything runs, and every mistake is
// "FILE:LINE: message" with exit status 2.
#include "app/headless/scenario.h"

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "platform/engine/prefs.h"

namespace stopline::test::runner {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Adds nothing to RunnerTest but a suite name of its own. The cases below name RunnerMenu and its
// members, so they depend on the scripts registered in fixture_scenes_test.cpp.
class ScenarioFileTest : public RunnerTest {};

// Each row is a whole scenario with a mistake in it, run on its own through run(). The rows go
// from the file as a whole, through the top-level keys and the steps, to the conditions of expect
// and until, and the last two repeat condition mistakes in block style, where the key at fault has
// a line of its own.
TEST_F(ScenarioFileTest, MistakesNameTheFileAndLine) {
  struct Case {
    std::string yaml;
    int line;
    // May stand anywhere in the message, so several rows can check parts of one long message:
    // three rows press Nope.Open, one for the complaint, one for the start of the list of types
    // and one for RunnerMenu in it.
    const char* message;
  };
  auto steps = [](const char* s) { return std::string("name: t\nsteps:\n  ") + s + "\n"; };
  const std::vector<Case> cases = {
      {"", 1, "the file is empty"},
      {"name: x\n", 1, "missing 'steps'"},
      {"steps: []\n", 1, "missing 'name'"},
      {"- wait: 1\n", 1, "a scenario is a map"},
      {"name: x\nsteps: []\nspeed: 3\n", 3, "unknown key 'speed'"},
      {"name: x\ndt: fast\nsteps: []\n", 2, "dt must be a number"},
      {"name: x\ndt: 0\nsteps: []\n", 2, "dt must be a frame time from 0.001 to 1 s, got 0"},
      {"name: x\ndt: 1e-6\nsteps: []\n", 2, "dt must be a frame time from 0.001 to 1 s, got 1e-6"},
      {"name: x\nprefs: {CoinNo: lots}\nsteps: []\n", 2, "the value of CoinNo must be an int or a float"},
      {"name: x\nads: {fill: maybe}\nsteps: []\n", 2, "ads fill must be true or false"},
      {"name: x\nads: {memory_mb: {gpu: 3}}\nsteps: []\n", 2, "unknown key 'gpu' in memory_mb"},
      {"name: x\napp_services: {status: ok}\nsteps: []\n", 2, "app_services status must be a whole number"},
      {"name: x\nsteps: {wait: 1}\n", 2, "steps must be a list"},
      {"# only a comment\n", 1, "the file is empty"},
      {"name: x\nname: y\nsteps: []\n", 2, "'name' is written twice (first on line 1)"},
      {steps("- {wait: 1, wait: 2}"), 3, "'wait' is written twice (first on line 3)"},
      {steps("- expect: {pref: CoinNo, equals: 1, equals: 2}"), 3, "'equals' is written twice"},
      {steps("- drive: {throttle: 1, seconds: 2, throttle: 0}"), 3, "'throttle' is written twice"},
      {"name: x\nprefs: {CoinNo: 2.5}\nsteps: []\n", 2, "the game keeps CoinNo as an int, got 2.5"},
      {"name: x\nprefs: {isBusPurchased3: 1.0}\nsteps: []\n", 2, "the game keeps isBusPurchased3 as an int, got 1.0"},
      {"name: x\nprefs: {musicvolume: 1}\nsteps: []\n", 2, "the game keeps musicvolume as a float: write 1.0"},
      {steps("- set_pref: {CoinNo: 0.5}"), 3, "the game keeps CoinNo as an int, got 0.5"},
      {"name: x\ndt: 5\nsteps: []\n", 2, "dt must be a frame time from 0.001 to 1 s, got 5"},
      {steps("- wait: 90000"), 3, "step 1 (wait): the seconds to wait must be at most a day (86400 s), got 90000"},
      {steps("- frames: 2000000"), 3, "step 1 (frames): the number of frames must be at most 1000000"},
      {steps("- until: {scene: MainMenu, within: 1e9}"), 3, "within must be at most a day"},
      {steps("- drive_to: {tag: finish, within: 100000}"), 3, "within must be at most a day"},
      {"name: [x\nsteps: []\n", 2, ""},  // a YAML syntax error
      {steps("- jump: 3"), 3, "step 1: unknown step 'jump'"},
      {steps("- {wait: 1, frames: 2}"), 3, "step 1: a step is a map with one key"},
      {steps("- wait: soon"), 3, "step 1 (wait): the seconds to wait must be a number"},
      {steps("- frames: 2.5"), 3, "step 1 (frames): the number of frames must be a whole number"},
      {steps("- press: Nope.Open"), 3, "step 1 (press): unknown script or component type 'Nope'"},
      // An unknown type lists the known ones: for a press, those a button can call.
      {steps("- press: Nope.Open"), 3, "(types with operations: "},
      {steps("- press: Nope.Open"), 3, "RunnerMenu"},
      {steps("- expect: {active: Nope}"), 3, "unknown script or component type 'Nope' (types: "},
      {steps("- press: RunnerMenu.Fly"), 3, "step 1 (press): RunnerMenu has no operation 'Fly' (it has Open, "},
      {steps("- press: {call: RunnerMenu.OpenLevel, arg: two}"), 3, "OpenLevel takes int, not two"},
      {steps("- press: {call: RunnerMenu.Open, arg: 1}"), 3, "step 1 (press): Open takes no argument"},
      {steps("- press: {path: Canvas/Play, call: RunnerMenu.Open}"), 3, "press either call"},
      {steps("- press: {path: /Canvas}"), 3, "it must start with the name of a root object"},
      {steps("- slider: {at: RunnerMenu.Level, value: 1}"), 3, "'RunnerMenu.Level' names a value, not an object"},
      {steps("- slider: {at: {path: Canvas/Volume}}"), 3, "needs at: ADDRESS and value: NUMBER"},
      {steps("- pick: {at: {path: Canvas/Wheel}, x: 2}"), 3, "x is a fraction of the rect, from 0 to 1"},
      {steps("- touch: {tag: a, at: {path: Zone}}"), 3, "either tag: TAG or at: ADDRESS"},
      {steps("- drive_to: {tag: finish, within: 0}"), 3, "within must be above 0 seconds"},
      {steps("- drive_to: {point: [1, 2, 3]}"), 3, "point must be [x, z] (metres)"},
      {steps("- repeat: {with: {a: [1, 2], b: [1]}, steps: [{wait: 1}]}"), 3,
       "step 1 (repeat): with b has 1 values, but a has 2; every list gives one value a round"},
      {steps("- repeat: {with: {a: [1]}}"), 3, "step 1 (repeat): a repeat needs steps: [...]"},
      {steps("- repeat:\n      with: {a: [1]}\n      steps:\n        - wait: \"${b}\""), 6,
       "step 1 (repeat): '${b}' names no value of the repeat (it has a)"},
      {steps("- repeat:\n      with: {a: [1, x]}\n      steps:\n        - wait: \"${a}\""), 6,
       "step 2 (wait): the seconds to wait must be a number"},
      {steps("- drive_to: {point: [1, 2], tag: finish}"), 3, "name the goal with one of tag: TAG, at: ADDRESS or point: [x, z]"},
      {steps("- expect: {near: RunnerMenu, within: 2}"), 3, "a near condition needs to: ADDRESS and within: METRES"},
      {steps("- expect: {near: RunnerMenu, to: RunnerMenu, within: -1}"), 3, "within must be above 0 (metres)"},
      {steps("- drive: {throttle: 2, seconds: 2}"), 3, "throttle goes from 0 to 1"},
      {steps("- drive: {throttle: 1}"), 3, "a drive step needs seconds"},
      {steps("- fingers: {count: 2, lift: [2]}"), 3, "finger 2 is not one of the 2 fingers (0 to 1)"},
      {steps("- app: sleep"), 3, "'sleep' is not background or foreground"},
      {steps("- ad: skip"), 3, "'skip' is not close, earn_reward or fail_to_present"},
      {steps("- set_pref: {CoinNo: [1]}"), 3, "the value of CoinNo must be an int or a float"},
      {steps("- expect: {colour: red}"), 3, "unknown condition 'colour'"},
      {steps("- expect: {scene: A, active: RunnerMenu}"), 3, "a condition names one kind"},
      {steps("- expect: {scene: A, equals: 3}"), 3, "unknown key 'equals' in a scene condition (it takes not)"},
      {steps("- expect: {pref: CoinNo}"), 3, "takes either equals: VALUE, a comparison (greater, less, at_least, at_most: NUMBER) or absent: true"},
      {steps("- expect: {pref: CoinNo, equals: lots}"), 3, "equals must be a number"},
      {steps("- expect: {value: RunnerMenu.Level, equals: high}"), 3,
       "RunnerMenu.Level holds int, so equals must be a whole number, not high"},
      {steps("- expect: {value: RunnerMenu.Vehicles, equals: Plane}"), 3, "one of Bus, Taxi, Car (or a number)"},
      {steps("- expect: {value: RunnerMenu.Tint, equals: [1, 2]}"), 3, "[r, g, b] or [r, g, b, a]"},
      {steps("- expect: {value: RunnerMenu.Prices, equals: [1, x]}"), 3, "must be a whole number, not x"},
      {steps("- expect: {value: GlobalScript.Selected_Bus, equals: 1.5}"), 3, "is an int"},
      {steps("- expect: {value: RunnerMenu.Level}"), 3, "a value condition needs equals"},
      {steps("- expect: {active: RunnerMenu.Nope}"), 3, "RunnerMenu has no field 'Nope'"},
      {steps("- expect: {active: Nope}"), 3, "unknown script or component type 'Nope'"},
      {steps("- expect: {text: RunnerMenu.Coins}"), 3, "a text condition needs equals"},
      {steps("- expect: {banner: {position: middle}}"), 3, "unknown banner position 'middle'"},
      {steps("- expect: {banner: {position: top, size: huge}}"), 3, "unknown banner size 'huge'"},
      {steps("- expect: {banner: {size: standard}}"), 3, "a banner condition needs a position"},
      {steps("- expect: {showing: banner}"), 3, "unknown full-screen format 'banner'"},
      {steps("- expect: {ad_loads: {popup: 1}}"), 3, "unknown ad format 'popup'"},
      {steps("- expect: {log: x, count: -1}"), 3, "count must not be negative"},
      {steps("- expect: []"), 3, "an empty list of conditions"},
      {steps("- until: {scene: A, within: 0}"), 3, "within must be above 0 seconds"},
      {steps("- until: {scene: A, within: 2, count: 1}"), 3, "unknown key 'count' in a scene condition"},
      // The line of the key at fault, in block style.
      {"name: t\nsteps:\n  - wait: 1\n  - expect:\n      scene: Splash\n      equals: 3\n", 6,
       "unknown key 'equals' in a scene condition"},
      {"name: t\nsteps:\n  - wait: 1\n  - expect:\n      - {scene: Splash}\n      - {value: RunnerMenu.Nope, equals: 1}\n",
       6, "RunnerMenu has no field 'Nope'"},
  };
  for (const Case& c : cases) {
    // All rows fail at the same source lines, so the trace adds the YAML text that tells which row
    // it was.
    SCOPED_TRACE(c.yaml);
    auto r = run(c.yaml);
    EXPECT_EQ(r.exitCode, app::kExitInvalid);
    EXPECT_THAT(r.message, StartsWith("test.yaml:" + std::to_string(c.line) + ": "));
    EXPECT_THAT(r.message, HasSubstr(c.message));
  }
}

// Calls parseScenario directly and plays nothing, so the text may name things that the fixture's
// scenes do not have, such as GameScene or Canvas/Quit. The script types and their fields are
// still those of fixture.h.
TEST_F(ScenarioFileTest, EveryFormOfTheFormatReads) {
  // Indexed addresses work in flow maps too, where YAML alone would read the bracket as a list.
  app::Scenario s = app::parseScenario(R"(name: every form   # a comment [with brackets]
dt: 0.05
prefs:
  CoinNo: 900
  musicvolume: 0.5
ads:
  fill: true
  load_seconds: 0.25
  memory_mb: {graphics: 1024, system: 4096}
app_services: {status: 3}
steps:
  - wait: 8
  - frames: 3
  - until: {scene: GameScene, within: 20}
  - press: RunnerMenu.Open
  - press: {call: RunnerMenu.OpenLevel, arg: 0}
  - press: {path: Canvas/Quit}
  - slider: {at: RunnerMenu.Coins, value: 0.25}
  - pick: {at: RunnerMenu.Panel, x: 0.5, y: 0.5}
  - touch: {tag: busparkingareaon, by: RunnerMenu.Items[1]}
  - touch: {at: RunnerMenu.Panel, by: {path: Car}}
  - fingers: {count: 4, lift: [1]}
  - app: background
  - app: foreground
  - ad: close
  - ad: earn_reward
  - ad: fail_to_present
  - set_pref: {RemoveAds: 1}
  - expect: {value: RunnerMenu.Items[1]:TriggerVolume.enabled, equals: true}
  - expect: [{value: RunnerMenu.Prices[0], equals: 100}, {log: "a # b [2]", count: 1}, {text: RunnerMenu.Coins, equals: "500"}]
  - expect:
    - {pref: CoinNo, equals: 700}
    - {pref: Never, absent: true}
    - {active: RunnerMenu.Panel, not: true}
    - {inactive: {path: Canvas/MainMenu/Play}}
    - {time_scale: 1}
    - {banner: {position: bottom-left, size: medium-rectangle}}
    - {banner: {position: top, size: smart}, visible: false}
    - {no_banner: top-left}
    - {showing: interstitial}
    - {showing: none}
    - {ad_loads: {interstitial: 3, banner: 1}}
    - {value: RunnerMenu.Vehicles, equals: Taxi}
    - {value: GlobalScript.Selected_Bus, equals: 2}
  - expect:
      value: RunnerMenu.Items[0]
      equals: null
)",
                                       "every.yaml");
  // The spaces and the comment after the name are not part of it.
  EXPECT_EQ(s.name, "every form");
  EXPECT_EQ(s.dt, 0.05);
  ASSERT_EQ(s.prefs.size(), 2u);
  // Entries keep the order of the file. The expected values are built from an int and a float, the
  // kinds in which the two keys are written.
  EXPECT_EQ(s.prefs[0].second, engine::PrefValue(900));
  EXPECT_EQ(s.prefs[1].second, engine::PrefValue(0.5f));
  EXPECT_EQ(s.adsLoadSeconds, 0.25);
  EXPECT_EQ(s.graphicsMemoryMb, 1024);
  EXPECT_EQ(s.appServicesStatus, 3);
  // An assertion that stops the test, because the lines below index into the list. A step added in
  // the middle of the text moves the later indices as well as this count.
  ASSERT_EQ(s.steps.size(), 21u);
  EXPECT_EQ(s.steps[8].kind, app::Step::Kind::Touch);
  EXPECT_EQ(s.steps[8].by->text, "RunnerMenu.Items[1]");
  EXPECT_EQ(s.steps[8].line, 20);
  // Inside quotes the # starts no comment and the brackets are no index, so the text arrives
  // whole.
  EXPECT_EQ(s.steps[18].conditions[1].text, "a # b [2]");
  // One condition for each list item, even where the item holds more than one value: ad_loads with
  // interstitial and banner counts once.
  EXPECT_EQ(s.steps[19].conditions.size(), 13u);
  // A bare null is a literal of its own kind, not the text "null".
  EXPECT_EQ(s.steps[20].conditions[0].equals->kind, app::Literal::Kind::Null);
}

// The first step is valid and would store a value; the second is the mistake. If steps were played
// as they are read, CoinNo would be written before the mistake was found.
TEST_F(ScenarioFileTest, AnInvalidFileRunsNothing) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("stopline-runner-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  app::RunOptions options;
  options.prefsPath = dir / "prefs.db";
  auto r = run(scenario("- set_pref: {CoinNo: 5}\n- wait: later"), options);
  EXPECT_EQ(r.exitCode, app::kExitInvalid);
  EXPECT_EQ(r.message, "test.yaml:4: step 2 (wait): the seconds to wait must be a number");
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db"));
  // The checks above are EXPECTs, which do not leave the test when they fail, so the directory is
  // removed in that case too.
  std::filesystem::remove_all(dir);
}

// Goes through runScenarioFile, since run() takes text and opens no file. The exit code is the
// same as for a mistake in the content, but the message has no line number, because no line was
// read. The part in brackets is the system's wording for a missing file.
TEST_F(ScenarioFileTest, AFileThatCannotBeReadIsInvalid) {
  auto r = app::runScenarioFile("/nonexistent/scenario.yaml");
  EXPECT_EQ(r.exitCode, app::kExitInvalid);
  EXPECT_EQ(r.message, "/nonexistent/scenario.yaml: cannot read the scenario file (No such file or directory)");
}

}  // namespace
}  // namespace stopline::test::runner
