#pragma once
// A parking bay laid out from its size: the painted lines along its sides and across its back,
// the area the objective's OK button reveals, two cones at its mouth and the end volume at its
// back whose tag ends the level. The bay points along its object's +z: the vehicle drives in
// from -z. Its parts are the objects of a bay template (CarParkingBay, BusParkingBay); the
// layout is done when the bay is first switched on, before anything can reach it.
#include <string>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class ParkingBay : public engine::Script {
 public:
  // Width between the lines (the cones stand on them), height of the end volume, length.
  engine::Vec3 size{4, 1.8, 5.4};
  // `area` is shown by the objective's OK button; `highlight` and `end` are inside it.
  engine::ObjectRef area, highlight, end, coneLeft, coneRight, lineLeft, lineRight, lineBack;

  void onCreate() override { layOut(); }
  void layOut();

  static void describe(engine::TypeBuilder<ParkingBay>& t);
  static std::vector<std::string> checkSize(const engine::WrittenComponent& c);
};

}  // namespace stopline
