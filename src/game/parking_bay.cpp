#include "game/parking_bay.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/errors.h"
#include "platform/engine/physics.h"

namespace stopline {

void ParkingBay::layOut() {
  const float w = size.x, h = size.y, l = size.z;
  area->localPosition = {};
  highlight->localPosition = {0, 0.04f, 0};
  highlight->localScale = {w - 0.3f, 0.02f, l};
  lineLeft->localPosition = {-w / 2, 0.045f, 0};
  lineLeft->localScale = {0.15f, 0.01f, l};
  lineRight->localPosition = {w / 2, 0.045f, 0};
  lineRight->localScale = {0.15f, 0.01f, l};
  lineBack->localPosition = {0, 0.045f, l / 2};
  lineBack->localScale = {w + 0.15f, 0.01f, 0.15f};
  coneLeft->localPosition = {-w / 2, 0.45f, -(l / 2 + 0.7f)};
  coneRight->localPosition = {w / 2, 0.45f, -(l / 2 + 0.7f)};
  // The end volume: across the back, as deep as a fourteenth of the bay (at least 0.6 m).
  const float depth = std::max(0.6f, l / 14);
  end->localPosition = {0, h / 2, l / 2 - 0.5f - depth / 2};
  auto* volume = end->getComponent<engine::TriggerVolume>();
  if (!volume) throw engine::ScriptError(fmt::format("ParkingBay '{}': its end carries no TriggerVolume", object().name()));
  volume->center = {};
  volume->size = {w * 0.3f, h, depth};
}

std::vector<std::string> ParkingBay::checkSize(const engine::WrittenComponent& c) {
  auto s = c.vector("size");
  if (!s) return {"a ParkingBay needs its size: size: [width, height, length] in metres"};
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
      .check(checkSize);
}

STOPLINE_REGISTER_SCRIPT(ParkingBay)

}  // namespace stopline
