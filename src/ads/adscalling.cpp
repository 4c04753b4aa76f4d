/*
 * Backs two ad buttons: one puts a copy of a template into the scene, the other hands over to the
 * live manager, and each throws when its target is missing.
 */
#include "ads/adscalling.h"

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace stopline {

void adscalling::adscall() {
  auto video = engine().resource<engine::Template>("VideoAd");
  if (!video) throw engine::MissingReference("the resource \"VideoAd\"");
  engine().instantiate(*video, nullptr, {}, {});
}

void adscalling::rewardedadcall() {
  AdsManager::live().rewardshow();
}

STOPLINE_REGISTER_SCRIPT(adscalling)

}  // namespace stopline
