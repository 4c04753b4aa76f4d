// Addresses: every form is read and checked against the type registry before a run, and
// followed through the live scene when a step needs it.
#include "app/headless/address.h"

#include <functional>
#include <vector>

#include "fixture.h"

namespace stopline::test::runner {
namespace {

using app::Address;
using ::testing::HasSubstr;

TEST(AddressTest, EachFormReadsAsWhatItNames) {
  struct Case {
    const char* text;
    Address::Names names;
  };
  // The type of the field decides what an address names: Panel and Coins are written alike, yet
  // one is an object and the other a component. After '/' a dot belongs to the child's name, so
  // 'Items[0]/2/Wheel Cover.3:RunnerInput.PointerX' goes from element 0 to its child 2, then to
  // the child 'Wheel Cover.3', and names PointerX of its RunnerInput. Parsing needs no scene.
  const Case cases[] = {
      {"RunnerMenu", Address::Names::Component},
      {"RunnerMenu.Panel", Address::Names::Object},
      {"RunnerMenu.Coins", Address::Names::Component},
      {"RunnerMenu.Coins.text", Address::Names::Value},
      {"RunnerMenu.Items", Address::Names::List},
      {"RunnerMenu.Items[1]", Address::Names::Object},
      {"RunnerMenu.Prices[0]", Address::Names::Value},
      {"RunnerMenu.Panel/1", Address::Names::Object},
      {"RunnerMenu.Panel/B", Address::Names::Object},
      {"RunnerMenu.Panel/B:TriggerVolume", Address::Names::Component},
      {"RunnerMenu.Panel/B:TriggerVolume.enabled", Address::Names::Value},
      {"RunnerMenu.Items[0]/2/Wheel Cover.3:RunnerInput.PointerX", Address::Names::Value},
      {"RunnerMenu.enabled", Address::Names::Value},
      {"RunnerMenu.Paint", Address::Names::Resource},
      {"RunnerMenu.Paint.color", Address::Names::Value},
      {"RunnerMenu.Panel:Material.color", Address::Names::Value},
      {"Text.text", Address::Names::Value},
      {"GlobalScript.Selected_Bus", Address::Names::GlobalInt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Address a = app::parseAddress(c.text);
    EXPECT_EQ(a.names, c.names);
    EXPECT_EQ(a.text, c.text);
  }
  // A path address starts from a scene path instead of a type: the part before ':' is kept in
  // path, and what follows names a component and its field.
  Address path = app::parsePathAddress("Canvas/Coins:Text.text");
  EXPECT_EQ(path.path, "Canvas/Coins");
  EXPECT_EQ(path.names, Address::Names::Value);
}

// A kind's address names its first live component in hierarchy order (else the first of any),
// asked for again every frame while a step waits: what it names follows every change.
TEST(AddressTest, TheFirstLiveComponentOfAKindFollowsTheHierarchyAsItChanges) {
  // The engine is shared and this test has no fixture to clean up after it, so it is reset here
  // and again at the end.
  engine::Engine& e = engine::engine();
  e.reset();
  engine::Object& a = e.createObject("A");
  engine::Object& b = e.createObject("B");
  auto& textA = a.addComponent<engine::Text>();
  auto& textB = b.addComponent<engine::Text>();
  e.enterWorld(a);
  e.enterWorld(b);
  const engine::TypeInfo& text = *engine::TypeRegistry::instance().find("Text");
  // Filled in by the step that makes C and used by the next one, which moves it; the steps capture
  // it by reference.
  engine::Object* c = nullptr;
  struct Step {
    const char* change;
    std::function<void()> make;
    const char* first;
  };
  // Each step builds on the state left by the ones before it, so their order matters. Keeping B
  // across scenes puts it ahead of A, which is why B is found when both texts are off. C then wins
  // as the only live text, under either parent, until B's text is live again: a parent comes
  // before its child.
  const std::vector<Step> steps = {
      {"none", [] {}, "A"},
      {"A's text switched off", [&] { textA.setEnabled(false); }, "B"},
      {"and on", [&] { textA.setEnabled(true); }, "A"},
      {"A inactive", [&] { a.setActive(false); }, "B"},
      {"A active", [&] { a.setActive(true); }, "A"},
      {"B kept across scenes: first of the roots", [&] { e.keepAcrossScenes(b); }, "B"},
      {"B's text switched off", [&] { textB.setEnabled(false); }, "A"},
      {"A's too: the first of any", [&] { textA.setEnabled(false); }, "B"},
      {"a live one under A",
       [&] {
         c = &e.createObject("C", &a);
         c->addComponent<engine::Text>();
         e.enterWorld(*c);
       },
       "C"},
      {"moved under B", [&] { c->setParent(&b); }, "C"},
      {"B's switched on again, before C", [&] { textB.setEnabled(true); }, "B"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    // The second lookup follows no change and has to give the same answer as the first.
    for (int again = 0; again < 2; ++again) {
      engine::Component* found = app::firstLive(text, e);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->object().name(), step.first);
    }
  }
  e.reset();
}

TEST(AddressTest, MistakesAreFoundBeforeTheRun) {
  struct Case {
    const char* text;
    const char* message;
  };
  // These mistakes show from the text and the registry alone, with no scene. A negative index is
  // one of them; an index past the end, such as Items[5], isn't, because the list's length is
  // known only when the step runs.
  const Case cases[] = {
      {"Nope.Field", "unknown script or component type 'Nope'"},
      {"9Lives", "it must start with a script or component type"},
      {"RunnerMenu.Nope", "RunnerMenu has no field 'Nope'"},
      {"RunnerMenu.Level[0]", "'RunnerMenu.Level' is a value, not a list"},
      {"RunnerMenu.Level/2", "'RunnerMenu.Level' is a value, which has no children"},
      {"RunnerMenu.Panel.Level", "'RunnerMenu.Panel' is an object: name one of its components first"},
      {"RunnerMenu.Items[x]", "'[x]' is not an index"},
      {"RunnerMenu.Items[-1]", "'[-1]' is not an index"},
      {"RunnerMenu.Items[1", "'[' without ']'"},
      {"RunnerMenu/", "a child index or name must follow '/'"},
      {"RunnerMenu..Level", "a field name must follow '.'"},
      {"RunnerMenu.Panel:Nope", "unknown component type 'Nope'"},
      {"RunnerMenu.Panel:", "a component type must follow ':'"},
      {"RunnerMenu.Paint.shine", "a Material has only the field 'color'"},
      {"RunnerMenu.Panel#", "unexpected '#' after 'RunnerMenu.Panel'"},
      {"GlobalScript.Selected_Car", "GlobalScript has no int 'Selected_Car'"},
      {"GlobalScript", "name one of GlobalScript's ints"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      app::parseAddress(c.text);
      // Reached only if the address was accepted. ADD_FAILURE doesn't stop the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const app::AddressError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// All the conditions sit in one expect step. The same kind of value can be matched in more than
// one way: Vehicles by the name Taxi or the number 1, an object by its name or its full path, a
// colour with or without its alpha. The quotes around 500 keep it a string in YAML.
TEST_F(RunnerTest, EveryAddressFormFindsItsValueInTheLiveScene) {
  auto r = run(scenario(R"(- expect:
    - {value: RunnerMenu.Level, equals: 0}
    - {value: RunnerMenu.Vehicles, equals: Taxi}
    - {value: RunnerMenu.Vehicles, equals: 1}
    - {value: RunnerMenu.Title, equals: menu}
    - {value: RunnerMenu.Ready, equals: true}
    - {value: RunnerMenu.Tint, equals: [0.25, 0.5, 0.75]}
    - {value: RunnerMenu.Spot, equals: [1, 2, 3]}
    - {value: RunnerMenu.Prices, equals: [100, 250]}
    - {value: RunnerMenu.Prices[1], equals: 250}
    - {value: RunnerMenu.Items[1], equals: B}
    - {value: RunnerMenu.Panel/1, equals: Canvas/Panel/B}
    - {value: RunnerMenu.Panel/A, equals: A}
    - {value: RunnerMenu.Missing, equals: null}
    - {value: RunnerMenu.Coins, equals: Coins}
    - {value: RunnerMenu.Coins.text, equals: "500"}
    - {value: RunnerMenu.Items[1]:TriggerVolume.enabled, equals: true}
    - {value: RunnerMenu.enabled, equals: true}
    - {value: RunnerMenu.Paint, equals: Red}
    - {value: RunnerMenu.Paint.color, equals: [1, 0, 0, 1]}
    - {value: {path: Car:Material.color}, equals: [1, 0, 0]}
    - {value: {path: Car:RigidBody.isKinematic}, equals: false}
    - {value: {path: Canvas/Coins:Text.text}, equals: "500"}
    - {value: {path: Canvas/Wheel:UIRect.width}, equals: 400}
    - {value: GlobalScript.Selected_Bus, equals: 0}
    - {active: {path: Canvas/Play}}
    - {inactive: RunnerMenu.Items[0]}
)"));
  EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
}

TEST_F(RunnerTest, TheFirstLiveScriptIsASurvivorFirstThenAnActiveOne) {
  // RunnerSpare: one on an inactive object, then one on an active object: the active one.
  // RunnerLonely: only on the inactive object: that one. RunnerTally: on Manager, and on
  // Keeper, a later root that survives scene changes: Keeper's.
  auto r = run(scenario(R"(- expect:
    - {value: RunnerSpare.Id, equals: 1}
    - {value: RunnerLonely.Id, equals: 5}
    - {value: RunnerTally.Id, equals: 2}
)"));
  // The Id read back tells which copy of the script the address found.
  EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
}

TEST_F(RunnerTest, AnAddressThatLeadsNowhereIsAFailedStep) {
  struct Case {
    const char* condition;
    const char* got;
  };
  // These addresses all parse, so the trouble comes out as a failed step with the reason after
  // 'got'. The last two cases show that 'not' doesn't turn an unset object into a pass. A Material
  // is reached through the object's MeshRenderer, which is what the message for Canvas names.
  const Case cases[] = {
      {"{value: RunnerMenu.Missing/0, equals: x}", "RunnerMenu.Missing is not set"},
      {"{value: RunnerMenu.Items[5], equals: x}", "RunnerMenu.Items has 2 elements, so no index 5"},
      {"{active: RunnerMenu.Panel/Nope}", "'Canvas/Panel' has no child 'Nope'"},
      {"{active: RunnerMenu.Panel/7}", "'Canvas/Panel' has 2 children, so no child 7"},
      {"{active: {path: Canvas/Nope}}", "no object at path 'Canvas/Nope'"},
      {"{value: {path: Canvas/Coins:RigidBody.mass}, equals: 1}", "'Canvas/Coins' has no RigidBody"},
      {"{value: {path: Canvas:Material.color}, equals: [1, 1, 1]}", "'Canvas' has no MeshRenderer, so no material"},
      {"{active: Camera}", "no live Camera"},
      {"{active: RunnerMenu.Missing}", "RunnerMenu.Missing not set"},
      {"{active: RunnerMenu.Missing, not: true}", "RunnerMenu.Missing not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    auto r = run(scenario(std::string("- expect: ") + c.condition));
    EXPECT_EQ(r.exitCode, app::kExitStepFailed);
    EXPECT_THAT(r.message, HasSubstr(std::string("got ") + c.got));
  }

  // Addresses are followed when the step runs: after the scene change the menu is gone.
  auto gone = run(scenario(R"(- press: RunnerMenu.Next
- expect: {value: RunnerMenu.Level, equals: 0})"));
  EXPECT_EQ(gone.message, "test.yaml:4: step 2 (expect): expected RunnerMenu.Level = 0, got no live RunnerMenu");
}

}  // namespace
}  // namespace stopline::test::runner
