// Scene files bound into live objects: every field kind, references, templates and copies,
// button and slider bindings, data assets and textures, and background loads.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "scene_test_support.h"

namespace stopline::scenetest {

// Loads scene text through a loader and an asset library into the shared engine, then finds the
// live objects by path to check what was bound. Each fixture test starts from a reset engine to
// which its library has been added, because resource lookups and template copies go through the
// engine. Later tests call the loader directly and from several threads, to see when a reading is
// shared, made anew or refused with its file and line. The last one puts a recording source
// between engine and loader to learn which thread does which step.
STOPLINE_REGISTER_SCRIPT(Probe)
STOPLINE_REGISTER_SCRIPT(BaseProbe)
STOPLINE_REGISTER_SCRIPT(DerivedProbe)
STOPLINE_REGISTER_SCRIPT(BareProbe)
STOPLINE_REGISTER_SCRIPT(FamilyUser)
STOPLINE_REGISTER_RESOURCE(Catalogue)

namespace {

using engine::Colour;
using engine::engine;
using engine::Object;
using engine::Vec3;
using ::testing::ElementsAre;

// gtest builds a new fixture object for each test, so the assets exist before SetUp runs and are
// destroyed only after TearDown. Tests that end early at an ASSERT still go through TearDown.
class SceneFiles : public ::testing::Test {
 protected:
  // The reset comes first, so the library is added to an engine that holds nothing from an earlier
  // test.
  void SetUp() override {
    engine().reset();
    assets.library->addTo(engine());
  }
  // Runs while the assets member is still alive, so the engine lets go of its scene before the
  // library and loader are destroyed.
  void TearDown() override { engine().reset(); }

  void load(const std::string& text) { loadSceneText(*assets.loader, text); }
  // Returns a reference, so a path that finds nothing has to throw. gtest reports the exception
  // with the path in it as a failure of that one test.
  static Object& object(std::string_view path) {
    Object* o = engine().findByPath(path);
    if (!o) throw std::runtime_error("no object at " + std::string(path));
    return *o;
  }

