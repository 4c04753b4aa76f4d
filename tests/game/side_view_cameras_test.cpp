// The side views (one camera, 3 s of real time, overlapping views), the two-camera parking
// views and their red tint, and the privacy panel's two buttons.
#include "game/side_view_cameras.h"

#include <string>
#include <vector>

#include "game/parking_levels_manager.h"
#include "platform/engine/prefs.h"
#include "platform/engine/render.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using ::testing::ElementsAre;

class SideViewTest : public EngineTest {
 protected:
  // Pointers into one scene; they are of no use after eng().reset(), so each case builds its own
  // rig.
  struct Rig {
    SideViewCamera* script = nullptr;
    engine::Object *forward, *back, *left, *right, *image;
    // The order forward, back, left, right is also that of Case::shown; the two are compared
    // element by element.
    std::vector<bool> cameras() const {
      return {forward->activeSelf(), back->activeSelf(), left->activeSelf(), right->activeSelf()};
    }
  };
  // Creates the script from its registered type name, so one test body can run all four side view
  // scripts through their common base.
  Rig rig(const char* type) {
    Rig r;
    engine::Object& vehicle = make("Vehicle");
    r.script = dynamic_cast<SideViewCamera*>(
        &vehicle.addComponent(engine::TypeRegistry::instance().find(type)->create()));
    // Wires the new camera object into the script's reference and hands back the pointer for the
    // rig.
    auto camera = [&](const char* name, engine::ObjectRef& ref) {
      engine::Object& c = make(name, vehicle);
      ref = c;
      return &c;
    };
    // Every camera on at first, so that the switching order shows.
    r.forward = camera("Forward", r.script->ForwardCam);
    r.back = camera("Back", r.script->BackCam);
    r.left = camera("Left", r.script->LeftCam);
    r.right = camera("Right", r.script->RightCam);
    r.image = &make("RawImage");
    r.image->setActive(false);
    r.script->RawImage = *r.image;
    enter(vehicle);
    enter(*r.image);
    return r;
  }
  engine::Object& marker(const char* tag) {
    engine::Object& m = make(std::string("Marker ") + tag);
    m.setTag(tag);
    enter(m);
    return m;
  }
};

TEST_F(SideViewTest, EachScriptShowsItsOwnCameraOnTheRenderImageForThreeRealSeconds) {
  struct Case {
    const char* type;
    std::vector<bool> shown;  // forward, back, left, right
  };
  for (const Case& c : {Case{"FrontCam", {true, false, false, false}}, Case{"BackCamRawImage", {false, true, false, false}},
                        Case{"LeftCamRawImage", {false, false, true, false}},
                        Case{"RightCamRawImage", {false, false, false, true}}}) {
    SCOPED_TRACE(c.type);
    eng().reset();
    Rig r = rig(c.type);
    // A marker with another tag must leave the image hidden.
    r.script->onTriggerEnter(marker("Untagged"));
    EXPECT_FALSE(r.image->activeSelf());
    r.script->onTriggerEnter(marker("rawimageon"));
    EXPECT_EQ(r.cameras(), c.shown);
    EXPECT_TRUE(r.image->activeSelf());
    // The game paused by the time scale does not stretch the view.
    eng().time().timeScale = 0;
    // The view lasts 3 s, or 150 frames of 0.02 s. It must still show after 149 frames and be gone
    // after 151, although the time scale is zero throughout.
    frames(149);
    EXPECT_TRUE(r.image->activeSelf());
    frames(2);
    EXPECT_FALSE(r.image->activeSelf());
    // The end of a view switches every camera off; it does not bring back the ones that were on
    // before it.
    EXPECT_EQ(r.cameras(), (std::vector<bool>{false, false, false, false}));
  }
}

TEST_F(SideViewTest, AnEarlierViewEndsOnItsOwnTimeUnderALaterOne) {
  Rig r = rig("FrontCam");
  r.script->onTriggerEnter(marker("rawimageon"));
  frames(50);  // 1 s
  r.script->onTriggerEnter(marker("rawimageon"));
  // 50 + 101 = 151 frames, or 3.02 s since the first trigger. The second view has had only 2.02 s,
  // yet the first one's end hides the image and the camera for both.
  frames(101);  // the first view's 3 s are over
  EXPECT_FALSE(r.image->activeSelf());
  EXPECT_FALSE(r.forward->activeSelf());
}

