// What the window draws and what a press reaches, on UI built in code: rect scaling to the
// window, draw order, the hit test, and presses, drags and touches turned into engine input.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/input.h"
#include "app/window/ui_scene.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline::window {
namespace {

using engine::Button;
using engine::Image;
using engine::Object;
using engine::Rect;
using engine::Slider;
using engine::Text;
using engine::UIRect;
using engine::Vec2;

// Counts its button presses and slider values.
class PressCounter : public engine::Script {
 public:
  int presses = 0;
  std::vector<float> values;
  void Press() { ++presses; }
  void Volume(float v) { values.push_back(v); }
  // Bindings name their target operation by string, so the names given here must match the "Press"
  // and "Volume" that the tests put into onClick and onValueChanged.
  static void describe(engine::TypeBuilder<PressCounter>& t) {
    t.op("Press", &PressCounter::Press).op("Volume", &PressCounter::Volume);
  }
};
STOPLINE_REGISTER_SCRIPT(PressCounter)

class UiSceneTest : public ::testing::Test {
 protected:
  // The engine is one object shared by every test in the program, so what an earlier test left is
  // cleared first. At 1920 × 1080 one canvas unit is one pixel, which lets most tests write press
  // positions in canvas units.
  void SetUp() override {
    e().reset();
    e().screen() = {1920, 1080};
  }
  void TearDown() override { e().reset(); }
  static engine::Engine& e() { return engine::engine(); }

  // Builds an object with a UIRect under the given parent. The x and y count from the parent's
  // lower-left corner, not from the screen's. Nothing enters the world here: the caller finishes
  // the tree and then enters its root.
  Object& element(const std::string& name, Object* parent, Rect r) {
    Object& o = e().createObject(name, parent);
    auto& rect = o.addComponent<UIRect>();
    rect.x = r.x;
    rect.y = r.y;
    rect.width = r.width;
    rect.height = r.height;
    return o;
  }
  Image& image(Object& o, engine::Colour c = {1, 1, 1, 1}) {
    auto& i = o.addComponent<Image>();
    i.color = c;
    return i;
  }
  // Adds one binding per call, so one click raises the counter by one. Buttons that share a
  // counter all add to the same number.
  Button& button(Object& o, PressCounter& counter) {
    auto& b = o.addComponent<Button>();
    b.onClick.bindings.push_back({engine::Ref<engine::Component>(&counter), "Press", {}});
    return b;
  }
  // The counter is an object of its own outside the canvas, so it enters the world here and not
  // with the canvas root.
  PressCounter& counter() {
    Object& o = e().createObject("Counter");
    auto& c = o.addComponent<PressCounter>();
    e().enterWorld(o);
    return c;
  }
  // A canvas covering the reference screen, live.
  Object& canvas() {
    // Callers add the children to this root first and then pass it to enterWorld themselves. The
    // canvas has a rect but no image, so it is laid out yet catches no press.
    Object& c = e().createObject("Canvas");
    c.addComponent<UIRect>().width = 1920;
    c.getComponent<UIRect>()->height = 1080;
    return c;
  }
  // A press that meets nothing leaves caught null; the word "nothing" lets the tables compare
  // plain strings.
  static std::string hitName(const UiHit& hit) { return hit.caught ? hit.caught->name() : "nothing"; }
};

TEST_F(UiSceneTest, RectsScaleUniformlyToTheWindowAndStayCentred) {
  struct Case {
    int width, height;
    // The child sits at 100 + 200 = 300 and 150 + 50 = 200 in canvas units. The scale is the
    // smaller of width / 1920 and height / 1080, and the spare room is split in two. At 1280 × 720
    // the scale is 2/3, giving 200 and 133.333. At 2560 × 1080 it stays 1 and the left bar is
    // (2560 - 1920) / 2 = 320, giving 620.
    Rect expected;  // the child below, on the screen
  } cases[] = {
      {1920, 1080, {300, 200, 400, 100}},
      {1280, 720, {200, 133.333f, 266.667f, 66.667f}},
      {3840, 2160, {600, 400, 800, 200}},
      {2560, 1080, {620, 200, 400, 100}},    // wider: bars left and right
      {1920, 1440, {300, 380, 400, 100}},    // taller: bars top and bottom
  };
  Object& root = canvas();
  Object& panel = element("Panel", &root, {100, 150, 800, 600});
  image(panel);
  Object& child = element("Child", &panel, {200, 50, 400, 100});
  image(child);
  e().enterWorld(root);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The size changes after the tree has entered the world; each collectUi call lays the tree out
    // again for the current screen.
    e().screen() = {c.width, c.height};
    auto items = collectUi(e());
    // Parents come before their children, so the list is canvas, panel, child. The assertion stops
    // the test before index 2 could be read out of range.
    ASSERT_EQ(items.size(), 3u);
    const Rect r = items[2].rect;
    EXPECT_NEAR(r.x, c.expected.x, 0.01);
    EXPECT_NEAR(r.y, c.expected.y, 0.01);
    EXPECT_NEAR(r.width, c.expected.width, 0.01);
    EXPECT_NEAR(r.height, c.expected.height, 0.01);
    // Drawn from the top-left: the same rect, flipped.
    const TopLeftRect t = toTopLeft(r, c.height);
    // UI rects measure y upwards from the bottom, top-left rects downwards from the top. For 1920
    // × 1440 the expected y is 1440 - (380 + 100) = 960.
    EXPECT_NEAR(t.y, c.height - (c.expected.y + c.expected.height), 0.01);
    EXPECT_NEAR(t.x, c.expected.x, 0.01);
  }
}

