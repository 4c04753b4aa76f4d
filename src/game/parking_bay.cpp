/*
 * Shapes a parking bay from one size vector and lights its lines while a vehicle stands properly
 * in it. The layout places lines, cones and end volume in the bay's own axes, with separate
 * arithmetic for parallel bays. Each frame the nearest vehicle is turned into those same axes and
 * checked for heading, then wheel by wheel. Materials change only when the result flips.
 */
#include "game/parking_bay.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/errors.h"
#include "platform/engine/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_package.h"

namespace stopline {

void ParkingBay::layOut() {
  const float w = size.x, h = size.y, l = size.z;
  // The highlight and the end volume sit inside the area, so zeroing it makes their positions
  // offsets from the bay's centre.
  area->localPosition = {};
  highlight->localPosition = {0, 0.04f, 0};
  highlight->localScale = {w - 0.3f, 0.02f, l};
  lineRight->localPosition = {w / 2, 0.045f, 0};
  lineRight->localScale = {0.15f, 0.01f, l};
  lineBack->localPosition = {0, 0.045f, l / 2};
  // The extra 0.15 is one line's width: half at each end, so the back line covers the corners of
  // the side lines.
  lineBack->localScale = {w + 0.15f, 0.01f, 0.15f};
  auto* volume = end->getComponent<engine::TriggerVolume>();
  if (!volume) throw engine::ScriptError(fmt::format("ParkingBay '{}': its end carries no TriggerVolume", object().name()));
  volume->center = {};
  if (parallel) {
    // Open on its left: the left line runs across the front end instead; the cones on the kerb.
    lineLeft->localPosition = {0, 0.045f, -l / 2};
    lineLeft->localScale = {w + 0.15f, 0.01f, 0.15f};
    coneLeft->localPosition = {w / 2 + 0.8f, 0.45f, -l / 2};
    coneRight->localPosition = {w / 2 + 0.8f, 0.45f, l / 2};
    // The end volume: a strip on the kerb side of the middle, a third of the bay long.
    end->localPosition = {std::max(0.0f, w / 2 - 1.1f), h / 2, 0};
    // A bay 4 wide and 5.4 long gets a strip centred at x = 0.9, from 0.7 to 1.1, and 1.62 long.
    // The max above keeps the centre from crossing to the open side in bays narrower than 2.2.
    volume->size = {0.4f, h, l * 0.3f};
    return;
  }
  lineLeft->localPosition = {-w / 2, 0.045f, 0};
  lineLeft->localScale = {0.15f, 0.01f, l};
  coneLeft->localPosition = {-w / 2, 0.45f, -(l / 2 + 0.7f)};
  coneRight->localPosition = {w / 2, 0.45f, -(l / 2 + 0.7f)};
  // The end volume: across the back, as deep as a fourteenth of the bay (at least 0.6 m).
  const float depth = std::max(0.6f, l / 14);
  // For a length of 5.4 the depth is 0.6 and the centre 1.9, so the volume runs from 1.6 to 2.2,
  // half a metre short of the back line.
  end->localPosition = {0, h / 2, l / 2 - 0.5f - depth / 2};
  volume->size = {w * 0.3f, h, depth};
}

void ParkingBay::onFrame() {
  bool inside = false;
  const engine::Object& bay = object();
  if (auto* v = vehicle::nearestVehicle(engine(), bay.position()); v && v->wheels.size() > 0) {
    const engine::Quat inv = bay.rotation().inverse();
    const engine::Vec3 along = inv.rotate(v->forward());
    // Taking z without its sign folds tail in onto nose in: a heading 170 degrees from the bay's
    // counts as 10 off and passes the default limit of 12.
    const float off = std::fabs(std::atan2(along.x, std::fabs(along.z))) * engine::kDegreesPerRadian;
    inside = off <= alignment;
    for (long long i = 0; inside && i < static_cast<long long>(v->wheels.size()); ++i) {
      const engine::Object* w = v->wheels[i].get();
      // An unset wheel is skipped and does not count as outside.
      if (!w) continue;
      const engine::Vec3 p = inv.rotate(w->position() - bay.position());
      // Height is ignored. In a 4 by 5.4 bay every wheel centre needs x within 2 and z within 2.7
      // of the middle.
      inside = std::fabs(p.x) < size.x / 2 && std::fabs(p.z) < size.z / 2;
    }
  }
  if (inside == inside_) return;
  inside_ = inside;
  for (const engine::ObjectRef* line : {&lineLeft, &lineRight, &lineBack}) {
    auto* r = line->get() ? (*line)->getComponent<engine::MeshRenderer>() : nullptr;
    if (!r) continue;
    if (inside) {
      // Taken once, before the first swap, from the first line that has a renderer. All three
      // lines get it back, so they need to share one material.
      if (!unlit_) unlit_ = r->material();
      if (lit) r->setMaterial(lit);
    } else if (unlit_) {
      r->setMaterial(unlit_);
    }
  }
}

std::vector<std::string> ParkingBay::checkSize(const engine::WrittenComponent& c) {
  auto s = c.vector("size");
  if (!s) return {"a ParkingBay needs its size: size: [width, height, length] in metres"};
  // Written as a negated test so that NaN is refused too. The width limit also keeps the
  // highlight, 0.3 narrower than the bay, above zero.
  if (!(s->x > 0.5f && s->y > 0 && s->z > 2))
    return {fmt::format("ParkingBay.size: width above 0.5, height above 0, length above 2; got [{}, {}, {}]", s->x, s->y,
                        s->z)};
  return {};
}

void ParkingBay::describe(engine::TypeBuilder<ParkingBay>& t) {
  t.field("size", &ParkingBay::size)
      .field("area", &ParkingBay::area)
      .field("highlight", &ParkingBay::highlight)
      .field("end", &ParkingBay::end)
      .field("coneLeft", &ParkingBay::coneLeft)
      .field("coneRight", &ParkingBay::coneRight)
      .field("lineLeft", &ParkingBay::lineLeft)
      .field("lineRight", &ParkingBay::lineRight)
      .field("lineBack", &ParkingBay::lineBack)
      .field("lit", &ParkingBay::lit)
      .field("alignment", &ParkingBay::alignment)
      .field("parallel", &ParkingBay::parallel)
      .readOnly("vehicleInside", &ParkingBay::vehicleInside)
      .check(checkSize);
}

STOPLINE_REGISTER_SCRIPT(ParkingBay)

}  // namespace stopline
