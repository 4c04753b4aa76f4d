#include "menu/color_picker.h"

#include "core/global_script.h"

#include <memory>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/ui_manager.h"
#include "menu/vehicle_showroom.h"
#include "platform/engine/errors.h"

namespace stopline {
namespace {

using engine::Colour;
using engine::Material;
using engine::Object;
using engine::Texture;
using engine::Vec2;
using Vehicle = UIManager::VehicleSelection;

// A 256 × 256 wheel whose every pixel tells where it is: red = x / 255, green = y / 255.
std::shared_ptr<Texture> wheel(Texture::Wrap wrap) {
  auto t = std::make_shared<Texture>();
  t->name = "Wheel";
  t->width = t->height = 256;
  t->wrap = wrap;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) t->setPixel(x, y, {x / 255.0f, y / 255.0f, 0, 1});
  return t;
}

struct Pixel {
  int x, y;
  bool operator==(const Pixel&) const = default;
};
Pixel pixelOf(const Colour& c) {
  return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f)};
}
std::ostream& operator<<(std::ostream& os, const Pixel& p) { return os << "(" << p.x << ", " << p.y << ")"; }

// The formula alone: a 256 × 256 texture shown in a 128 × 128 rect at (100, 200) on screen.
TEST(ColorPickerPick, ScalesTheOffsetFromTheCornerAndLeavesTheEdgesToTheWrapMode) {
  struct Case {
    Vec2 offset;  // from the rect's lower-left corner, screen pixels
    Pixel clamp, repeat;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}},                  // the lower-left corner
      {{0.5f, 0.5f}, {1, 1}, {1, 1}},
      {{63.7f, 10.2f}, {127, 20}, {127, 20}},    // truncated, not rounded
      {{127.9f, 127.9f}, {255, 255}, {255, 255}},  // the last pixel inside
      {{128, 128}, {255, 255}, {0, 0}},          // the upper-right corner: pixel (256, 256)
      {{128, 64}, {255, 128}, {0, 128}},         // the right edge's middle: the wheel's rim
      {{-0.3f, -0.4f}, {0, 0}, {0, 0}},          // just outside: -0.6 truncates toward zero
      {{-1, 64}, {0, 128}, {254, 128}},          // -2
      {{200, -100}, {255, 0}, {144, 56}},        // far outside: (400, -200)
  };
  auto clamp = wheel(Texture::Wrap::Clamp);
  auto repeat = wheel(Texture::Wrap::Repeat);
  const Vec2 corner{100, 200}, size{128, 128};
  for (const Case& c : cases) {
    Vec2 point{corner.x + c.offset.x, corner.y + c.offset.y};
    SCOPED_TRACE(testing::Message() << "offset (" << c.offset.x << ", " << c.offset.y << ")");
    EXPECT_EQ(pixelOf(ColorPicker::pixelUnder(*clamp, corner, size, point)), c.clamp);
    EXPECT_EQ(pixelOf(ColorPicker::pixelUnder(*repeat, corner, size, point)), c.repeat);
  }
  // A wheel with no size on screen picks an edge pixel instead of going out of an int's range.
  EXPECT_EQ(pixelOf(ColorPicker::pixelUnder(*clamp, corner, {0, 0}, {110, 190})), (Pixel{255, 0}));
  EXPECT_EQ(pixelOf(ColorPicker::pixelUnder(*clamp, corner, {0, 0}, corner)), (Pixel{0, 0}));
}

// The showroom the picker paints: bus and taxi bodies 0 to 4, each with pieces 0 to 2 and
// sub-pieces 0 to 2 under piece 0, every piece with a renderer of two materials of its own.
class ColorPickerTest : public test::MenuTest {
 protected:
  ColorPicker* picker = nullptr;
  BusDataAssetChanger* buses = nullptr;
  TaxiDataAssetChanger* taxis = nullptr;
  engine::UIRect* wheelRect = nullptr;
  // Every paintable material and where it is (held here, so a destroyed part's stay readable).
  std::vector<std::pair<std::shared_ptr<Material>, std::string>> names;

  void SetUp() override {
    test::MenuTest::SetUp();
    UIManager::Instance.choices = std::make_shared<UIManager::MenuChoices>();

    Object& canvas = make("Canvas");
    auto& canvasRect = canvas.addComponent<engine::UIRect>();
    canvasRect.width = engine::kCanvasWidth;
    canvasRect.height = engine::kCanvasHeight;
    Object& wheelObject = make("Wheel", canvas);
    wheelRect = &wheelObject.addComponent<engine::UIRect>();
    wheelRect->x = 100;
    wheelRect->y = 200;
    wheelRect->width = wheelRect->height = 128;
    picker = &wheelObject.addComponent<ColorPicker>();
    picker->_texture = wheelRect;
    picker->refSprtie = wheel(Texture::Wrap::Clamp);
    picker->bus1_mat = material("bus1_mat");
    picker->bus2_mat = material("bus2_mat");
    for (int i = 0; i < 5; ++i) {
      picker->Buses.push_back(body("Buses[" + std::to_string(i) + "]"));
      picker->Cars.push_back(body("Cars[" + std::to_string(i) + "]"));
    }
    // The showrooms only need to be there and say what is on show.
    buses = &make("BusShowroom").addComponent<BusDataAssetChanger>();
    taxis = &make("TaxiShowroom").addComponent<TaxiDataAssetChanger>();
    BusDataAssetChanger::Instance = buses;
    TaxiDataAssetChanger::Instance = taxis;
    enter(canvas);
  }
  void TearDown() override {
    BusDataAssetChanger::Instance = {};
    TaxiDataAssetChanger::Instance = {};
    test::MenuTest::TearDown();
  }

