#include "menu/color_picker.h"

#include <climits>
#include <cmath>
#include <span>
#include <string>

#include "core/global_script.h"
#include "menu/ui_manager.h"
#include "menu/vehicle_showroom.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace stopline {

namespace {

// A painted part of a vehicle body: the child reached from the body by `path` (child path[0],
// then its child path[1]...), whose renderer's material in `slot` is the body paint.
struct BodyPart {
  int vehicle;  // index in the showroom's catalogue
  int path[2];
  int depth;
  int slot;
};

// Buses 0 and 1 are painted through their materials (`bus1_mat`, `bus2_mat`).
constexpr BodyPart kBusParts[] = {
    {2, {0, 0}, 2, 0},  // child 0 of child 0, first material
    {3, {0, 2}, 2, 0},  // child 2 of child 0, first material
};

constexpr BodyPart kTaxiParts[] = {
    {0, {2}, 1, 1},  // child 2, second material
    {1, {0}, 1, 0},  // child 0, first material
    {2, {0}, 1, 1},  // child 0, second material
    {3, {0}, 1, 1},  // child 0, second material
};

// The picked coordinate as an int, truncated toward zero. A coordinate beyond what an int holds
// (a wheel shown with no size) stops at the int's range, so the texture's wrap mode still
// resolves it.
int truncated(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// Paints the part of `bodies[index]` the table names for that vehicle; a vehicle without an
// entry is not painted.
void paintPart(const engine::Array<engine::ObjectRef>& bodies, std::span<const BodyPart> parts, int index,
               const engine::Colour& c) {
  for (const BodyPart& part : parts) {
    if (part.vehicle != index) continue;
    engine::Object* o = &*bodies[index];
    for (int d = 0; d < part.depth; ++d) o = &o->child(part.path[d]);
    auto* renderer = o->getComponent<engine::MeshRenderer>();
    if (!renderer) throw engine::MissingReference((std::string(bodies.label()) + " (the body's mesh renderer)").c_str());
    renderer->sharedMaterials[part.slot]->setColor("_Color", c);
    return;
  }
}

// The vehicle to paint: the one on show in its showroom, or, when the showroom has not been
// opened in this visit to the menu (back from a won level to a livery panel), the one the
// player chose, which is the one the game drives.
int busToPaint() {
  if (auto* showroom = BusDataAssetChanger::Instance.get()) return showroom->selectedBus;
  return GlobalScript::Selected_Bus;
}
int taxiToPaint() {
  if (auto* showroom = TaxiDataAssetChanger::Instance.get()) return showroom->selectedTaxi;
  return GlobalScript::Selected_Taxi;
}

}  // namespace

void ColorPicker::OnClickPickColor() { SetColor(); }

engine::Colour ColorPicker::pixelUnder(const engine::Texture& wheel, engine::Vec2 corner, engine::Vec2 size,
                                       engine::Vec2 point) {
  float x = (point.x - corner.x) * (static_cast<float>(wheel.width) / size.x);
  float y = (point.y - corner.y) * (static_cast<float>(wheel.height) / size.y);
  return wheel.getPixel(truncated(x), truncated(y));
}

void ColorPicker::SetColor() {
  engine::Vec2 p = _texture->worldPosition();
  engine::Rect onScreen = _texture->screenRect();
  engine::Vec2 m = engine().input().pointer;
  engine::Colour c = pixelUnder(*refSprtie, p, {onScreen.width, onScreen.height}, m);
  selectedColor = c;
  SetActiveColor(c);
}

void ColorPicker::SetActiveColor(engine::Colour c) {
  selectedColor = c;
  switch (UIManager::Instance->Vehicles) {
    case UIManager::VehicleSelection::Bus: {
      int bus = busToPaint();
      if (bus == 0)
        bus1_mat->setColor("_Color", c);
      else if (bus == 1)
        bus2_mat->setColor("_Color", c);
      else
        paintPart(Buses, kBusParts, bus, c);
      break;
    }
    case UIManager::VehicleSelection::Taxi:
      paintPart(Cars, kTaxiParts, taxiToPaint(), c);
      break;
  }
}

STOPLINE_REGISTER_SCRIPT(ColorPicker)

}  // namespace stopline
