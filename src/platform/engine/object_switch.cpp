#include "platform/engine/object_switch.h"

#include <algorithm>

namespace stopline::engine {

void ActiveVariant::sync() {
  const std::size_t count = std::min(object().childCount(), sources.size());
  for (std::size_t i = 0; i < count; ++i) {
    const bool on = sources[static_cast<long long>(i)]->activeInHierarchy();
    if (object().child(static_cast<long long>(i)).activeSelf() != on) object().child(static_cast<long long>(i)).setActive(on);
  }
}

STOPLINE_REGISTER_SCRIPT(ObjectSwitch)
STOPLINE_REGISTER_SCRIPT(ActiveVariant)

}  // namespace stopline::engine
