#include "ads/crosspromo.h"

#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace stopline {

std::int32_t Crosspromo::no = 0;

void Crosspromo::onActivate() { startSequence("rotate", rotate()); }

// The index moves on before it is used: after a fresh start the first tile shown is tile 1.
engine::Sequence Crosspromo::rotate() {
  while (true) {
    if (croosprmoton.empty()) throw engine::ScriptError("croosprmoton holds no tiles to show");
    ++no;
    if (no >= static_cast<std::int32_t>(croosprmoton.size())) no = 0;
    for (auto& tile : croosprmoton) tile->setActive(false);
    croosprmoton[no]->setActive(true);
    co_await engine::waitSeconds(4);
  }
}

STOPLINE_REGISTER_SCRIPT(Crosspromo)

}  // namespace stopline
