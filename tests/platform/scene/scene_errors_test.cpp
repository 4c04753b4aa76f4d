// Every mistake in a scene, template, resource or scene-list file is an error naming the file
// and line, never a silent default.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace stopline::scenetest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One wrong file and the error it must give. Both tables below use it, but read `message`
// differently: the scene cases need the whole text, the asset cases only its beginning.
struct Mistake {
  // Names the case in the test output; no check depends on it.
  const char* what;
  const char* yaml;
  // Counted from 1, and compared with the first mistake reported.
  int line;
  // Without the "file:line: " in front, which the scene test puts together itself from `line`.
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mistake. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.what; }

// Runs a load that has to fail and hands back its error, so that a test can look at file, line and
// message after the load is over. Another type of exception is not caught here and fails the test
// as it stands.
scene::SceneError errorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const scene::SceneError& e) {
    // Returned by value: the caught object is gone once the handler ends.
    return e;
  }
  // There is no SceneError to return when the load succeeds, so this throws instead. It stands
  // outside the try block, and GoogleTest turns the exception that leaves the test body into a
  // failure of that case.
  throw std::runtime_error("the file loaded without an error");
}

// A parameterised test runs with every set of values instantiated for its class. The asset cases
// therefore have a class of their own; sharing this one would send their snippets through the
// scene loader as well.
class SceneMistakes : public ::testing::TestWithParam<Mistake> {};

