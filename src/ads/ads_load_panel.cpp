/*
 * Runs a timed ad break each time the panel is activated. The ad calls sit inside guards, apart
 * from the waits and the closing step, so an error in them does not keep the panel open.
 */
#include "ads/ads_load_panel.h"

#include "ads/ads_manager.h"
#include "game/game_play_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace stopline {


void AdsLoadPanel::onActivate() { startSequence("adBreak", adBreak()); }

engine::Sequence AdsLoadPanel::adBreak() {
  // Read before the waits, because the active scene may be another one two seconds later.
  const std::string scene = engine().activeSceneName();
  // Without an ad manager the break still closes its panel on time.
  engine().guard(this, "sequence adBreak", [] { AdsManager::live().hideAllAdmobBanners(); });
  co_await engine::waitSeconds(1);
  engine().guard(this, "sequence adBreak", [] {
    AdsManager::live().showAdmobInterstitial();
    AdsManager::live().showAdMobRectangleBannerBottomLeft();
  });
  co_await engine::waitSeconds(1);
  if (scene == "MainMenu") UIManager::Instance.live().adsLoadPanel->setActive(false);
  else if (scene == "GameScene") {
    GamePlayManager::live().adsLoadPanel->setActive(false);
  }
}

STOPLINE_REGISTER_SCRIPT(AdsLoadPanel)

}  // namespace stopline