  std::shared_ptr<Material> material(const std::string& name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = {0.5f, 0.5f, 0.5f, 1};
    names.emplace_back(m, name);
    return m;
  }
  void part(Object& o, const std::string& name) {
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.sharedMaterials.push_back(material(name + "#0"));
    r.sharedMaterials.push_back(material(name + "#1"));
  }
  Object& body(const std::string& name) {
    Object& b = make(name);
    part(b, name);
    for (int p = 0; p < 3; ++p) {
      Object& child = make(std::to_string(p), b);
      part(child, name + "/" + std::to_string(p));
      if (p == 0)
        for (int s = 0; s < 3; ++s) part(make(std::to_string(s), child), name + "/0/" + std::to_string(s));
    }
    return b;
  }

  // Where the colour went.
  std::vector<std::string> paintedWith(const Colour& c) const {
    std::vector<std::string> out;
    for (auto& [m, name] : names)
      if (m->color == c) out.push_back(name);
    return out;
  }
};

TEST_F(ColorPickerTest, PaintsTheBodyOfTheVehicleOnShowOnly) {
  struct Case {
    Vehicle type;
    int index;
    std::vector<std::string> painted;
  };
  const std::vector<Case> cases = {
      {Vehicle::Bus, 0, {"bus1_mat"}},
      {Vehicle::Bus, 1, {"bus2_mat"}},
      {Vehicle::Bus, 2, {"Buses[2]/0/0#0"}},
      {Vehicle::Bus, 3, {"Buses[3]/0/2#0"}},
      {Vehicle::Bus, 4, {}},
      {Vehicle::Taxi, 0, {"Cars[0]/2#1"}},
      {Vehicle::Taxi, 1, {"Cars[1]/0#0"}},
      {Vehicle::Taxi, 2, {"Cars[2]/0#1"}},
      {Vehicle::Taxi, 3, {"Cars[3]/0#1"}},
      {Vehicle::Taxi, 4, {}},
  };
  float shade = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.type == Vehicle::Bus ? "bus " : "taxi ") << c.index);
    UIManager::Instance->Vehicles = c.type;
    // The other showroom shows a vehicle that would be painted, were it asked.
    buses->selectedBus = c.type == Vehicle::Bus ? c.index : 0;
    taxis->selectedTaxi = c.type == Vehicle::Taxi ? c.index : 0;
    const Colour colour{0.1f, shade += 0.05f, 0.3f, 1};
    picker->SetActiveColor(colour);
    EXPECT_EQ(paintedWith(colour), c.painted);
    EXPECT_EQ(picker->selectedColor, colour);
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(ColorPickerTest, APressPicksTheWheelPixelUnderThePointer) {
  struct Case {
    int screenWidth, screenHeight;
    Vec2 pointer;
    Pixel picked;
  };
  const Case cases[] = {
      {1920, 1080, {100, 200}, {0, 0}},     // the wheel's lower-left corner
      {1920, 1080, {164, 232}, {128, 64}},
      {1920, 1080, {228, 328}, {255, 255}},  // the upper-right corner, clamped
      // Half the reference size: the wheel is 64 × 64 at (50, 100) on screen.
      {960, 540, {82, 116}, {128, 64}},
  };
  UIManager::Instance->Vehicles = Vehicle::Bus;
  buses->selectedBus = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight << " at (" << c.pointer.x << ", "
                                    << c.pointer.y << ")");
    eng().screen() = {c.screenWidth, c.screenHeight};
    eng().input().pointer = c.pointer;
    press(*picker, "OnClickPickColor");
    EXPECT_EQ(pixelOf(picker->selectedColor), c.picked);
    EXPECT_EQ(paintedWith(picker->selectedColor), std::vector<std::string>{"bus2_mat"});
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(ColorPickerTest, WhatIsMissingIsALoggedErrorAndPaintsNothing) {
  const Colour colour{1, 0, 0, 1};
  UIManager::Instance->Vehicles = Vehicle::Taxi;
  taxis->selectedTaxi = 0;
  eng().destroy(picker->Cars[0]->child(2));  // the taxi's painted part is gone
  frame();
  press(*picker, "SetColor");
  EXPECT_EQ(errors().size(), 1u);

  EXPECT_TRUE(paintedWith(colour).empty());
}

// Back from a won level the menu opens a level list, and from its mode panel the livery
// panel: the showrooms were not opened in this visit. The wheel paints the chosen vehicle.
TEST_F(ColorPickerTest, WithoutItsShowroomTheWheelPaintsTheVehicleThePlayerChose) {
  BusDataAssetChanger::Instance = {};
  TaxiDataAssetChanger::Instance = {};
  const Colour colour{0.2f, 0.7f, 0.1f, 1};
  UIManager::Instance->Vehicles = Vehicle::Bus;
  GlobalScript::Selected_Bus = 3;
  picker->SetActiveColor(colour);
  EXPECT_EQ(paintedWith(colour), std::vector<std::string>{"Buses[3]/0/2#0"});
  UIManager::Instance->Vehicles = Vehicle::Taxi;
  GlobalScript::Selected_Taxi = 1;
  const Colour other{0.6f, 0.1f, 0.1f, 1};
  picker->SetActiveColor(other);
  EXPECT_EQ(paintedWith(other), std::vector<std::string>{"Cars[1]/0#0"});
  EXPECT_TRUE(errors().empty());
  GlobalScript::reset();
}

}  // namespace
}  // namespace stopline