  TestAssets assets;
};

// Compares within 1e-4 for each axis, since positions and angles that pass through rotation maths
// need not come back bit for bit.
void expectNear(const Vec3& v, Vec3 expected) {
  EXPECT_NEAR(v.x, expected.x, 1e-4);
  EXPECT_NEAR(v.y, expected.y, 1e-4);
  EXPECT_NEAR(v.z, expected.z, 1e-4);
}

// Manager refers to Helper, which stands later in the file, so references can only be settled once
// all the objects exist. The URL needs no quotes because its colon has no space after it, which
// YAML takes as plain text.
TEST_F(SceneFiles, EveryFieldKindAndTheTransformAreBoundFromTheFile) {
  load(R"(scene: Fields
objects:
  - name: Canvas
    children:
      - name: Title
        components:
          - Text: {text: "500", fontSize: 40, color: [1, 1, 1], align: Right}
      - name: Panel
        active: false
  - name: Manager
    tag: GameController
    position: [1, 2, 3]
    rotation: [0, 90, 0]
    scale: [2, 2, 2]
    components:
      - Probe:
          count: -7
          speed: 2.5
          flag: true
          label: https://example.com/a b
          mode: Fast
          tint: [0.1, 0.2, 0.3]
          offset: [1, -2, 3.5]
          panel: Canvas/Panel
          caption: Canvas/Title
          partner: Helper
          paint: Red
          model: BusModel
          panels: [Canvas/Panel, Canvas/Title]
          steps: [3, 1, 2]
          paints: [Red, Blue]
          modes: [Slow, 2, Off]
  - name: Helper
    components:
      - Probe: {mode: 1, speed: 4}
      - RigidBody
)");
  // What a path yields depends on the field. Canvas/Title gives its Text component to caption, but
  // the object itself to the list panels. In the same way Red gives a material and BusModel a
  // template, both compared by address with what the library holds.
  Probe& p = at<Probe>("Manager");
  EXPECT_EQ(p.count, -7);
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.label, "https://example.com/a b");
  EXPECT_EQ(p.mode, Probe::Mode::Fast);
  // Three numbers are enough for a colour: the alpha not written becomes 1.
  EXPECT_EQ(p.tint, (Colour{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(p.offset, (Vec3{1, -2, 3.5f}));
  EXPECT_EQ(p.panel.get(), &object("Canvas/Panel"));
  EXPECT_EQ(p.caption.get(), &at<engine::Text>("Canvas/Title"));
  EXPECT_EQ(p.partner.get(), &at<Probe>("Helper"));
  EXPECT_EQ(p.paint.get(), assets.library->get<engine::Material>("Red").get());
  EXPECT_EQ(p.model.get(), assets.library->findTemplate("BusModel").get());
  ASSERT_EQ(p.panels.size(), 2u);
  EXPECT_EQ(p.panels[0].get(), &object("Canvas/Panel"));
  EXPECT_EQ(p.panels[1].get(), &object("Canvas/Title"));
  EXPECT_THAT(p.steps.items(), ElementsAre(3, 1, 2));
  ASSERT_EQ(p.paints.size(), 2u);
  EXPECT_EQ(p.paints[1].get(), assets.library->get<engine::Material>("Blue").get());
  // An enum value can be written by name or by number. In [Slow, 2, Off] the 2 comes out as Fast,
  // and Helper's mode of 1 comes out as Slow.
  EXPECT_THAT(p.modes.items(), ElementsAre(Probe::Mode::Slow, Probe::Mode::Fast, Probe::Mode::Off));
  // Fields not written keep the values the script starts with.
  Probe& helper = at<Probe>("Helper");
  EXPECT_EQ(helper.mode, Probe::Mode::Slow);
  EXPECT_FLOAT_EQ(helper.speed, 4);  // an integer for a float field
  EXPECT_EQ(helper.label, "unset");
  EXPECT_FALSE(helper.panel);
  // RigidBody is listed in the file as a bare name with no fields, which is enough to add the
  // component.
  EXPECT_NE(object("Helper").getComponent<engine::RigidBody>(), nullptr);

  engine::Text& title = at<engine::Text>("Canvas/Title");
  EXPECT_EQ(title.text, "500");
  EXPECT_EQ(title.fontSize, 40);
  EXPECT_EQ(title.align, engine::Text::Align::Right);

  Object& manager = object("Manager");
  EXPECT_EQ(manager.tag(), "GameController");
  EXPECT_EQ(object("Helper").tag(), "Untagged");
  expectNear(manager.localPosition, {1, 2, 3});
  expectNear(manager.eulerAngles(), {0, 90, 0});
  EXPECT_EQ(manager.localScale, (Vec3{2, 2, 2}));
  // A false active flag in the file switches off the object itself, and its sibling Title stays
  // active in the hierarchy.
  EXPECT_FALSE(object("Canvas/Panel").activeSelf());
  EXPECT_TRUE(object("Canvas/Title").activeInHierarchy());
  EXPECT_TRUE(p.createdHere);  // the engine brought the loaded roots to life
}

// Sign carries a UIRect, a Probe and a Text, so taking simply the first component would fail for
// both fields that point at it. Both has two components that fit a FamilyUser's member, and there
// the reference names the one it wants after a colon.
TEST_F(SceneFiles, ComponentReferencesPickTheComponentByTheFieldsType) {
  load(R"(objects:
  - name: Derived
    components:
      - DerivedProbe: {level: 3}
  - name: Both
    components:
      - BaseProbe: {level: 1}
      - DerivedProbe: {level: 2}
  - name: Sign
    components:
      - UIRect: {}
      - Probe: {}
      - Text: {text: "here"}
  - name: Users
    children:
      - name: ByFamily
        components:
          - FamilyUser: {member: Derived}
      - name: Explicit
        components:
          - FamilyUser: {member: "Both:DerivedProbe"}
      - name: Cleared
        components:
          - FamilyUser: {member: null}
      - name: Texts
        components:
          - Probe: {caption: Sign, partner: Sign}
)");
  // Derived has no BaseProbe of its own, only a DerivedProbe, and the member field still accepts
  // it.
  EXPECT_EQ(at<FamilyUser>("Users/ByFamily").member.get(), &at<DerivedProbe>("Derived"));
  // Level tells the two candidates on Both apart: the BaseProbe was given 1 and the DerivedProbe
  // 2.
  EXPECT_EQ(at<FamilyUser>("Users/Explicit").member->level, 2);
  // A written null is a valid value and leaves the reference empty, where a path that finds
  // nothing is a different case.
  EXPECT_FALSE(at<FamilyUser>("Users/Cleared").member);
  EXPECT_EQ(at<Probe>("Users/Texts").caption->text, "here");
  EXPECT_EQ(at<Probe>("Users/Texts").partner.get(), &at<Probe>("Sign"));
}

// A repeated name makes only paths through it ambiguous. Lights/Switch passes by neither Lamp, so
// the scene loads, and the child count of 3 shows that the two lamps were not merged into one.
TEST_F(SceneFiles, SiblingsMayShareANameWhenNoPathGoesThroughThem) {
  load(R"(objects:
  - name: Lights
    children:
      - name: Lamp
      - name: Lamp
      - name: Switch
  - name: User
    components:
      - Probe: {panel: Lights/Switch}
)");
  EXPECT_EQ(object("Lights").childCount(), 3u);
  EXPECT_EQ(at<Probe>("User").panel.get(), &object("Lights/Switch"));
}

// Three ways to change a copy are tried on Special: components sets fields on the copy's root,
// edit reaches objects inside it by path, and children adds new ones. Fields that none of them
// mentions must keep the template's values.
TEST_F(SceneFiles, CopiesOfTemplatesTakeOverridesEditsAndExtraChildren) {
  load(R"(objects:
  - copy: MarkerPair
    name: Stops
  - copy: Marker
    name: Special
    tag: special
    position: [5, 0, 0]
    components:
      - TriggerVolume: {center: [0, 1, 0]}
      - Probe: {count: 9, panel: Elsewhere}
      - RigidBody: {isKinematic: true}
    edit:
      Sign:
        components:
          - Text: {text: "Go"}
      Light: {active: true}
    children:
      - name: Extra
  - copy: Marker
  - name: Elsewhere
    components:
      - Probe: {panel: Stops/Second/Light, caption: Special/Sign}
)");
  // A template made of copies; each copy's references stay inside that copy.
  Object& first = object("Stops/First");
  Object& second = object("Stops/Second");
  // First and Second come from the same template, so a reference settled once for the template
  // would give both probes the same Light. Each has to find the one under its own root.
  EXPECT_EQ(at<Probe>("Stops/First").panel.get(), &object("Stops/First/Light"));
  EXPECT_EQ(at<Probe>("Stops/Second").panel.get(), &object("Stops/Second/Light"));
  EXPECT_EQ(at<Probe>("Stops/Second").caption.get(), &at<engine::Text>("Stops/Second/Sign"));
  EXPECT_EQ(first.tag(), "busstop");
  // Position is local to the parent, so this is Second's offset within the pair.
  expectNear(second.localPosition, {10, 0, 0});
  EXPECT_FALSE(object("Stops/First/Light").activeSelf());

  // Overrides change only what they name.
  Object& special = object("Special");
  EXPECT_EQ(special.tag(), "special");
  expectNear(special.localPosition, {5, 0, 0});
  auto& volume = at<engine::TriggerVolume>("Special");
  EXPECT_EQ(volume.center, (Vec3{0, 1, 0}));
  // Only center was written for the volume, so size still has the template's 4, 2, 4. A component
  // named again on a copy is therefore changed in place, not built afresh.
  EXPECT_EQ(volume.size, (Vec3{4, 2, 4}));
  Probe& probe = at<Probe>("Special");
  EXPECT_EQ(probe.count, 9);
  // An overridden reference is looked up in the scene, so it may leave the copy. The caption was
  // not overridden and still leads to the Sign inside Special.
  EXPECT_EQ(probe.panel.get(), &object("Elsewhere"));
  EXPECT_EQ(probe.caption.get(), &at<engine::Text>("Special/Sign"));
  EXPECT_TRUE(at<engine::RigidBody>("Special").isKinematic);
  EXPECT_EQ(at<engine::Text>("Special/Sign").text, "Go");
  EXPECT_EQ(at<engine::Text>("Special/Sign").fontSize, 20);
  EXPECT_TRUE(object("Special/Light").activeSelf());
  // Two children come from the template and one from the scene. The added child goes last, which
  // puts Extra at index 2.
  ASSERT_EQ(special.childCount(), 3u);
  EXPECT_EQ(special.child(2).name(), "Extra");

  // Without a name a copy is called after its template; the template itself is untouched.
  EXPECT_EQ(at<Probe>("Marker").count, 0);
  // The plain copy of Marker is made after Special was edited, so an override that leaked into the
  // template would show here as "Go" or as a count of 9.
  EXPECT_EQ(at<engine::Text>("Marker/Sign").text, "Stop");
  // Scene objects may refer to objects deep inside a copy, which works only when copies have been
  // expanded before paths are looked up.
  EXPECT_EQ(at<Probe>("Elsewhere").panel.get(), &object("Stops/Second/Light"));
  EXPECT_EQ(at<Probe>("Elsewhere").caption.get(), &at<engine::Text>("Special/Sign"));
}

// Level1 keeps the binding from its template and Level2 writes its own onClick. The written list
// takes the place of the whole inherited one and is not added to it.
TEST_F(SceneFiles, ACopysEventReplacesTheBindingsOfItsTemplate) {
  load(R"(objects:
  - name: Target
    components:
      - Probe: {}
  - name: Levels
    children:
      - copy: LevelButton
        name: Level1
      - copy: LevelButton
        name: Level2
        components:
          - Button:
              onClick: [{target: Target, call: Probe.Step, arg: 2}]
)");
  at<engine::Button>("Levels/Level1").click();
  at<engine::Button>("Levels/Level2").click();
  EXPECT_THAT(at<Probe>("Levels/Level1").calls, ElementsAre("Ping"));  // its own copy's probe
  // Had the lists been joined, Level2's own probe would have received the template's Ping as well.
  EXPECT_TRUE(at<Probe>("Levels/Level2").calls.empty());
  EXPECT_THAT(at<Probe>("Target").calls, ElementsAre("Step 2"));
}

// Templates are found by name like any other resource, and can be copied at run time outside a
// scene load. The copies have to be complete then: script started, references pointing within the
// copy.
TEST_F(SceneFiles, TemplatesAreResourcesThatMakeLiveCopies) {
  load(R"(objects:
  - name: Stand
    position: [0, 0, 10]
)");
  auto marker = std::dynamic_pointer_cast<engine::Template>(engine().findResource("Marker"));
  ASSERT_TRUE(marker);
  Object& stand = object("Stand");
  Object& a = engine().instantiate(*marker, &stand, {1, 2, 13}, engine::Quat{});
  Object& b = engine().instantiate(*marker, nullptr, {0, 0, 0}, engine::Quat{});
  EXPECT_EQ(a.parent(), &stand);
  // The position handed to instantiate is a world position even with a parent. The stand is at z
  // 10, so reading 13 as a local offset would have put the copy at z 23.
  expectNear(a.position(), {1, 2, 13});
  Probe* pa = a.getComponent<Probe>();
  Probe* pb = b.getComponent<Probe>();
  ASSERT_TRUE(pa && pb);
  EXPECT_TRUE(pa->createdHere);
  // Both copies are alive at once, so each panel is checked against the Light found under its own
  // root.
  EXPECT_EQ(pa->panel.get(), a.findChild("Light"));
  EXPECT_EQ(pb->panel.get(), b.findChild("Light"));

  // A catalogue entry's model is a template too; its copies share the loaded materials.
  auto bus = engine().resource<Catalogue>("CityBus");
  ASSERT_TRUE(bus);
  Object& model = engine().instantiate(*bus->model, &stand, stand.position(), stand.rotation());
  auto* body = model.findChild("Body");
  ASSERT_NE(body, nullptr);
  auto* renderer = body->getComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->mesh, "cylinder");
  // Equal addresses show that the copy uses the library's material and not a duplicate, so a
  // change made to that material shows in every renderer that shares it.
  EXPECT_EQ(renderer->material().get(), assets.library->get<engine::Material>("Red").get());
  EXPECT_EQ(model.getComponent<engine::MeshRenderer>()->sharedMaterials.size(), 2u);
}

// Each binding names a target object, an operation as Type.Operation and sometimes an argument,
// which is converted to what the operation takes. The same 2 that would reach Step as a whole
// number reaches Volume as a float and is recorded as "Volume 2.000000".
TEST_F(SceneFiles, BindingsCallTheNamedOperationWithTheirArgument) {
  load(R"(objects:
  - name: Target
    components:
      - Probe: {}
  - name: Family
    components:
      - DerivedProbe: {level: 5}
  - name: Buttons
    children:
      - name: Multi
        components:
          - Button:
              onClick:
                - {target: Target, call: Probe.Ping}
                - {target: Target, call: Probe.Step, arg: -1}
                - {target: Target, call: Probe.Volume, arg: 2}
                - {target: Target, call: Probe.Open, arg: "https://example.com"}
                - {target: Family, call: BaseProbe.Reset}
      - name: Volume
        components:
          - Slider:
              maxValue: 1
              value: 0.5
              onValueChanged:
                - {target: Target, call: Probe.Volume}
                - {target: Target, call: Probe.Step, arg: 4}
)");
  Probe& target = at<Probe>("Target");
  EXPECT_FLOAT_EQ(at<engine::Slider>("Buttons/Volume").value(), 0.5f);
  EXPECT_TRUE(target.calls.empty());  // setting the slider's value runs nothing

  at<engine::Button>("Buttons/Multi").click();
  // Bindings of one event run in the order in which the file lists them.
  EXPECT_THAT(target.calls, ElementsAre("Ping", "Step -1", "Volume 2.000000", "Open https://example.com"));
  // The target holds a DerivedProbe, yet the call is written BaseProbe.Reset. The level going from
  // 5 to 0 shows that an operation of the base type is found on a derived script.
  EXPECT_EQ(at<DerivedProbe>("Family").level, 0);

  // Forgets the button's calls, so the next check sees only what the slider caused.
  target.calls.clear();
  at<engine::Slider>("Buttons/Volume").setValue(0.25f);
  // A binding without arg receives the slider's new value, here 0.25, while one with arg gets its
  // fixed value, so Step is told 4 wherever the slider stands.
  EXPECT_THAT(target.calls, ElementsAre("Volume 0.250000", "Step 4"));
}

// Nothing is loaded as a scene here: the engine already knows these resources because SetUp added
// the library to it.
TEST_F(SceneFiles, DataAssetsTexturesAndMaterialsComeFromResourceFiles) {
  auto bus = engine().resource<Catalogue>("CityBus");
  ASSERT_TRUE(bus);
  EXPECT_EQ(bus->title, "City Bus");
  EXPECT_EQ(bus->price, 1500);
  EXPECT_FLOAT_EQ(bus->speed, 7.5f);
  EXPECT_FALSE(bus->locked);
  EXPECT_EQ(bus->model.get(), assets.library->findTemplate("BusModel").get());
  // Both sides are compared by address: the catalogue's reference and the engine's lookup by name
  // must lead to one material object.
  EXPECT_EQ(bus->body.get(), engine().resource<engine::Material>("Red").get());
  EXPECT_THAT(bus->tiers.items(), ElementsAre(1, 2, 3));
  EXPECT_FALSE(bus->sheet);

  auto blue = engine().resource<engine::Material>("Blue");
  EXPECT_EQ(blue->getColor("_Color"), (Colour{0, 0, 1, 0.5f}));
  EXPECT_EQ(blue->getColor("_EmissionColor"), (Colour{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(engine().resource<engine::Material>("Red")->mainTexture.get(),
            engine().resource<engine::Texture>("Pixels").get());

  // The image file keeps its look: its top row is the texture's row 1.
  auto pixels = engine().resource<engine::Texture>("Pixels");
  ASSERT_EQ(pixels->width, 2);
  ASSERT_EQ(pixels->height, 2);
  // Row 0 is the bottom of the texture. With a height of 2, the image's top row of red and green
  // is therefore read at y 1, and its lower row at y 0.
  EXPECT_EQ(pixels->getPixel(0, 1), (Colour{1, 0, 0, 1}));
  EXPECT_EQ(pixels->getPixel(1, 1), (Colour{0, 1, 0, 1}));
  EXPECT_EQ(pixels->getPixel(0, 0), (Colour{0, 0, 1, 1}));
  // Alpha is stored in 8 bits, so the half-transparent pixel is 128 / 255, about 0.502, and not
  // exactly 0.5.
  EXPECT_NEAR(pixels->getPixel(1, 0).a, 128 / 255.0f, 1e-6);
  // Coordinates past the edge wrap round by the size: x 2 becomes 0 and y 3 becomes 1, which is
  // the red pixel again.
  EXPECT_EQ(pixels->getPixel(2, 3), pixels->getPixel(0, 1));  // repeats by default
}

TEST_F(SceneFiles, TheColourWheelIsReadablePixelByPixel) {
  auto wheel = engine().resource<engine::Texture>("Wheel");
  ASSERT_TRUE(wheel);
  ASSERT_EQ(wheel->width, 256);
  ASSERT_EQ(wheel->height, 256);
  EXPECT_EQ(wheel->wrap, engine::Texture::Wrap::Clamp);
  // An even width of 256 has no pixel exactly at the centre, nor one exactly on an axis. The
  // samples lie slightly off the ideal spot, and 0.02 a channel allows for that.
  auto near = [](Colour c, Colour e) {
    return std::abs(c.r - e.r) < 0.02f && std::abs(c.g - e.g) < 0.02f && std::abs(c.b - e.b) < 0.02f &&
           std::abs(c.a - e.a) < 0.02f;
  };
  EXPECT_TRUE(near(wheel->getPixel(128, 128), {1, 1, 1, 1}));   // the centre is white
  EXPECT_TRUE(near(wheel->getPixel(255, 128), {1, 0, 0, 1}));   // 0 degrees at the rim: red
  // Hue follows the angle. Yellow is at 60 degrees and green at 120, so 90 lies halfway, with red
  // at 0.5 and green full. At 270 degrees the same holds between blue and magenta.
  EXPECT_TRUE(near(wheel->getPixel(128, 255), {0.5f, 1, 0, 1}));  // 90 degrees: between yellow and green
  EXPECT_TRUE(near(wheel->getPixel(0, 127), {0, 1, 1, 1}));     // 180 degrees: cyan
  EXPECT_TRUE(near(wheel->getPixel(128, 0), {0.5f, 0, 1, 1}));  // 270 degrees
  // The corner is about 180 pixels from the centre and the circle's radius is about 128, so it is
  // fully transparent. No tolerance is needed there.
  EXPECT_EQ(wheel->getPixel(0, 0), (Colour{0, 0, 0, 0}));       // outside the circle
  // Clamping holds x 300 at the last column, 255. A repeating texture would have read column 44
  // instead.
  EXPECT_EQ(wheel->getPixel(300, 128), wheel->getPixel(255, 128));  // clamped
  EXPECT_EQ(wheel->getPixel(256, 256), wheel->getPixel(255, 255));
}

TEST_F(SceneFiles, AFileReadAgainUnchangedIsNotParsedAgainAndAChangedOneIs) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "stopline_reread_scene.yaml";
  auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
  write("objects:\n  - name: Stop\n    tag: busstop\n");
  auto first = assets.loader->parseFile(file);
  // Compares the shared pointers, not the contents, so a second parse that merely gave an equal
  // tree would fail.
  EXPECT_EQ(assets.loader->parseFile(file), first);  // the same reading
  write("objects:\n  - name: Stop\n    tag: finish\n");
  auto changed = assets.loader->parseFile(file);
  // The old reading is still held by first, so its address can't have been reused and unequal
  // pointers really mean a new reading.
  EXPECT_NE(changed, first);
  assets.loader->instantiate(*changed, engine());
  // Stops the test before roots()[0] is read from an empty list.
  ASSERT_EQ(engine().roots().size(), 1u);
  EXPECT_EQ(engine().roots()[0]->tag(), "finish");
  write("objects:\n  - name: Stop\n    tagg: finish\n");
  EXPECT_THROW(assets.loader->parseFile(file), scene::SceneError);  // a mistake is never kept
  // Asked a second time with the file untouched, the loader has to report the mistake again and
  // not hand out a half-made scene.
  EXPECT_THROW(assets.loader->parseFile(file), scene::SceneError);
  std::filesystem::remove(file);
}

// Files read ahead on their own threads: the parse that asks for one gets that reading (and
// waits for it when it is still under way), a file changed since is read anew, and a mistake
// is said by the parse that asks, never kept.
TEST_F(SceneFiles, AFileReadAheadIsWhatItsParseGivesUnlessItChangedSince) {
  const auto dir = std::filesystem::path(::testing::TempDir());
  const auto stop = dir / "stopline_ahead_stop.yaml", changed = dir / "stopline_ahead_changed.yaml",
             broken = dir / "stopline_ahead_broken.yaml";
  auto write = [](const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
  write(stop, "objects:\n  - name: Stop\n    tag: busstop\n");
  write(changed, "objects:\n  - name: Gate\n    tag: gate\n");
  write(broken, "objects:\n  - name: Stop\n    tagg: finish\n");
  // Returns nothing to wait on: a mistake in the broken file must not surface here but in the
  // parse that asks for that file.
  assets.loader->readAhead({stop, changed, broken});
  // Asked for at once from two threads and this one, while the readings may be under way.
  std::shared_ptr<const scene::ParsedFileScene> fromOther;
  std::thread other([&] { fromOther = assets.loader->parseFile(stop); });
  const auto first = assets.loader->parseFile(stop);
  // The other thread writes fromOther through a reference, so it may be read only after the join.
  other.join();
  EXPECT_EQ(first, fromOther);
  // A reading made ahead is kept after its first use, and a later parse of the unchanged file gets
  // the same object.
  EXPECT_EQ(assets.loader->parseFile(stop), first);
  // The reading ahead may or may not have finished by now. Whichever text it saw, the parse below
  // must give the tag that is in the file when it asks.
  write(changed, "objects:\n  - name: Gate\n    tag: finish\n");
  auto gate = assets.loader->parseFile(changed);
  assets.loader->instantiate(*gate, engine());
  ASSERT_EQ(engine().roots().size(), 1u);
  EXPECT_EQ(engine().roots()[0]->tag(), "finish");
  std::string said;
  try {
    assets.loader->parseFile(broken);
  } catch (const scene::SceneError& e) {
    said = e.what();
  }
  // The misspelt key is on the third line of the text, after objects: and the name, so the message
  // must hold the path followed by :3.
  EXPECT_THAT(said, ::testing::HasSubstr(broken.string() + ":3"));
  EXPECT_THAT(said, ::testing::HasSubstr("tagg"));
  // Once the file is mended it must parse, which it would not if the failed reading had been kept.
  write(broken, "objects:\n  - name: Stop\n    tag: finish\n");
  EXPECT_NO_THROW(assets.loader->parseFile(broken));
  for (const auto& f : {stop, changed, broken}) std::filesystem::remove(f);
}

// The scenes read are freed on another thread at the end of a game, while a load may still be
// asking: whoever holds a scene keeps it, and a file parsed after it is read again.
TEST_F(SceneFiles, ScenesForgottenOnAnotherThreadStayWithWhoeverHoldsThem) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "stopline_forgotten.yaml";
  std::ofstream(file, std::ios::trunc) << "objects:\n  - name: Stop\n    tag: busstop\n";
  const auto before = assets.loader->parseFile(file);
  assets.loader->readAhead({file});
  std::shared_ptr<const scene::ParsedFileScene> during;
  // Forgetting runs against the parse on the next line in no fixed order. The scene in during may
  // thus be the old reading or a new one, so only its contents are checked further down.
  std::thread freeing([&] { assets.loader->forget(); });
  during = assets.loader->parseFile(file);
  freeing.join();
  // The parse above may have stored its scene after the other thread had finished forgetting. This
  // second call, made after the join, ensures that the next parse starts with nothing kept.
  assets.loader->forget();
  const auto after = assets.loader->parseFile(file);
  // Holding before keeps its address in use, so a different pointer proves that the file was read
  // again.
  EXPECT_NE(after, before);
  for (const auto& scene : {before, during, after}) {
    ASSERT_EQ(scene->tree.nodes.size(), 1u);
    EXPECT_EQ(scene->tree.nodes[0].tag, "busstop");
  }
  std::filesystem::remove(file);
}

// Scene files read as YAML before the assets are there, for a loader made once they are: a
// parse gets the early reading when the file still has the text it had, and reads the file
// anew otherwise; a YAML mistake keeps its file and line.
TEST_F(SceneFiles, AFileReadAsYamlBeforeTheAssetsIsWhatItsParseGivesUnlessItChangedSince) {
  const auto dir = std::filesystem::path(::testing::TempDir());
  auto write = [](const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
  const std::string busstop = "objects:\n  - name: Stop\n    tag: busstop\n";
  const std::string finish = "objects:\n  - name: Stop\n    tag: finish\n";
  const std::string notYaml = "objects:\n  - name: Stop\n    tag: [busstop\n";
  // One row of the table: the file's text at two moments, and either the tag or the error line
  // that must come of it. An errorLine of 0 means that the parse has to succeed.
  struct Case {
    const char* name;
    std::optional<std::string> early;  // the text when the early reading starts (none: no file)
    std::string later;                 // the text when it is parsed
    std::string tag;                   // what the parse gives, or
    int errorLine;                     // the line of its mistake
  };
  const std::vector<Case> cases = {
      {"unchanged", busstop, busstop, "busstop", 0},
      {"changed", busstop, finish, "finish", 0},
      {"not_there_then", std::nullopt, finish, "finish", 0},
      {"not_yaml", notYaml, notYaml, "", 4},
      {"mended", notYaml, finish, "finish", 0},
      {"broken_since", busstop, notYaml, "", 4},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& c : cases) {
    files.push_back(dir / (std::string("stopline_early_") + c.name + ".yaml"));
    // Clears away what an earlier run may have left, since the not_there_then case needs the file
    // to be missing when the early reading starts.
    std::filesystem::remove(files.back());
    if (c.early) write(files.back(), *c.early);
  }
  // Has to be made before the loop below writes the later texts, or there would be no early
  // reading of the old ones to tell apart.
  auto documents = std::make_shared<scene::SceneDocuments>(files);
  // Both readings can be under way at once: the loader's own ahead of a load, and the early one.
  scene::SceneLoader loader(assets.library, documents);
  loader.readAhead({files[0]});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // An unchanged file is not written again, so the early reading is tested against a file that
    // nobody has touched since.
    if (!c.early || *c.early != c.later) write(files[i], c.later);
    try {
      auto parsed = loader.parseFile(files[i]);
      ASSERT_EQ(parsed->tree.nodes.size(), 1u);
      EXPECT_EQ(parsed->tree.nodes[0].tag, c.tag);
      // Reached only when the parse succeeded, so a row that expects a mistake fails here instead
      // of passing unnoticed.
      EXPECT_EQ(c.errorLine, 0);
    } catch (const scene::SceneError& e) {
      // The mistake must name the real file even when the YAML was read early, before any parse
      // asked for it.
      EXPECT_EQ(e.first().file, files[i].string());
      EXPECT_EQ(e.first().line, c.errorLine) << e.what();
    }
  }
  // A reading is handed over once: asked for again it is gone, and so is one of another text.
  write(files[0], busstop);
  // Separate from the documents given to the loader, whose readings may have been taken already.
  // The second file still holds the finish text written for the changed case.
  scene::SceneDocuments again({files[0], files[1]});
  // Readings are matched by path and by text, so asking with the busstop text for a file that
  // holds finish gives null.
  EXPECT_EQ(again.take(files[1].string(), busstop), nullptr);  // it reads finish
  EXPECT_NE(again.take(files[0].string(), busstop), nullptr);
  // The same path and text as on the line before, and null this time: the first take removed the
  // reading.
  EXPECT_EQ(again.take(files[0].string(), busstop), nullptr);
  for (const auto& f : files) std::filesystem::remove(f);
}

// Asset files are read as YAML several at a time: what they hold, and their mistakes, come out
// as they would one file after another (mistakes in file order, then line order).
TEST_F(SceneFiles, AssetFilesReadTogetherKeepTheirFileOrder) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "stopline_asset_batch";
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::trunc) << text;
    return dir / name;
  };
  std::vector<std::filesystem::path> good, bad;
  for (int i = 0; i < 6; ++i)
    good.push_back(write("good" + std::to_string(i) + ".yaml",
                         "resources:\n  - Material: {name: paint" + std::to_string(i) + ", color: [1, 0, 0]}\n"));
  scene::AssetLibrary library;
  library.loadFiles(good);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(library.find("paint" + std::to_string(i))) << i;

  // Two kinds of mistake are mixed on purpose: a and c are not valid YAML, while b is valid but
  // its material has no name. Reporting by stage would put b after c, so the order a, b, c needs
  // sorting by file.
  bad = {write("a.yaml", "resources: [\n"), write("b.yaml", "resources:\n  - Material: {color: [1, 0, 0]}\n"),
         write("c.yaml", "templates:\n  - {name: x\n")};
  std::string said;
  try {
    // One exception has to carry the mistakes of all three files. Stopping at the first would
    // leave b and c out of the text.
    scene::AssetLibrary().loadFiles(bad);
  } catch (const scene::SceneError& e) {
    said = e.what();
  }
  const auto a = said.find((dir / "a.yaml").string()), b = said.find((dir / "b.yaml").string()),
             c = said.find((dir / "c.yaml").string());
  // These must be ASSERTs, because npos is the largest value of its type and a missing last file
  // would still satisfy the comparisons below.
  ASSERT_NE(a, std::string::npos) << said;
  ASSERT_NE(b, std::string::npos) << said;
  ASSERT_NE(c, std::string::npos) << said;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  std::filesystem::remove_all(dir);
}

// Records where the engine asks for each step of a load.
class RecordingSource : public engine::SceneSource {
 public:
  explicit RecordingSource(std::shared_ptr<scene::SceneLoader> loader) : loader_(std::move(loader)) {}
  // Notes the calling thread and then passes the entry on. The inner braces release the lock
  // before the loader starts, so a long parse doesn't hold up another thread that wants to record.
  std::shared_ptr<const engine::ParsedScene> parse(const engine::SceneEntry& entry) const override {
    {
      std::lock_guard lock(mutex_);
      parseThreads.push_back(std::this_thread::get_id());
    }
    return loader_->parse(entry);
  }
  // Works as parse does, with the thread recorded before the objects are built. A step that later
  // throws is thus recorded as well.
  void instantiate(const engine::ParsedScene& scene, engine::Engine& e) const override {
    {
      std::lock_guard lock(mutex_);
      instantiateThreads.push_back(std::this_thread::get_id());
    }
    loader_->instantiate(scene, e);
  }
  // Mutable because the engine's interface declares both steps const, while recording them changes
  // these lists.
  mutable std::vector<std::thread::id> parseThreads, instantiateThreads;

