/*
 * Expands the facade's list twice: into methods that look up the live manager at call time, and
 * into the script operations bound to them.
 */
#include "ads/ads_facade.h"

#include "ads/ads_manager.h"
#include "platform/engine/errors.h"

namespace stopline {


#define STOPLINE_FORWARD(name) \
  void ADS::name() { AdsManager::live().name(); }
STOPLINE_ADS_FACADE(STOPLINE_FORWARD)
#undef STOPLINE_FORWARD

void ADS::describe(engine::TypeBuilder<ADS>& t) {
#define STOPLINE_OP(name) t.op(#name, &ADS::name);
  STOPLINE_ADS_FACADE(STOPLINE_OP)
#undef STOPLINE_OP
}

STOPLINE_REGISTER_SCRIPT(ADS)

}  // namespace stopline