// Scenes start from this, so that the lines of each case count from 1.
TEST_P(SceneMistakes, AreReportedWithFileAndLine) {
  // Made by the first case that runs and kept for the rest of the process, so the fixtures are not
  // loaded again for each entry. In return, the cases share it and must not depend on which of
  // them ran before.
  static TestAssets assets;
  const Mistake& m = GetParam();
  // The text is parsed from memory; "snippet.yaml" is just the name the errors carry, and no such
  // file has to exist.
  auto e = errorOf([&] { assets.loader->parseText(m.yaml, "snippet.yaml"); });
  // A snippet may hold more than one mistake, so the checks go by the first. That makes the
  // expected line the topmost one at fault.
  EXPECT_EQ(e.first().file, "snippet.yaml");
  // Prints the full error text on a mismatch, since a wrong line often means that another mistake
  // was found first.
  EXPECT_EQ(e.first().line, m.line) << e.what();
  EXPECT_EQ(e.first().message, m.message);
  // what() may go on with further mistakes on lines of their own, so just its beginning is fixed:
  // for the first case "snippet.yaml:4: unknown component or script 'Probee'" and so on.
  EXPECT_THAT(e.what(), StartsWith("snippet.yaml:" + std::to_string(m.line) + ": " + m.message));
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneMistakes,
    ::testing::Values(
        Mistake{"unknown component", R"(objects:
  - name: A
    components:
      - Probee: {}
)", 4, "unknown component or script 'Probee' (did you mean 'Probe'?)"},
        Mistake{"unknown field", R"(objects:
  - name: A
    components:
      - Probe: {count: 1}
      - Probe:
          cont: 1
)", 6, "Probe has no field 'cont' (did you mean 'count'?)"},
        Mistake{"float for an int", R"(objects:
  - name: A
    components:
      - Probe: {count: 1.5}
)", 4, "Probe.count expects an int, got \"1.5\""},
        Mistake{"quoted number", R"(objects:
  - name: A
    components:
      - Probe: {speed: "3"}
)", 4, "Probe.speed expects a number, got \"3\""},
        Mistake{"yes for a bool", R"(objects:
  - name: A
    components:
      - Probe: {flag: yes}
)", 4, "Probe.flag expects true or false, got \"yes\""},
        Mistake{"empty text", R"(objects:
  - name: A
    components:
      - Probe:
          label:
          count: 2
)", 5, "Probe.label expects a text (write \"\" for an empty one), got nothing"},
        Mistake{"unknown enum value", R"(objects:
  - name: A
    components:
      - Probe: {mode: Medium}
)", 4, "Probe.mode: 'Medium' is not a value of it (expected one of Off, Slow, Fast)"},
        Mistake{"enum number out of range", R"(objects:
  - name: A
    components:
      - Probe: {modes: [Off, 3]}
)", 4, "Probe.modes[1]: 3 is not a value of it (expected one of Off, Slow, Fast, or 0 to 2)"},
        Mistake{"colour out of range", R"(objects:
  - name: A
    components:
      - Probe: {tint: [255, 0, 0]}
)", 4, "Probe.tint expects a colour [r, g, b] or [r, g, b, a], each from 0 to 1, got a list"},
        Mistake{"short vector", R"(objects:
  - name: A
    components:
      - Probe: {offset: [1, 2]}
)", 4, "Probe.offset expects [x, y, z], got a list"},
        Mistake{"list for a list field written as one value", R"(objects:
  - name: A
    components:
      - Probe: {steps: 3}
)", 4, "Probe.steps expects a list of int, got \"3\""},
        Mistake{"path to a missing child", R"(objects:
  - name: Canvas
    children:
      - name: Panel
  - name: A
    components:
      - Probe: {panel: Canvas/Pannel}
)", 7, "Probe.panel: no object at path 'Canvas/Pannel': 'Canvas' has no child 'Pannel' (did you mean 'Panel'?)"},
        Mistake{"path to a missing root", R"(objects:
  - name: A
    components:
      - Probe:
          panels: [A, Nowhere/X]
)", 5, "Probe.panels[1]: no object at path 'Nowhere/X': there is no root object 'Nowhere'"},
        Mistake{"path through two siblings of one name", R"(objects:
  - name: Canvas
    children:
      - name: Panel
      - name: Panel
  - name: A
    components:
      - Probe: {panel: Canvas/Panel}
)", 8, "Probe.panel: path 'Canvas/Panel' is ambiguous: 'Canvas' has 2 children named 'Panel'"},
        Mistake{"bad path", R"(objects:
  - name: A
    components:
      - Probe: {panel: "Canvas//Panel"}
)", 4, "'Canvas//Panel' is not a path (names joined by '/')"},
        Mistake{"object without the component", R"(objects:
  - name: Canvas
  - name: A
    components:
      - Probe: {caption: Canvas}
)", 5, "Probe.caption: 'Canvas' has no Text"},
        Mistake{"two components that fit", R"(objects:
  - name: Both
    components:
      - BaseProbe: {}
      - DerivedProbe: {}
  - name: A
    components:
      - FamilyUser: {member: Both}
)", 8, "FamilyUser.member: 'Both' has 2 components that are a BaseProbe; write 'Both:Kind' to pick one"},
        Mistake{"explicit kind of the wrong type", R"(objects:
  - name: A
    components:
      - Probe: {caption: "A:Probe"}
)", 4, "Probe.caption expects a Text, and a Probe is not one"},
        Mistake{"explicit unknown kind", R"(objects:
  - name: A
    components:
      - Probe: {caption: "A:Txt"}
)", 4, "unknown component or script 'Txt' in 'A:Txt' (did you mean 'Text'?)"},
        Mistake{"unknown resource", R"(objects:
  - name: A
    components:
      - Probe: {paint: Green}
)", 4, "unknown resource 'Green' for Probe.paint"},
        Mistake{"resource of another kind", R"(objects:
  - name: A
    components:
      - Probe: {paint: Wheel}
)", 4, "Probe.paint expects a Material, but 'Wheel' is a Texture"},
        Mistake{"material for a template", R"(objects:
  - name: A
    components:
      - Probe: {model: Red}
)", 4, "Probe.model expects a Template, but 'Red' is a Material"},
        Mistake{"unknown template", R"(objects:
  - name: A
  - copy: Markr
)", 3, "unknown template 'Markr' (did you mean 'Marker'?)"},
        Mistake{"copy of a material", R"(objects:
  - copy: Red
)", 2, "'Red' is a Material, not a template written in a file"},
        Mistake{"edit of a missing child", R"(objects:
  - copy: Marker
    edit:
      Sgn: {active: false}
)", 4, "no object at path 'Marker/Sgn': 'Marker' has no child 'Sgn' (did you mean 'Sign'?) (in the copy 'Marker')"},
        Mistake{"edit renaming", R"(objects:
  - copy: Marker
    edit:
      Sign: {name: Board}
)", 4, "unknown key 'name' in an edit (expected tag, active, position, rotation, scale, components)"},
        Mistake{"edit without copy", R"(objects:
  - name: A
    edit: {}
)", 3, "'edit' belongs to a copy of a template (it needs 'copy')"},
        Mistake{"object without a name", R"(objects:
  - name: A
    children:
      - tag: Player
)", 4, "an object needs a 'name'"},
        Mistake{"misspelt key", R"(objects:
  - name: A
    postion: [1, 2, 3]
)", 3, "unknown key 'postion' in an object (did you mean 'position'?) (expected name, tag, active, position, rotation, scale, components, children, copy, edit)"},
        Mistake{"key written twice", R"(objects:
  - name: A
    active: true
    active: false
)", 4, "'active' is written twice in an object"},
        Mistake{"slash in a name", R"(objects:
  - name: A/B
)", 2, "the name 'A/B' contains '/', which separates the names of a path"},
        Mistake{"rotation of two numbers", R"(objects:
  - name: A
    rotation: [0, 90]
)", 3, "'rotation' is [x, y, z] in degrees, got a list"},
        Mistake{"unknown operation", R"(objects:
  - name: T
    components:
      - Probe: {}
      - Button:
          onClick:
            - {target: T, call: Probe.Pong}
)", 7, "Probe has no operation 'Pong' (did you mean 'Ping'?)"},
        Mistake{"unknown kind in a call", R"(objects:
  - name: T
    components:
      - Button:
          onClick: [{target: T, call: Prob.Ping}]
)", 5, "unknown script or component 'Prob' in call 'Prob.Ping' (did you mean 'Probe'?)"},
        Mistake{"text argument for an int operation", R"(objects:
  - name: T
    components:
      - Probe: {}
      - Button:
          onClick:
            - {target: T, call: Probe.Step, arg: two}
)", 7, "Probe.Step takes an int, got 'arg' \"two\""},
        Mistake{"missing argument", R"(objects:
  - name: T
    components:
      - Probe: {}
      - Button:
          onClick:
            - {target: T, call: Probe.Open}
)", 7, "Probe.Open takes a string argument: the binding needs 'arg'"},
        Mistake{"argument for an operation without one", R"(objects:
  - name: T
    components:
      - Probe: {}
      - Button:
          onClick:
            - target: T
              call: Probe.Ping
              arg: 1
)", 9, "Probe.Ping takes no argument, got 'arg' \"1\""},
        Mistake{"argument where the slider passes its value", R"(objects:
  - name: T
    components:
      - Probe: {}
      - Slider:
          onValueChanged:
            - {target: T, call: Probe.Volume, arg: 0.5}
)", 7, "Slider.onValueChanged passes the slider's value to Probe.Volume, so the binding takes no 'arg'"},
        Mistake{"binding target without the kind", R"(objects:
  - name: T
    components:
      - Button:
          onClick:
            - {target: T, call: Probe.Ping}
)", 6, "binding Probe.Ping: 'T' has no Probe"},
        Mistake{"empty file", "", 1, "a scene file is a map with 'objects:' (a list of objects)"},
        Mistake{"comments only", "# a scene to come\n", 1, "a scene file is a map with 'objects:' (a list of objects)"},
        Mistake{"trigger volume without a size", R"(objects:
  - name: Stop
    components:
      - TriggerVolume: {center: [0, 1, 0]}
)", 4, "a TriggerVolume needs its size: size: [x, y, z] in metres (before the object's scale)"},
        Mistake{"trigger volume of no size", R"(objects:
  - name: Stop
    components:
      - TriggerVolume: {size: [4, 0, 4]}
)", 4, "TriggerVolume.size: each side must be above 0, got [4, 0, 4]"},
        Mistake{"variants miscounted: a source short", R"(objects:
  - name: LevelA
  - name: LevelB
  - name: Area
    components:
      - ActiveVariant: {sources: [LevelA]}
    children: [{name: ForA}, {name: ForB}]
)", 6, "ActiveVariant: 1 sources for 2 children; each child needs the source it follows, in order"},
        Mistake{"parking bay without a length", R"(objects:
  - name: Bay
    components:
      - ParkingBay: {size: [4, 1.8, 0]}
)", 4, "ParkingBay.size: width above 0.5, height above 0, length above 2; got [4, 1.8, 0]"},
        Mistake{"marker gate without its tag", R"(objects:
  - name: Stop
  - name: Task2
    components:
      - MarkerGate: {after: Stop}
)", 5, "a MarkerGate needs the tag it opens with: tag: Task2"},
        Mistake{"vehicle without wheels", R"(objects:
  - name: Bus
    components:
      - RigidBody: {mass: 9000}
      - BoxCollider: {size: [2.5, 3, 11]}
      - VehicleController: {}
)", 6, "a VehicleController needs at least 3 wheels: wheels: [front left, front right, rear left, rear right], got 0"},
        Mistake{"vehicle without a body", R"(objects:
  - name: Bus
    components:
      - VehicleController: {wheels: [Bus/A, Bus/B, Bus/C, Bus/D]}
    children: [{name: A}, {name: B}, {name: C}, {name: D}]
)", 4, "a VehicleController needs a RigidBody on its object"},
        Mistake{"road link to a missing waypoint", R"(objects:
  - name: Roads
    children:
      - {name: W0, components: [{RoadNode: {links: [Roads/W1]}}]}
      - {name: W2, components: [{RoadNode: {links: [Roads/W0]}}]}
)", 4, "RoadNode.links[0]: no object at path 'Roads/W1': 'Roads' has no child 'W1' (did you mean 'W0'?)"},
        Mistake{"binding to a family operation the member does not declare", R"(objects:
  - name: T
    components:
      - BareProbe: {}
      - Button:
          onClick:
            - {target: T, call: BaseProbe.Reset}
)", 7, "binding BaseProbe.Reset: the BareProbe on 'T' does not declare the operation 'Reset' itself"},
        Mistake{"binding target that is not there", R"(objects:
  - name: T
    components:
      - Button:
          onClick:
            - {target: Manager, call: Probe.Ping}
)", 6, "binding Probe.Ping: no object at path 'Manager': there is no root object 'Manager'"},
        Mistake{"binding without a target", R"(objects:
  - name: T
    components:
      - Button:
          onClick:
            - {call: Probe.Ping}
)", 6, "a binding needs a 'target' (the path of the object whose operation it calls)"},
        Mistake{"binding without a call", R"(objects:
  - name: T
    components:
      - Button:
          onClick:
            - {target: T}
)", 6, "a binding needs a 'call' (Kind.Operation)"},
        Mistake{"call without a kind", R"(objects:
  - name: T
    components:
      - Button:
          onClick:
            - {target: T, call: Ping}
)", 6, "'call' is written Kind.Operation, got \"Ping\""},
        Mistake{"unknown key in a binding", R"(objects:
  - name: T
    components:
      - Probe: {}
      - Button:
          onClick:
            - {target: T, call: Probe.Step, args: 1}
)", 7, "unknown key 'args' in a binding (did you mean 'arg'?) (expected target, call, arg)"},
        Mistake{"event as a map", R"(objects:
  - name: T
    components:
      - Button:
          onClick: {target: T, call: Probe.Ping}
)", 5, "Button.onClick expects a list of bindings {target: PATH, call: Kind.Operation, arg: ...}, got a map"},
        Mistake{"component as a list", R"(objects:
  - name: T
    components:
      - [Probe]
)", 4, "a component is written '- Kind: {field: value, ...}', got a list"},
        Mistake{"no objects", R"(scene: Empty
)", 1, "a scene file needs 'objects:' (a list of objects)"},
        Mistake{"unknown top-level key", R"(scene: A
object: []
objects: []
)", 2, "unknown key 'object' in a scene file (did you mean 'objects'?) (expected scene, objects)"},
        Mistake{"YAML syntax", R"(objects:
  - name: A
    components: [Probe
)", 4, "end of sequence flow not found"}));

// Kept apart from SceneMistakes so that these snippets go to the asset library and not to the
// scene loader.
class AssetMistakes : public ::testing::TestWithParam<Mistake> {};

// Loading is all or nothing: one mistake anywhere in the text must leave the library as it was,
// including the entries that were right.
TEST_P(AssetMistakes, AreReportedWithFileAndLineAndNothingIsKept) {
  // A separate object from the one in the scene test, as each function has its own static. The
  // cases here do share it, and many of them define 'Fresh', so a failed load that kept it would
  // make a later case fail with "already loaded" instead of its own mistake.
  static TestAssets assets;
  const Mistake& m = GetParam();
  // Read before the load, because the fixtures have already put resources such as 'Red' in the
  // library and the count does not start at 0.
  const auto before = assets.library->resources().size();
  // "more.yaml" appears inside a message too: the second 'Fresh' of the first case is reported
  // with "first at more.yaml:2".
  auto e = errorOf([&] { assets.library->loadText(m.yaml, "more.yaml", fixtures()); });
  EXPECT_EQ(e.first().line, m.line) << e.what();
  // Just the beginning is compared, because some messages go on with text that the table cannot
  // spell out. The one for the absent image stops at the opening quote, where the path follows.
  EXPECT_THAT(e.first().message, StartsWith(m.message));
  // Catches anything left behind, whatever its name; the next check covers 'Fresh' even if the
  // count happened to agree.
  EXPECT_EQ(assets.library->resources().size(), before);
  EXPECT_EQ(assets.library->find("Fresh"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, AssetMistakes,
    ::testing::Values(
        Mistake{"name defined twice", R"(resources:
  - Material: {name: Fresh}
  - Material: {name: Fresh}
)", 3, "resource 'Fresh' is defined twice (first at more.yaml:2)"},
        Mistake{"name already loaded", R"(resources:
  - Material: {name: Fresh}
templates:
  - name: Red
)", 4, "resource 'Red' is already loaded"},
        Mistake{"unknown kind", R"(resources:
  - Material: {name: Fresh}
  - Sound: {name: Horn}
)", 3, "unknown resource kind 'Sound' (Texture, Material, or a registered data asset)"},
        Mistake{"resource without a name", R"(resources:
  - Material: {name: Fresh}
  - Material: {color: [1, 1, 1]}
)", 3, "a resource needs a 'name'"},
        Mistake{"data asset field unknown", R"(resources:
  - Catalogue: {name: Fresh, titel: Van}
)", 2, "Catalogue has no field 'titel' (did you mean 'title'?)"},
        Mistake{"data asset field of the wrong type", R"(resources:
  - Catalogue:
      name: Fresh
      price: lots
)", 4, "Catalogue.price expects an int, got \"lots\""},
        Mistake{"data asset naming a scene object", R"(resources:
  - Catalogue: {name: Fresh, sheet: Canvas/Sheet}
)", 2, "Catalogue.sheet refers to a scene object, which a resource file cannot set (leave it out)"},
        Mistake{"data asset naming a missing template", R"(resources:
  - Catalogue: {name: Fresh, model: VanModel}
)", 2, "unknown resource 'VanModel' for Catalogue.model"},
        Mistake{"material with an unknown texture", R"(resources:
  - Material: {name: Fresh, mainTexture: Nope}
)", 2, "unknown resource 'Nope' for Material.mainTexture"},
        Mistake{"material with a material as texture", R"(resources:
  - Material: {name: Fresh, mainTexture: Red}
)", 2, "Material.mainTexture expects a Texture, but 'Red' is a Material"},
        Mistake{"texture without a source", R"(resources:
  - Texture: {name: Fresh, wrap: Clamp}
)", 2, "a Texture needs exactly one of 'file', 'generate' or 'renderTarget'"},
        Mistake{"colour wheel without a size", R"(resources:
  - Texture: {name: Fresh, generate: colour-wheel}
)", 2, "'generate: colour-wheel' needs 'size'"},
        Mistake{"unknown wrap mode", R"(resources:
  - Texture: {name: Fresh, generate: colour-wheel, size: 8, wrap: Mirror}
)", 2, "'wrap' is Repeat or Clamp, got \"Mirror\""},
        Mistake{"image file that is not there", R"(resources:
  - Texture:
      name: Fresh
      file: missing.png
)", 4, "cannot read the image '"},
        Mistake{"template without a name", R"(templates:
  - components: [UIRect]
)", 2, "a template is an object with a 'name' (its name), got a map"},
        Mistake{"mistake inside a template", R"(templates:
  - name: Fresh
    components:
      - Probe: {count: many}
)", 4, "Probe.count expects an int, got \"many\""},
        Mistake{"template reference leaving the template", R"(templates:
  - name: Fresh
    components:
      - Probe: {panel: Canvas/Panel}
)", 4, "Probe.panel: no object at path 'Canvas/Panel': there is no root object 'Canvas' (the root is 'Fresh')"},
        Mistake{"templates copying each other", R"(templates:
  - name: Fresh
    children:
      - copy: Loop
  - name: Loop
    children:
      - copy: Fresh
)", 7, "template 'Fresh' contains a copy of itself (Fresh -> Loop -> Fresh)"},
        Mistake{"misspelt section", R"(resource:
  - Material: {name: Fresh}
)", 1, "unknown key 'resource' in an asset file (did you mean 'resources'?) (expected resources, templates)"}));

// The tables look at the first mistake; this test looks at the whole list. Reading goes on after a
// mistake, so one run shows everything that has to be corrected.
TEST(SceneFileMistakes, AreAllCollectedInFileOrder) {
  TestAssets assets;
  auto e = errorOf([&] {
    assets.loader->parseText(R"(objects:
  - name: A
    components:
      - Probe:
          panel: Nowhere
          count: x
      - Txt: {}
  - name: B
    colour: red
)", "many.yaml");
  });
  // Stops the test on a wrong count, because the lines below index the list up to 3.
  ASSERT_EQ(e.diagnostics().size(), 4u) << e.what();
  EXPECT_EQ(e.diagnostics()[0].text(), "many.yaml:5: Probe.panel: no object at path 'Nowhere': there is no root object 'Nowhere'");
  EXPECT_EQ(e.diagnostics()[1].text(), "many.yaml:6: Probe.count expects an int, got \"x\"");
  // For the last two the line is enough, since the wording for an unknown component and an unknown
  // key is fixed by the scene table.
  EXPECT_EQ(e.diagnostics()[2].line, 7);
  EXPECT_EQ(e.diagnostics()[3].line, 9);
  // what() is the texts of all the mistakes joined by line breaks, with none at the end. This is
  // why the scene test can expect it to start with the first one.
  EXPECT_EQ(std::string(e.what()), e.diagnostics()[0].text() + "\n" + e.diagnostics()[1].text() + "\n" +
                                       e.diagnostics()[2].text() + "\n" + e.diagnostics()[3].text());
}

// The scene list is read by a function of its own, outside the loader, and has to keep to the same
// rules: all mistakes collected, in line order, each with its file and line.
TEST(SceneListMistakes, NameTheLineOfTheEntry) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "scene_list_mistakes";
  // Succeeds when the folder is left over from an earlier run, and the streams below overwrite the
  // files in it.
  std::filesystem::create_directories(dir);
  // Really exists, so the second Menu entry is wrong in its name alone. The stream is a temporary,
  // closed at the end of the statement, so the text is on disk before the list is read.
  std::ofstream(dir / "menu.yaml") << "objects: []\n";
  std::ofstream(dir / "scenes.yaml") << R"(scenes:
  - {name: Menu, file: menu.yaml}
  - {name: Menu, file: menu.yaml}
  - {name: Game, file: game.yaml}
  - {name: Other, flie: menu.yaml}
)";
  auto e = errorOf([&] { scene::readSceneList(dir / "scenes.yaml"); });
  // The errors carry the path as it was passed in, so the expected texts are built from the same
  // `dir`.
  const std::string file = (dir / "scenes.yaml").string();
  ASSERT_EQ(e.diagnostics().size(), 4u) << e.what();
  EXPECT_EQ(e.diagnostics()[0].text(), file + ":3: the scene name 'Menu' is in the list twice");
  // The missing scene file is shown by its full path, since the name in the list is taken relative
  // to the folder of the list.
  EXPECT_EQ(e.diagnostics()[1].text(), file + ":4: no scene file '" + (dir / "game.yaml").string() + "'");
  EXPECT_THAT(e.diagnostics()[2].text(), HasSubstr(":5: unknown key 'flie' in a scene (did you mean 'file'?)"));
  EXPECT_EQ(e.diagnostics()[3].text(), file + ":5: a scene needs a 'name' and a 'file'");

  // A list that cannot be opened must also end in a SceneError, or errorOf would let the exception
  // through. There is no text to point into, so the line given is 1.
  auto missing = errorOf([&] { scene::readSceneList(dir / "none.yaml"); });
  EXPECT_EQ(missing.first().text(), (dir / "none.yaml").string() + ":1: cannot read the scene list");
}

}  // namespace
}  // namespace stopline::scenetest
