#pragma once
// Paint for the vehicle shown in the bus or taxi showroom. The player presses the colour wheel;
// the picker reads the colour of the wheel's texture under the pointer and puts it on the body
// material of the vehicle on show. Materials stay loaded for the whole run, so the colour also
// shows on every vehicle that shares the material, in the game scene too, until the game
// restarts; nothing is stored.
//
// Which material a bus or taxi has as its body is fixed by the vehicle's model (the tables in
// color_picker.cpp): buses 0 and 1 have their own materials, the others are reached through the
// renderers of their bodies' parts. Vehicles without an entry are not painted.
#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

class ColorPicker : public engine::Script {
 public:
  engine::Ref<engine::UIRect> _texture;        // the colour wheel on screen
  engine::ResRef<engine::Texture> refSprtie;   // the wheel's image, read pixel by pixel
  engine::Colour selectedColor;                // the last colour picked
  engine::Array<engine::ObjectRef> Buses;      // the showroom's bus bodies, by bus index
  engine::Array<engine::ObjectRef> Cars;       // the showroom's taxi bodies, by taxi index
  engine::ResRef<engine::Material> bus1_mat;   // body of bus 0
  engine::ResRef<engine::Material> bus2_mat;   // body of bus 1
  engine::ObjectRef spheretest;                // placed in the scene; the picker does not use it

  // A press on the colour wheel.
  void OnClickPickColor();
  // Picks the colour under the pointer and paints the vehicle on show with it.
  void SetColor();
  // Paints the vehicle on show (the bus or the taxi, by the vehicle type chosen in the menu).
  void SetActiveColor(engine::Colour c);

  // The wheel's pixel under a screen point: the offset from the wheel's lower-left corner,
  // scaled from the rect's size on screen to the texture's size, truncated toward zero.
  // Coordinates past the texture's edge are the texture's wrap mode's business.
  static engine::Colour pixelUnder(const engine::Texture& wheel, engine::Vec2 corner, engine::Vec2 size,
                                   engine::Vec2 point);

  static void describe(engine::TypeBuilder<ColorPicker>& t) {
    t.field("_texture", &ColorPicker::_texture)
        .field("refSprtie", &ColorPicker::refSprtie)
        .field("selectedColor", &ColorPicker::selectedColor)
        .field("Buses", &ColorPicker::Buses)
        .field("Cars", &ColorPicker::Cars)
        .field("bus1_mat", &ColorPicker::bus1_mat)
        .field("bus2_mat", &ColorPicker::bus2_mat)
        .field("spheretest", &ColorPicker::spheretest)
        .op("OnClickPickColor", &ColorPicker::OnClickPickColor)
        .op("SetColor", &ColorPicker::SetColor);
  }
};

}  // namespace stopline
