/*
 * Runs the menu's loading break: activation swaps the banners and starts a timed sequence, which
 * requests an interstitial and then closes the screen. The ad calls sit inside guards so that a
 * missing manager does not keep the screen from closing.
 */
#include "ads/mainmenumanager.h"

#include "ads/adscalling.h"
#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"

namespace stopline {


void mainmenumanager::onActivate() {
  engine().guard(this, "activation", [] {
    AdsManager& a = AdsManager::live();
    // Clearing everything first matters for Top and Bottom: the four shows below replace only the
    // corner slots, so a banner in either of those would otherwise remain.
    a.hideAllAdmobBanners();
    a.showAdMobBannerTopLeft();
    a.showAdMobRectangleBannerTopRight();
    a.showAdMobBannerBottomRight();
    a.showAdMobRectangleBannerBottomLeft();
  });
  loadingScreen->setActive(true);
  startSequence("adBreak", adBreak());
}

engine::Sequence mainmenumanager::adBreak() {
  co_await engine::waitRealSeconds(1);
  engine().guard(this, "sequence adBreak", [this] {
    adscalling* network = engine().findFirst<adscalling>();
    // A menu without the network setting is a scene mistake: no interstitial, said once.
    if (!network) {
      engine::log::errorf("mainmenumanager on '{}': no active adscalling in the loaded scenes, so no interstitial",
                          object().path());
      // Leaves only the guarded lambda; the sequence still waits its second second and closes the
      // screen.
      return;
    }
    switch (network->AdNetwork) {
      case adscalling::AdType::Admobthenother: AdsManager::live().showAdmobInterstitialThenOther(); break;
      case adscalling::AdType::Otherthenadmob: AdsManager::live().showOtherThenAdmobInterstitial(); break;
      case adscalling::AdType::AdmobONLY: AdsManager::live().showAdmobInterstitial(); break;
      case adscalling::AdType::OtherONLY: AdsManager::live().showOther(); break;
    }
  });
  co_await engine::waitRealSeconds(1);
  // Read after both waits, so a change to the flag during the two seconds still counts. When it is
  // set, the screen, this object and the banners all stay.
  if (mainLoading) co_return;
  loadingScreen->setActive(false);
  engine().destroy(object());
}

void mainmenumanager::onDeactivate() {
  engine().guard(this, "deactivation", [] { AdsManager::live().hideAllAdmobBanners(); });
}

STOPLINE_REGISTER_SCRIPT(mainmenumanager)

}  // namespace stopline
