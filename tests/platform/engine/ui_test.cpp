// UI elements and what the window draws: button and slider events through the error
// boundary, rects on the reference canvas, texture pixels, materials.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Binding;
using engine::Object;
using engine::ObjectRef;
using engine::Rect;
using engine::Ref;
using engine::Value;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every operation it runs as text in `calls`, in the order run, so a test can compare a
// whole click with one list. Its operations cover what the bindings here need: no argument, an
// int, a float, and one that breaks off half way.
class MenuProbe : public engine::Script {
 public:
  // SetUp leaves this unset, which is what makes OpenPanel fail when a binding runs it.
  ObjectRef panel;
  std::vector<std::string> calls;
  // Runs inside Play, so a test can change the button's event while the click is still going
  // through it. Play checks it first, because calling an empty std::function throws.
  std::function<void()> onPlay;
  void Play() {
    calls.push_back("Play");
    if (onPlay) onPlay();
  }
  void OpenPanel() {
    calls.push_back("OpenPanel");
    panel->setActive(true);
    // Recorded only if setActive returns. "OpenPanel" without this line after it shows an
    // operation that began and was cut short.
    calls.push_back("OpenPanel done");
  }
  void Level(int index) { calls.push_back("Level " + std::to_string(index)); }
  void Volume(float v) {
    // A stream writes 0.5f as "0.5" and 1.0f as "1", which keeps the expected texts short;
    // std::to_string would give "0.500000".
    std::ostringstream s;
    s << "Volume " << v;
    calls.push_back(s.str());
  }
  static void describe(engine::TypeBuilder<MenuProbe>& t) {
    t.field("panel", &MenuProbe::panel)
        .op("Play", &MenuProbe::Play)
        .op("OpenPanel", &MenuProbe::OpenPanel)
        .op("Level", &MenuProbe::Level)
        .op("Volume", &MenuProbe::Volume);
  }
};
STOPLINE_REGISTER_SCRIPT(MenuProbe)

class UiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    canvas = &make("Canvas");
    menu = &make("MainMenu", *canvas).addComponent<MenuProbe>();
    Object& play = make("Play", *canvas);
    button = &play.addComponent<engine::Button>();
    // The tree is complete before it is entered, and entering the canvas covers its children
    // MainMenu and Play. Objects that a test makes later need an enter() of their own.
    enter(*canvas);
  }
  // The operation is named by text, so a name MenuProbe never declared can be bound as well; that
  // mistake shows when the event runs, not here. The default empty Value suits operations without
  // an argument.
  Binding bind(const char* op, Value arg = {}) { return {Ref<engine::Component>(menu), op, std::move(arg)}; }

  Object* canvas = nullptr;
  MenuProbe* menu = nullptr;
  engine::Button* button = nullptr;
};

TEST_F(UiTest, AClickRunsEveryBindingInOrderEachBehindItsOwnBoundary) {
  Object& gone = make("Gone");
  Ref<engine::Component> goneScript(&gone.addComponent<MenuProbe>());
  enter(gone);
  eng().destroy(gone);
  // A frame passes before the click, so goneScript refers to an object destroyed in an earlier
  // frame.
  frame();

  // The second, third and fourth bindings each fail in a different way, and a good one stands
  // last. With one boundary around the whole list, the failure in OpenPanel would also lose Level
  // 3.
  button->onClick.bindings = {bind("Play"), bind("OpenPanel"), {goneScript, "Play", {}}, bind("NoSuchOp"),
                              bind("Level", {3})};
  button->click();
  EXPECT_THAT(menu->calls, ElementsAre("Play", "OpenPanel", "Level 3"));
  EXPECT_THAT(errors(), ElementsAre("MenuProbe on 'Canvas/MainMenu', OpenPanel: panel is not set (or its object was "
                                    "destroyed)",
                                    "A UI event calls Play, but its target is not set (or was destroyed)",
                                    "MenuProbe has no operation NoSuchOp"));
}

