#include "platform/engine/object_switch.h"

#include "platform/engine/errors.h"

#include <fmt/format.h>

namespace stopline::engine {

std::vector<std::string> ActiveVariant::checkCounts(const WrittenComponent& c) {
  if (c.entries("sources") == c.childCount()) return {};
  return {fmt::format("ActiveVariant: {} sources for {} children; each child needs the source it follows, in order",
                      c.entries("sources"), c.childCount())};
}

// Sources and children are paired one to one (the loader checks the counts); an object built
// in code with a miscount is a mistake that stops here, not a wrong variant shown.
void ActiveVariant::sync() {
  if (object().childCount() != sources.size())
    throw ScriptError(fmt::format("ActiveVariant on '{}': {} sources for {} children", object().name(),
                                  sources.size(), object().childCount()));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const bool on = sources[static_cast<long long>(i)]->activeInHierarchy();
    if (object().child(static_cast<long long>(i)).activeSelf() != on) object().child(static_cast<long long>(i)).setActive(on);
  }
}

STOPLINE_REGISTER_SCRIPT(ObjectSwitch)
STOPLINE_REGISTER_SCRIPT(ActiveVariant)

}  // namespace stopline::engine
