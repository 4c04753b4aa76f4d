#include "platform/engine/object_switch.h"

namespace stopline::engine {

STOPLINE_REGISTER_SCRIPT(ObjectSwitch)

}  // namespace stopline::engine