TEST_F(UiSceneTest, DrawOrderIsHierarchyOrderAndSkipsWhatIsOff) {
  Object& root = canvas();
  Object& a = element("A", &root, {0, 0, 100, 100});
  image(a);
  element("A1", &a, {0, 0, 50, 50}).addComponent<Text>();
  Object& hidden = element("Hidden", &root, {0, 0, 100, 100});
  image(hidden);
  // This element is active itself; it must drop out because its parent is switched off.
  element("UnderHidden", &hidden, {0, 0, 10, 10});
  hidden.setActive(false);
  Object& b = element("B", &root, {0, 0, 100, 100});
  image(b).setEnabled(false);  // still laid out, but its image is off
  e().enterWorld(root);

  std::vector<std::string> names;
  for (const auto& item : collectUi(e())) names.push_back(item.object->name());
  // A1 follows A directly, before A's sibling B, because a child is drawn over its parent but
  // under the parent's later siblings. The canvas is listed although it has nothing to draw.
  EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "A", "A1", "B"}));
  auto items = collectUi(e());
  // A disabled image leaves the item in the list with a null pointer, so users of the list have to
  // test image before reading it.
  EXPECT_EQ(items[3].image, nullptr);
}

// Only a plain fill that is opaque everywhere and covers the whole window hides the 3D view.
TEST_F(UiSceneTest, OnlyAnOpaquePlainFillOverTheWholeWindowHidesTheScreen) {
  auto texture = std::make_shared<engine::Texture>();
  texture->width = texture->height = 4;
  struct Case {
    const char* what;
    Rect rect;
    // Alpha decides by its eight-bit value: 0.999 × 255 = 254.7 rounds to 255, full opacity, while
    // 0.98 × 255 = 249.9 rounds to 250 and lets the view show through.
    engine::Colour colour;
    bool textured, isButton, hides;
  } cases[] = {
      {"an opaque fill over all of it", {0, 0, 1920, 1080}, {0.1f, 0.1f, 0.2f, 1}, false, false, true},
      {"larger than the canvas", {-100, -50, 2200, 1200}, {0, 0, 0, 1}, false, false, true},
      {"nearly opaque", {0, 0, 1920, 1080}, {0, 0, 0, 0.98f}, false, false, false},
      {"opaque as it is drawn", {0, 0, 1920, 1080}, {0, 0, 0, 0.999f}, false, false, true},
      {"a picture, which may be see-through", {0, 0, 1920, 1080}, {1, 1, 1, 1}, true, false, false},
      {"a button's face", {0, 0, 1920, 1080}, {1, 1, 1, 1}, false, true, false},
      {"a pixel short at the top", {0, 0, 1920, 1079}, {0, 0, 0, 1}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case builds its own canvas, so the one before has to go, or its cover would still be
    // in the list. The screen is set again because the case before left it at 2560 wide.
    e().reset();
    e().screen() = {1920, 1080};
    Object& root = canvas();
    // Small is drawn before Cover and is far too little to hide anything, so the result rests on
    // Cover while the list still holds more than one image.
    Object& small = element("Small", &root, {100, 100, 200, 200});
    image(small);
    Object& cover = element("Cover", &root, c.rect);
    Image& i = image(cover, c.colour);
    if (c.textured) i.texture = engine::ResRef<engine::Texture>(texture);
    if (c.isButton) cover.addComponent<Button>();
    e().enterWorld(root);
    EXPECT_EQ(hidesScreen(collectUi(e()), 1920, 1080), c.hides);
    // The same canvas on a wider window leaves bars at the sides.
    e().screen() = {2560, 1080};
    // The canvas keeps scale 1 and moves right by 320. Even the widest row, 2200 from x = -100,
    // then spans only 220 to 2420 of the 2560 pixels, so the view shows at both sides.
    EXPECT_EQ(hidesScreen(collectUi(e()), 2560, 1080), c.hides && c.rect.width > 2300);
  }
}

TEST_F(UiSceneTest, HitTestFindsTheTopmostElementThatIsOn) {
  PressCounter& c = counter();
  Object& root = canvas();
  Object& panel = element("Panel", &root, {0, 0, 1920, 1080});
  image(panel);
  Object& play = element("Play", &panel, {800, 400, 300, 100});
  image(play);
  button(play, c);
  // In canvas units the icon covers 810 to 860 by 410 to 460. It has no button of its own, so a
  // press on it is handed up to its parent.
  Object& icon = element("Icon", &play, {10, 10, 50, 50});  // a child of the button
  image(icon);
  // The label covers the whole button, so if text caught presses, Play's own image could be hit
  // nowhere.
  element("Label", &play, {0, 0, 300, 100}).addComponent<Text>().text = "Play";
  Object& shop = element("Shop", &panel, {800, 100, 300, 100});
  image(shop);
  button(shop, c);
  // Lock is drawn after Shop and is its sibling, not its child. The search for a handler climbs
  // from Lock to Panel and never passes Shop, so the press ends there.
  Object& lock = element("Lock", &panel, {850, 120, 80, 60});  // a later sibling over Shop
  image(lock);
  Object& off = element("Off", &panel, {0, 900, 200, 100});  // inactive, over nothing but the panel
  image(off);
  button(off, c);
  off.setActive(false);
  Object& dim = element("Dim", &panel, {400, 900, 200, 100});  // its image switched off
  image(dim).setEnabled(false);
  // A button showing a picture whose lower-left quarter is see-through (as round a colour wheel).
  auto picture = std::make_shared<engine::Texture>();
  picture->width = picture->height = 2;
  // Pixels run from the bottom row up, left to right, so the first one, with alpha 0, is the
  // lower-left quarter. The wheel covers 1200 to 1400 by 600 to 800: the point (1250, 650) falls
  // on that pixel, and (1250, 750) on the opaque third one.
  picture->pixels = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  Object& wheel = element("Wheel", &panel, {1200, 600, 200, 200});
  image(wheel).texture = engine::ResRef<engine::Texture>(picture);
  button(wheel, c);
  e().enterWorld(root);

  struct Case {
    const char* what;
    Vec2 at;
    std::string caught;
    // The object whose button takes the press, which may be an ancestor of the one that caught it.
    std::string handler;  // empty: no handler
  } cases[] = {
      {"a button", {1000, 450}, "Play", "Play"},
      {"a button's icon reaches the button", {815, 415}, "Icon", "Play"},
      {"a label does not catch the press", {1050, 480}, "Play", "Play"},
      {"a lock image over a button swallows it", {860, 130}, "Lock", ""},
      {"beside the lock the button is hit", {1080, 130}, "Shop", "Shop"},
      {"an inactive element is not hit", {100, 950}, "Panel", ""},
      {"a disabled image is not hit", {450, 950}, "Panel", ""},
      {"off the canvas", {-10, -10}, "nothing", ""},
      {"a see-through part of a picture lets the press through", {1250, 650}, "Panel", ""},
      {"the rest of the picture catches it", {1250, 750}, "Wheel", "Wheel"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    UiHit hit = hitTest(e(), k.at);
    EXPECT_EQ(hitName(hit), k.caught);
    // A hit can have a caught element and still no handler, as on the bare panel, so the null case
    // is compared as an empty name.
    EXPECT_EQ(hit.handlerObject() ? hit.handlerObject()->name() : "", k.handler);
  }
}

TEST_F(UiSceneTest, AHitFollowsTheWindowScale) {
  PressCounter& c = counter();
  Object& root = canvas();
  Object& play = element("Play", &root, {800, 400, 300, 100});
  image(play);
  button(play, c);
  e().enterWorld(root);
  e().screen() = {1280, 720};
  // The canvas rect 800..1100 × 400..500 is 533..733 × 267..333 on this screen.
  EXPECT_EQ(hitName(hitTest(e(), {540, 270})), "Play");
  // This point would be on the button at 1920 × 1080. Here it stands for canvas position (1500,
  // 675), where only the canvas itself lies, and that has no image to catch it.
  EXPECT_EQ(hitName(hitTest(e(), {1000, 450})), "nothing");
}

TEST_F(UiSceneTest, APressThatIsReleasedOnTheButtonClicksItInTheNextUiPhase) {
  PressCounter& c = counter();
  Object& root = canvas();
  Object& play = element("Play", &root, {800, 400, 300, 100});
  image(play);
  Button& playButton = button(play, c);
  Object& quit = element("Quit", &root, {800, 100, 300, 100});
  image(quit);
  button(quit, c);
  e().enterWorld(root);
  // One list serves the whole test because no rect and no screen size changes. After a change of
  // layout it would have to be collected again.
  auto items = collectUi(e());
  UiPointer pointer;

  pointer.down(0, {900, 450}, items);
  // Looks are worked out by refresh from the current pointer state, so it has to run before look
  // is asked.
  pointer.refresh(items);
  EXPECT_EQ(pointer.look(playButton), UiPointer::Look::Pressed);
  // The release is at another point than the press but on the same button, which is enough for a
  // click.
  pointer.up(0, {950, 460}, items);
  // Finished clicks wait in the pointer until flush hands them to the engine, and the next frame
  // then runs them.
  pointer.flush(e());
  EXPECT_EQ(c.presses, 0) << "clicks run in the engine's UI phase, not at once";
  e().frame(1.0 / 60);
  EXPECT_EQ(c.presses, 1);

  // Released somewhere else: no click. Pressed elsewhere and released on the button: none.
  pointer.down(0, {900, 450}, items);
  pointer.up(0, {900, 150}, items);
  pointer.down(0, {900, 150}, items);
  pointer.up(0, {900, 450}, items);
  pointer.flush(e());
  e().frame(1.0 / 60);
  EXPECT_EQ(c.presses, 1);

  // A button that is not interactable is not clicked and looks disabled.
  playButton.interactable = false;
  pointer.down(0, {900, 450}, items);
  pointer.up(0, {900, 450}, items);
  pointer.flush(e());
  e().frame(1.0 / 60);
  EXPECT_EQ(c.presses, 1);
  // The list was collected while the button was still interactable, yet the look is Disabled: the
  // flag is read from the button itself.
  pointer.refresh(items);
  EXPECT_EQ(pointer.look(playButton), UiPointer::Look::Disabled);
}

TEST_F(UiSceneTest, HoverLooksFollowTheMouse) {
  PressCounter& c = counter();
  Object& root = canvas();
  Object& play = element("Play", &root, {800, 400, 300, 100});
  image(play);
  Button& b = button(play, c);
  e().enterWorld(root);
  auto items = collectUi(e());
  UiPointer pointer;
  // The mouse position is kept until the next call, and nullopt means that the mouse is over
  // nothing. Either way the looks change only at refresh.
  pointer.hover(Vec2{900, 450});
  pointer.refresh(items);
  EXPECT_EQ(pointer.look(b), UiPointer::Look::Hover);
  pointer.hover(std::nullopt);
  pointer.refresh(items);
  EXPECT_EQ(pointer.look(b), UiPointer::Look::Normal);
}

TEST_F(UiSceneTest, DraggingASliderSetsItsValueThroughUiEvents) {
  PressCounter& c = counter();
  Object& root = canvas();
  // The bar has no image: a slider is grabbed anywhere in its own rect. It spans x 460 to 1460, so
  // 710 is (710 - 460) / 1000 = 0.25 of the way.
  Object& bar = element("Volume", &root, {460, 500, 1000, 80});
  auto& slider = bar.addComponent<Slider>();
  slider.onValueChanged.bindings.push_back({engine::Ref<engine::Component>(&c), "Volume", {}});
  e().enterWorld(root);
  auto items = collectUi(e());
  UiPointer pointer;

  pointer.down(0, {710, 540}, items);  // a quarter of the way
  pointer.move(0, {960, 540}, items);  // half way
  pointer.move(0, {1210, 540}, items);  // three quarters: the latest value of the frame wins
  pointer.flush(e());
  // Neither the drag nor flush writes the value. It changes in the engine's frame, together with
  // the call to onValueChanged.
  EXPECT_FLOAT_EQ(slider.value(), 0);
  e().frame(1.0 / 60);
  EXPECT_FLOAT_EQ(slider.value(), 0.75f);
  // The three positions of one frame make a single change, so a listener never sees 0.25 or 0.5.
  EXPECT_EQ(c.values, (std::vector<float>{0.75f}));

  // The drag belongs to the slider from the press until the release, so moves outside its rect
  // still count. Here 2000 is past the right end at 1460 and gives the maximum.
  pointer.move(0, {2000, 100}, items);  // past the end, off the slider: clamped
  pointer.up(0, {2000, 100}, items);
  pointer.flush(e());
  e().frame(1.0 / 60);
  EXPECT_FLOAT_EQ(slider.value(), 1);
  EXPECT_FALSE(pointer.dragging(slider));

  // A slider that is not interactable does not move.
  slider.interactable = false;
  // This press is at the left end and would set 0 if it were accepted.
  pointer.down(0, {460, 540}, items);
  pointer.up(0, {460, 540}, items);
  pointer.flush(e());
  e().frame(1.0 / 60);
  EXPECT_FLOAT_EQ(slider.value(), 1);
}

TEST_F(UiSceneTest, SliderValuesMapTheRectOntoTheRangeEitherWayRound) {
  Slider s;
  const Rect r{100, 0, 200, 20};
  s.minValue = 0;
  s.maxValue = 10;
  // The point 150 is (150 - 100) / 200 = a quarter along the rect, so a range of 0 to 10 gives
  // 2.5. Points outside the rect give the nearer end.
  EXPECT_FLOAT_EQ(sliderValueAt(s, r, 150), 2.5f);
  EXPECT_FLOAT_EQ(sliderValueAt(s, r, 0), 0);
  EXPECT_FLOAT_EQ(sliderValueAt(s, r, 400), 10);
  // With the ends swapped the value falls from left to right: 1 + 0.25 × (-1 - 1) = 0.5. Clamping
  // has to work on the share of the rect, since the minimum is above the maximum.
  s.minValue = 1;
  s.maxValue = -1;
  EXPECT_FLOAT_EQ(sliderValueAt(s, r, 150), 0.5f);
}

TEST(TouchTrackerTest, EachTouchShowsEveryPhaseOnceAFrame) {
  using Phase = engine::Touch::Phase;
  TouchTracker t;
  // Each call uses up one frame of the tracker, so the expectations below depend on their order.
  auto phases = [&] {
    std::vector<std::pair<int, Phase>> out;
    for (const auto& touch : t.nextFrame()) out.emplace_back(touch.fingerId, touch.phase);
    return out;
  };
  using V = std::vector<std::pair<int, Phase>>;

  // A click quicker than a frame still begins, then ends.
  t.press(0, {10, 10});
  // Both events arrive before the first frame is asked for. The end is held back one frame,
  // otherwise code that waits for Began would miss the click.
  t.release(0, {10, 10});
  EXPECT_EQ(phases(), (V{{0, Phase::Began}}));
  EXPECT_EQ(phases(), (V{{0, Phase::Ended}}));
  EXPECT_EQ(phases(), V{});

  // A held mouse and a finger.
  t.press(0, {10, 10});
  // Finger 0 can begin again because its earlier touch was reported as ended and then dropped.
  t.press(1, {500, 300});
  EXPECT_EQ(phases(), (V{{0, Phase::Began}, {1, Phase::Began}}));
  EXPECT_EQ(phases(), (V{{0, Phase::Stationary}, {1, Phase::Stationary}}));
  t.move(1, {520, 300});
  t.move(0, {10, 10});  // no change of place: still stationary
  EXPECT_EQ(phases(), (V{{0, Phase::Stationary}, {1, Phase::Moved}}));
  // Ends every touch still down without being given positions, so each one ends where it was last
  // seen.
  t.releaseAll();
  auto last = t.nextFrame();
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1].phase, Phase::Ended);
  EXPECT_EQ(last[1].position, (Vec2{520, 300}));
  EXPECT_TRUE(t.nextFrame().empty());
}

TEST(KeyStateTest, KeysAreHeldByLowerCaseName) {
  KeyState k;
  k.set("W", true);
  k.set("Left Shift", true);
  EXPECT_TRUE(k.held("w"));
  EXPECT_TRUE(k.held("left shift"));
  // The key went down as "W" and comes up as "w". Names are lowered when stored, so both mean one
  // entry and the key is not left held.
  k.set("w", false);
  EXPECT_FALSE(k.held("w"));
  // Left Shift is still down at this point, so the empty set shows that releaseAll clears keys
  // that had no release of their own.
  k.releaseAll();
  EXPECT_TRUE(k.all().empty());
}

}  // namespace
}  // namespace stopline::window
