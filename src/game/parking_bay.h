#pragma once
// A parking bay laid out from its size: the painted lines along its sides and across its back,
// the area the objective's OK button reveals, two cones at its mouth and the end volume at its
// back whose tag ends the level. The bay points along its object's +z: the vehicle drives in
// from -z. Its parts are the objects of a bay template (CarParkingBay, BusParkingBay); the
// layout is done when the bay is first switched on, before anything can reach it.
//
// A parallel bay lies along a kerb on its right (+x) and is entered from its left side, backing
// in between the vehicles parked before and behind it: its lines run along the kerb and across
// both ends, its cones stand on the kerb at the two ends, and its end volume is a strip along
// the kerb side of its middle, which a vehicle reaches once it is in beside the kerb.
#include <string>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/script.h"

namespace stopline {

class ParkingBay : public engine::Script {
 public:
  // Width between the lines (the cones stand on them), height of the end volume, length.
  engine::Vec3 size{4, 1.8, 5.4};
  // `area` is shown by the objective's OK button; `highlight` and `end` are inside it.
  engine::ObjectRef area, highlight, end, coneLeft, coneRight, lineLeft, lineRight, lineBack;
  // The lines' material while a vehicle stands in the bay, lined up with it (every wheel
  // between the lines, its heading within `alignment` degrees of the bay's, nose in or tail in).
  engine::ResRef<engine::Material> lit;
  float alignment = 12;
  bool parallel = false;

  bool vehicleInside() const { return inside_; }

  void onCreate() override { layOut(); }
  void onFrame() override;
  void layOut();

  static void describe(engine::TypeBuilder<ParkingBay>& t);
  static std::vector<std::string> checkSize(const engine::WrittenComponent& c);

 private:
  bool inside_ = false;
  engine::ResRef<engine::Material> unlit_;  // the lines' own material
};

}  // namespace stopline