 private:
  std::shared_ptr<scene::SceneLoader> loader_;
  mutable std::mutex mutex_;
};

// Follows one load through its stages: held back before activation, let through, and then a second
// load whose file has a mistake.
TEST_F(SceneFiles, ABackgroundLoadParsesOffTheMainThreadAndBuildsOnIt) {
  auto source = std::make_shared<RecordingSource>(assets.loader);
  engine().setSceneSource(source);
  // Start is built by a function and the other two come from files, so only those two should reach
  // the recording source.
  engine().setSceneList({{"Start", {}, [](engine::Engine& e) { e.createObject("Old"); }},
                         {"Field", fixtures() / "field_scene.yaml", {}},
                         {"Broken", fixtures() / "broken_scene.yaml", {}}});
  // The checks below count on this: they expect a settled result after a fixed number of frames,
  // for Broken after a single one.
  engine().setWaitForLoads(true);
  engine().loadFirstScene(0);

  auto load = engine().loadSceneInBackground("Field");
  ASSERT_TRUE(load);
  // Holds the finished load back, so the state between parsing and building can be looked at for
  // as long as the test likes.
  load->setAllowSceneActivation(false);
  for (int i = 0; i < 3; ++i) engine().frame(1.0 / 30);
  // Progress stops at 0.9 while activation is held back, and isDone stays false. Code that waits
  // for isDone before it allows activation would wait for ever.
  EXPECT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(engine().activeSceneName(), "Start");
  // No objects of the new scene may exist yet, as Start is still the active scene.
  EXPECT_TRUE(source->instantiateThreads.empty());

  load->setAllowSceneActivation(true);
  // One frame is enough to swap the scenes: Old is gone and Keeper is alive with its reference
  // bound.
  engine().frame(1.0 / 30);
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(engine().activeSceneName(), "Field");
  EXPECT_EQ(engine().findByPath("Old"), nullptr);
  EXPECT_TRUE(at<Probe>("Keeper").createdHere);
  EXPECT_EQ(at<Probe>("Keeper").panel.get(), engine().findByPath("Stop/Light"));
  // The file was parsed once in all, so allowing the activation did not cause a second reading.
  ASSERT_EQ(source->parseThreads.size(), 1u);
  EXPECT_NE(source->parseThreads[0], std::this_thread::get_id());
  ASSERT_EQ(source->instantiateThreads.size(), 1u);
  // Objects are built on the thread that calls frame, which here is the test's own.
  EXPECT_EQ(source->instantiateThreads[0], std::this_thread::get_id());

  // A file with a mistake is refused with its file:line; the scene stays.
  engine::LogCapture log;
  auto broken = engine().loadSceneInBackground("Broken");
  // Even a broken file gives a load object at first, since the mistake comes to light only in the
  // parse. It is reported during the next frame.
  ASSERT_TRUE(broken);
  engine().frame(1.0 / 30);
  EXPECT_EQ(engine().activeSceneName(), "Field");
  EXPECT_THAT(log.errors(), ElementsAre("Scene 'Broken' couldn't be loaded: " + (fixtures() / "broken_scene.yaml").string() +
                                        ":6: Probe has no field 'cont' (did you mean 'count'?)"));
}

}  // namespace
}  // namespace stopline::scenetest
