#pragma once
// How the game's log lines write a scene object: its name and kind, "Taxi2 (scene object)".
#include <string>

#include "platform/engine/object.h"

namespace stopline {

inline std::string textForm(const engine::Object& object) { return object.name() + " (scene object)"; }

}  // namespace stopline
