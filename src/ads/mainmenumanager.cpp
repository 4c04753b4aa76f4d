#include "ads/mainmenumanager.h"

#include "ads/adscalling.h"
#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/log.h"

namespace stopline {

namespace {
AdsManager& ads() {
  if (!AdsManager::instance) throw engine::MissingReference("AdsManager.instance");
  return *AdsManager::instance;
}
}  // namespace

void mainmenumanager::onActivate() {
  engine().guard(this, "activation", [] {
    AdsManager& a = ads();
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
      return;
    }
    switch (network->AdNetwork) {
      case adscalling::AdType::Admobthenother: ads().showAdmobInterstitialThenOther(); break;
      case adscalling::AdType::Otherthenadmob: ads().showOtherThenAdmobInterstitial(); break;
      case adscalling::AdType::AdmobONLY: ads().showAdmobInterstitial(); break;
      case adscalling::AdType::OtherONLY: ads().showOther(); break;
    }
  });
  co_await engine::waitRealSeconds(1);
  if (mainLoading) co_return;
  loadingScreen->setActive(false);
  engine().destroy(object());
}

void mainmenumanager::onDeactivate() {
  engine().guard(this, "deactivation", [] { ads().hideAllAdmobBanners(); });
}

STOPLINE_REGISTER_SCRIPT(mainmenumanager)

}  // namespace stopline