TEST_F(SideViewTest, TwoCameraViewsAndTheTintOfTheScriptsOwnObjectOnly) {
  engine::Object& area = make("Area");
  auto& manager = area.addComponent<ParkingLevelsManager>();
  auto& renderer = area.addComponent<engine::MeshRenderer>();
  // One material is shared by both objects, so a tint written to the shared material instead of
  // the script's own copy would show up on the neighbour.
  auto shared = std::make_shared<engine::Material>();
  shared->color = {0.2f, 0.4f, 0.6f, 1};
  renderer.setMaterial(shared);
  engine::Object& neighbour = make("Neighbour");
  neighbour.addComponent<engine::MeshRenderer>().setMaterial(shared);
  std::vector<engine::Object*> cams;
  // The order of this list is the order of the flags in state(): image, two forward cameras, two
  // back cameras.
  for (auto [name, ref] : {std::pair{"RawImage", &manager.RawImage}, {"ForwardCam", &manager.ForwardCam},
                           {"ForwardCam2", &manager.ForwardCam2}, {"BackCam1", &manager.BackCam1}, {"BackCam2", &manager.BackCam2}}) {
    engine::Object& o = make(name);
    o.setActive(false);
    *ref = o;
    cams.push_back(&o);
    enter(o);
  }
  enter(area);
  enter(neighbour);
  auto state = [&] {
    std::vector<bool> s;
    for (auto* o : cams) s.push_back(o->activeSelf());
    return s;
  };
  manager.onTriggerEnter(marker("ForwardCam"));
  EXPECT_EQ(state(), (std::vector<bool>{true, true, true, false, false}));
  frames(80);
  manager.onTriggerEnter(marker("BackCam"));
  // The back view adds its cameras without switching the forward pair off.
  EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true, true}));
  // 80 + 71 = 151 frames since the forward trigger. Its end also hides the shared image, while the
  // back cameras, only 1.42 s into their view, stay on.
  frames(71);  // the forward view's 3 s
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false, true, true}));
  // 71 + 80 = 151 frames since the back trigger, so that view is over as well.
  frames(80);
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false, false, false}));

  manager.onTriggerEnter(marker("ParkingCollision"));
  EXPECT_EQ(renderer.material()->color, (engine::Colour{1, 0, 0, 1}));
  // The shared material keeps its colour because the red went to a material belonging to this
  // renderer alone.
  EXPECT_EQ(shared->color, (engine::Colour{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(neighbour.getComponent<engine::MeshRenderer>()->material()->color, shared->color);
}

class PrivacyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The scene builder stores the new script in panel each time the splash scene is built, so
    // panel is valid only once loadFirstScene() has run.
    eng().setSceneList({{"Splash", {}, [this](engine::Engine& e) {
                           engine::Object& root = e.createObject("Privacy");
                           // The privacy buttons are methods of the same script that serves as the
                           // back side view; here it has no cameras wired.
                           panel = &root.addComponent<BackCamRawImage>();
                           engine::Object& p = e.createObject("Panel", &root);
                           engine::Object& l = e.createObject("Loading", &root);
                           l.setActive(false);
                           panel->Privacy_Panel = p;
                           panel->Loading_Panel = l;
                         }},
                        {"MainMenu", {}, [](engine::Engine& e) { e.createObject("Menu"); }}});
    eng().setWaitForLoads(true);
    eng().loadFirstScene(0);
  }
  bool on(const char* path) { return eng().findByPath(path)->activeSelf(); }
  BackCamRawImage* panel = nullptr;
};

TEST_F(PrivacyTest, AcceptRecordsTheConsentAndLoadsTheMainMenuThreeSecondsLater) {
  panel->OnClickAccept();
  EXPECT_EQ(eng().prefs().getInt("privacy"), 1);
  EXPECT_FALSE(on("Privacy/Panel"));
  EXPECT_TRUE(on("Privacy/Loading"));
  // 149 frames are 2.98 s, just short of the 3 s delay; the three frames that follow take it to
  // 3.04 s.
  frames(149);
  EXPECT_EQ(eng().activeSceneName(), "Splash");
  frames(3);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
}

// The panel sits over the live menu: what the player does after accepting (a level on its way,
// a panel opened) must not be thrown away by the menu loading afresh.
TEST_F(PrivacyTest, AcceptLoadsTheMenuAfreshOnlyWhenThePlayerHasPressedNothingSince) {
  for (bool pressedOn : {false, true}) {
    SCOPED_TRACE(pressedOn ? "pressed on" : "waited");
    // Runs the setup again so that each round starts in a fresh splash scene with the panel open.
    SetUp();
    // Goes through the event queue, as a real press would, rather than calling the method
    // directly. The accept press itself must not count as a later press, or the menu would never
    // load.
    eng().queueUiEvent([this] { panel->OnClickAccept(); });  // the accept press itself
    frames(1);
    // An empty event is enough: what matters is that something was pressed after accepting, not
    // what it did.
    if (pressedOn) eng().queueUiEvent([] {});
    // 160 frames are 3.2 s, so the delay has run out in both rounds and only the extra press makes
    // the difference.
    frames(160);
    EXPECT_EQ(eng().prefs().getInt("privacy"), 1);
    EXPECT_EQ(eng().activeSceneName(), pressedOn ? "Splash" : "MainMenu");
  }
}

TEST_F(PrivacyTest, CloseOnlySwapsThePanels) {
  panel->Cross();
  EXPECT_FALSE(on("Privacy/Panel"));
  EXPECT_TRUE(on("Privacy/Loading"));
  // 6 s, twice the delay after accepting, shows that closing starts no load at all.
  frames(300);
  EXPECT_EQ(eng().activeSceneName(), "Splash");
  EXPECT_TRUE(eng().prefs().getInt("privacy") == 0);
  // A missing key also reads as 0, so only this check tells "nothing written" from a stored
  // refusal.
  EXPECT_FALSE(eng().prefs().hasKey("privacy"));
}

}  // namespace
}  // namespace stopline::test