TEST_F(UiTest, OnlyAClickableButtonRunsItsBindings) {
  button->onClick.bindings = {bind("Play")};
  struct Case {
    const char* name;
    // Each change comes with its inverse, so one button serves all four cases and every case
    // starts from a clickable one.
    std::function<void()> makeUnclickable, undo;
  };
  Object& play = button->object();
  const Case cases[] = {
      {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
      {"disabled", [&] { button->setEnabled(false); }, [&] { button->setEnabled(true); }},
      {"object off", [&] { play.setActive(false); }, [&] { play.setActive(true); }},
      {"parent off", [&] { canvas->setActive(false); }, [&] { canvas->setActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu->calls.clear();
    c.makeUnclickable();
    EXPECT_FALSE(button->clickable());
    button->click();
    EXPECT_THAT(menu->calls, IsEmpty());
    c.undo();
    // Undoing the change must bring the click back. Without this half, a button that never ran
    // anything would pass.
    EXPECT_TRUE(button->clickable());
    button->click();
    EXPECT_THAT(menu->calls, ElementsAre("Play"));
  }
}

TEST_F(UiTest, ABindingThatChangesItsOwnEventDoesNotDisturbTheClick) {
  // Play takes the button's bindings away while the click runs them (a panel that rewires its
  // buttons when it opens): this click still runs what it started with, the next runs nothing.
  button->onClick.bindings = {bind("Play"), bind("Level", {1})};
  // clear() destroys the bindings while the first of them is still running, so the click can reach
  // Level 1 only from a copy taken at its start; walking the live list would use freed elements.
  menu->onPlay = [&] { button->onClick.bindings.clear(); };
  eng().queueUiEvent([&] { button->click(); });
  frame();
  EXPECT_THAT(menu->calls, ElementsAre("Play", "Level 1"));
  menu->calls.clear();
  button->click();
  EXPECT_THAT(menu->calls, IsEmpty());
}

TEST_F(UiTest, ASliderRunsItsEventOnlyWhenItsValueChanges) {
  Object& volume = make("Volume", *canvas);
  auto& slider = volume.addComponent<engine::Slider>();
  enter(volume);
  // Volume is bound without an argument and receives the slider's value; Level keeps the 2 written
  // in its binding.
  slider.onValueChanged.bindings = {bind("Volume"), bind("Level", {2})};

  slider.setValue(0.5f);
  EXPECT_THAT(menu->calls, ElementsAre("Volume 0.5", "Level 2"));  // the float op gets the new value
  menu->calls.clear();
  slider.setValue(0.5f);
  EXPECT_THAT(menu->calls, IsEmpty());
  slider.setValue(7);  // clamped to the range
  EXPECT_EQ(slider.value(), 1.0f);
  EXPECT_THAT(menu->calls, ElementsAre("Volume 1", "Level 2"));
  menu->calls.clear();
  // The comparison has to follow the clamping: 3 becomes 1, which equals the stored 1. Comparing
  // the raw 3 would run the event again.
  slider.setValue(3);  // clamps to where it already is: no change
  EXPECT_THAT(menu->calls, IsEmpty());
  slider.setValueSilently(0.2f);
  EXPECT_EQ(slider.value(), 0.2f);
  EXPECT_THAT(menu->calls, IsEmpty());
}

TEST(UiLayoutTest, TheReferenceCanvasIsScaledUniformlyAndCentred) {
  struct Case {
    int width, height;
    float scale, offsetX, offsetY;
  };
  // The scale is the smaller of width / 1920 and height / 1080, and each side gets half of what is
  // left over. For 2560x1080 that is min(1.33, 1) = 1, leaving 2560 - 1920 = 640, so offsetX is
  // 320.
  const Case cases[] = {
      {1920, 1080, 1, 0, 0},
      {1280, 720, 2.0f / 3, 0, 0},
      {2560, 1080, 1, 320, 0},   // wider: bars left and right
      {1920, 1440, 1, 0, 180},   // taller: bars top and bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto l = engine::UiLayout::forScreen(c.width, c.height);
    EXPECT_FLOAT_EQ(l.scale, c.scale);
    EXPECT_FLOAT_EQ(l.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(l.offsetY, c.offsetY);
    // There and back: on 1280x720 the point (960, 540) goes to (640, 360) and must return. The
    // tolerance is there because 2/3 has no exact float value.
    Rect r = l.toScreen({960, 540, 100, 50});
    engine::Vec2 back = l.toCanvas({r.x, r.y});
    EXPECT_NEAR(back.x, 960, 1e-3);
    EXPECT_NEAR(back.y, 540, 1e-3);
  }
}

TEST_F(UiTest, ARectIsRelativeToTheNearestParentRect) {
  eng().screen() = {1280, 720};
  auto& panelRect = make("Panel", *canvas).addComponent<engine::UIRect>();
  panelRect.x = 300;
  panelRect.y = 150;
  Object& group = make("Group", panelRect.object());  // no rect of its own
  auto& buttonRect = make("Ok", group).addComponent<engine::UIRect>();
  buttonRect.x = 30;
  buttonRect.y = 60;
  buttonRect.width = 300;
  buttonRect.height = 90;

  // Group has no rect, so the search goes on up to Panel: 300 + 30 = 330 and 150 + 60 = 210. The
  // screen values below are these times 1280 / 1920 = 2/3, with no offset.
  EXPECT_EQ(buttonRect.canvasRect(), (Rect{330, 210, 300, 90}));
  EXPECT_EQ(buttonRect.screenRect(), (Rect{220, 140, 200, 60}));
  EXPECT_EQ(buttonRect.worldPosition(), (engine::Vec2{220, 140}));
  EXPECT_TRUE(buttonRect.screenRect().contains({220, 140}));
  EXPECT_FALSE(buttonRect.screenRect().contains({420, 140}));  // the right edge is outside
}

TEST(TextureTest, PixelsOutsideTheTextureFollowTheWrapMode) {
  engine::Texture t;
  t.width = 3;
  t.height = 2;
  // Each colour tells which pixel it came from: red is x / 2 (0, 0.5 or 1) and green is y, so a
  // wrong lookup shows in the failure message.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) t.setPixel(x, y, {x / 2.0f, static_cast<float>(y), 0, 1});
  t.setPixel(5, 5, {9, 9, 9, 9});  // outside: ignored

  struct Case {
    int x, y;
    engine::Colour repeat, clamp;
  };
  // At x = 4, Repeat gives 4 mod 3 = 1 (red 0.5) and Clamp gives the last column, 2 (red 1). At x
  // = -1, Repeat must give 2, although -1 % 3 is -1 in C++.
  const Case cases[] = {
      {1, 1, {0.5f, 1, 0, 1}, {0.5f, 1, 0, 1}},
      {4, 0, {0.5f, 0, 0, 1}, {1, 0, 0, 1}},
      {-1, 0, {1, 0, 0, 1}, {0, 0, 0, 1}},
      {0, -3, {0, 1, 0, 1}, {0, 0, 0, 1}},
      {7, 9, {0.5f, 1, 0, 1}, {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    t.wrap = engine::Texture::Wrap::Repeat;
    EXPECT_EQ(t.getPixel(c.x, c.y), c.repeat);
    t.wrap = engine::Texture::Wrap::Clamp;
    EXPECT_EQ(t.getPixel(c.x, c.y), c.clamp);
  }
  // With no pixels there is nothing to wrap or clamp to, and a remainder by a width of 0 would be
  // undefined, so the answer is a colour of all zeros.
  engine::Texture empty;
  EXPECT_EQ(empty.getPixel(0, 0), (engine::Colour{0, 0, 0, 0}));
}

TEST_F(UiTest, PaintingASharedMaterialPaintsEveryRendererThatUsesIt) {
  auto body = std::make_shared<engine::Material>();
  body->name = "BusBody";
  // "_Color" is the same value as the `color` member. Other names are looked up by name, and one
  // that was never set reads as all zeros.
  body->setColor("_Color", {1, 0, 0, 1});
  body->setColor("_EmissionColor", {0, 0, 1, 1});
  EXPECT_EQ(body->color, (engine::Colour{1, 0, 0, 1}));
  EXPECT_EQ(body->getColor("_EmissionColor"), (engine::Colour{0, 0, 1, 1}));
  EXPECT_EQ(body->getColor("_Missing"), (engine::Colour{0, 0, 0, 0}));

  auto& a = make("BusA").addComponent<engine::MeshRenderer>();
  auto& b = make("BusB").addComponent<engine::MeshRenderer>();
  EXPECT_FALSE(a.material());
  a.setMaterial(body);  // adds slot 0
  b.sharedMaterials.push_back(body);
  b.sharedMaterials.push_back(body);
  // The paint goes on the material, not on a renderer, so slots that share the pointer see it
  // without being touched.
  body->setColor("_Color", {0, 1, 0, 1});
  EXPECT_EQ(a.material()->color, (engine::Colour{0, 1, 0, 1}));
  EXPECT_EQ(b.sharedMaterials[1]->color, (engine::Colour{0, 1, 0, 1}));

  auto glass = std::make_shared<engine::Material>();
  b.setMaterial(glass);  // replaces slot 0 only
  EXPECT_EQ(b.sharedMaterials.size(), 2u);
  EXPECT_EQ(b.material().get(), glass.get());
  EXPECT_EQ(b.sharedMaterials[1].get(), body.get());
}

}  // namespace
}  // namespace stopline::test
