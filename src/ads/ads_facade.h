/*
 * One macro list drives the whole class: it is expanded here into declarations, and again for the
 * definitions and the registered operations. The three therefore cannot drift apart. The script
 * holds no state of its own.
 */
#pragma once
// Ad buttons without code of their own: each operation calls the ad manager's operation of
// the same name. (There is none for the standard top banner.)
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

// X receives a bare name. An entry needs an AdsManager method of that spelling, callable without
// arguments; a returned value is dropped. The spelling also becomes the operation's registered
// name, so renaming an entry changes the name by which the operation is found.
#define STOPLINE_ADS_FACADE(X) \
  X(hideAllAdmobBanners) X(hideAdmobBottomBanner) X(hideAdmobBottomLeftBanner) \
  X(hideAdmobBottomRightBanner) X(hideAdmobTopBanner) X(hideAdmobTopLeftBanner) \
  X(hideAdmobTopRightBanner) X(showAdmobAdpativeBannerBottom) X(showAdmobAdpativeBannerBottomLeft) \
  X(showAdmobAdpativeBannerBottomRight) X(showAdmobAdpativeBannerTop) X(showAdmobAdpativeBannerTopLeft) \
  X(showAdmobAdpativeBannerTopRight) X(ShowAdmobAppOpenAd) X(showAdMobBannerBottom) \
  X(showAdMobBannerBottomLeft) X(showAdMobBannerBottomRight) X(showAdMobBannerTopLeft) \
  X(showAdMobBannerTopRight) X(Showadmobinsplash) X(showAdmobInterstitial) \
  X(showAdMobRectangleBannerBottom) X(showAdMobRectangleBannerBottomLeft) X(showAdMobRectangleBannerBottomRight) \
  X(showAdMobRectangleBannerTop) X(showAdMobRectangleBannerTopLeft) X(showAdMobRectangleBannerTopRight) \
  X(ShowAdmobRewardedInterstitial) X(ShowAdmobRewardedVideoAd) X(showAdMobSmartBannerBottom) \
  X(showAdMobSmartBannerBottomLeft) X(showAdMobSmartBannerBottomRight) X(showAdMobSmartBannerTop) \
  X(showAdMobSmartBannerTopLeft) X(showAdMobSmartBannerTopRight)

class ADS : public engine::Script {
 public:
#define STOPLINE_DECLARE(name) void name();
  STOPLINE_ADS_FACADE(STOPLINE_DECLARE)
#undef STOPLINE_DECLARE

  static void describe(engine::TypeBuilder<ADS>& t);
};

}  // namespace stopline
