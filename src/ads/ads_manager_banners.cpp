// The ad manager's banners: six screen positions, one slot each, four sizes.
#include "ads/ads_manager.h"

#include "platform/engine/engine.h"

namespace stopline {

using adsdk::AdPosition;
using adsdk::AdSizeKind;

// Returns a reference to the member itself, not a copy of the pointer, so placeBanner can empty
// and refill the manager's own slot through it.
std::shared_ptr<adsdk::BannerView>& AdsManager::bannerSlot(AdPosition position) {
  switch (position) {
    case AdPosition::Top: return bannerViewTop;
    case AdPosition::Bottom: return bannerViewBottom;
    case AdPosition::TopLeft: return bannerViewTopLeft;
    case AdPosition::TopRight: return bannerViewTopRight;
    case AdPosition::BottomLeft: return bannerViewBottomLeft;
    case AdPosition::BottomRight: return bannerViewBottomRight;
  }
  // A position outside the six cases shares the top slot, so a banner placed there replaces
  // whatever Top was holding.
  return bannerViewTop;
}

void AdsManager::showAdmobBanner(AdSizeKind size, AdPosition position) {
  placeBanner(size, position, admobBannerIds);
}

// Differs from showAdmobBanner only in the id it passes on. Both end in the same six slots, so a
// rectangle and a standard banner cannot be held at one position together.
void AdsManager::showAdmobBannerRectangle(AdSizeKind size, AdPosition position) {
  placeBanner(size, position, admobBannerLargeId);
}

// Replaces whatever the position holds with a newly requested banner. The two early returns come
// before the slot is touched, so a refused show changes nothing.
void AdsManager::placeBanner(AdSizeKind size, AdPosition position, const std::string& idSetting) {
  // With ads removed, a banner already at that position stays where it is.
  if (adsRemoved()) return;
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;

  // One banner per position, whatever its size: the old one goes before the new one is made.
  auto& slot = bannerSlot(position);
  // The old view is destroyed explicitly before the pointer is dropped, because resetting releases
  // only this share of it. For example, a standard banner at TopRight followed by a rectangle at
  // TopRight destroys the first, then fills bannerViewTopRight with the second.
  if (slot) {
    slot->destroy();
    slot.reset();
  }

  // The condition groups as (ShowTestAds || idSetting.empty()), so the configured id is used only
  // when test ads are off and the setting is filled in. Rectangles fall back to the same test id
  // as the other sizes.
  const std::string id = ShowTestAds || idSetting.empty() ? std::string(kTestBannerId) : idSetting;
  // The starting value keeps the size defined even for a kind that no case handles.
  adsdk::AdSize adSize = adsdk::AdSize::standard();
  switch (size) {
    case AdSizeKind::Standard: adSize = adsdk::AdSize::standard(); break;
    case AdSizeKind::Smart: adSize = adsdk::AdSize::smart(); break;
    case AdSizeKind::MediumRectangle: adSize = adsdk::AdSize::mediumRectangle(); break;
    // Fixed now, for the orientation the screen has and its full width.
    case AdSizeKind::Adaptive: adSize = adsdk::AdSize::currentOrientationAnchoredAdaptive(*ads); break;
  }
  // The new view stays in a local until its load has been requested. If creating or loading
  // throws, the slot is left empty instead of pointing at the destroyed view.
  auto banner = adsdk::BannerView::create(*ads, id, adSize, position);
  banner->loadAd(adsdk::AdRequest{});
  slot = std::move(banner);
}

// ---- standard ----
void AdsManager::showAdMobBannerTop() { showAdmobBanner(AdSizeKind::Standard, AdPosition::Top); }
void AdsManager::showAdMobBannerBottom() { showAdmobBanner(AdSizeKind::Standard, AdPosition::Bottom); }
void AdsManager::showAdMobBannerTopLeft() { showAdmobBanner(AdSizeKind::Standard, AdPosition::TopLeft); }
void AdsManager::showAdMobBannerTopRight() { showAdmobBanner(AdSizeKind::Standard, AdPosition::TopRight); }
void AdsManager::showAdMobBannerBottomLeft() { showAdmobBanner(AdSizeKind::Standard, AdPosition::BottomLeft); }
void AdsManager::showAdMobBannerBottomRight() { showAdmobBanner(AdSizeKind::Standard, AdPosition::BottomRight); }

// ---- smart ----
void AdsManager::showAdMobSmartBannerTop() { showAdmobBanner(AdSizeKind::Smart, AdPosition::Top); }
void AdsManager::showAdMobSmartBannerBottom() { showAdmobBanner(AdSizeKind::Smart, AdPosition::Bottom); }
void AdsManager::showAdMobSmartBannerTopLeft() { showAdmobBanner(AdSizeKind::Smart, AdPosition::TopLeft); }
void AdsManager::showAdMobSmartBannerTopRight() { showAdmobBanner(AdSizeKind::Smart, AdPosition::TopRight); }
void AdsManager::showAdMobSmartBannerBottomLeft() { showAdmobBanner(AdSizeKind::Smart, AdPosition::BottomLeft); }
void AdsManager::showAdMobSmartBannerBottomRight() { showAdmobBanner(AdSizeKind::Smart, AdPosition::BottomRight); }

// ---- medium rectangle ----
void AdsManager::showAdMobRectangleBannerTop() {
  showAdmobBannerRectangle(AdSizeKind::MediumRectangle, AdPosition::Top);
}
void AdsManager::showAdMobRectangleBannerBottom() {
  showAdmobBannerRectangle(AdSizeKind::MediumRectangle, AdPosition::Bottom);
}
void AdsManager::showAdMobRectangleBannerTopLeft() {
  showAdmobBannerRectangle(AdSizeKind::MediumRectangle, AdPosition::TopLeft);
}
void AdsManager::showAdMobRectangleBannerTopRight() {
  showAdmobBannerRectangle(AdSizeKind::MediumRectangle, AdPosition::TopRight);
}
void AdsManager::showAdMobRectangleBannerBottomLeft() {
  showAdmobBannerRectangle(AdSizeKind::MediumRectangle, AdPosition::BottomLeft);
}
void AdsManager::showAdMobRectangleBannerBottomRight() {
  showAdmobBannerRectangle(AdSizeKind::MediumRectangle, AdPosition::BottomRight);
}

// ---- anchored adaptive ----
void AdsManager::showAdmobAdpativeBannerTop() { showAdmobBanner(AdSizeKind::Adaptive, AdPosition::Top); }
// The adaptive size is worked out again on each call, so showing the banner again after a rotation
// replaces it with one sized for the new orientation.
void AdsManager::showAdmobAdpativeBannerBottom() { showAdmobBanner(AdSizeKind::Adaptive, AdPosition::Bottom); }
void AdsManager::showAdmobAdpativeBannerTopLeft() { showAdmobBanner(AdSizeKind::Adaptive, AdPosition::TopLeft); }
void AdsManager::showAdmobAdpativeBannerTopRight() { showAdmobBanner(AdSizeKind::Adaptive, AdPosition::TopRight); }
void AdsManager::showAdmobAdpativeBannerBottomLeft() {
  showAdmobBanner(AdSizeKind::Adaptive, AdPosition::BottomLeft);
}
void AdsManager::showAdmobAdpativeBannerBottomRight() {
  showAdmobBanner(AdSizeKind::Adaptive, AdPosition::BottomRight);
}

// ---- hiding: the banner is taken down for good and the slot emptied ----
void AdsManager::hideBanner(std::shared_ptr<adsdk::BannerView>& slot) {
  // An empty slot is accepted, so hides can be repeated or called for positions that never had a
  // banner. The slot comes in by reference, which lets the reset below empty the manager's own
  // member.
  if (!slot) return;
  slot->hide();
  slot->destroy();
  slot.reset();
}

void AdsManager::hideAdmobTopBanner() { hideBanner(bannerViewTop); }
void AdsManager::hideAdmobBottomBanner() { hideBanner(bannerViewBottom); }
void AdsManager::hideAdmobTopLeftBanner() { hideBanner(bannerViewTopLeft); }
void AdsManager::hideAdmobTopRightBanner() { hideBanner(bannerViewTopRight); }
void AdsManager::hideAdmobBottomLeftBanner() { hideBanner(bannerViewBottomLeft); }
void AdsManager::hideAdmobBottomRightBanner() { hideBanner(bannerViewBottomRight); }

// Consults neither the removal flag nor the SDK, so banners already up can still be taken down
// after ads are removed. Afterwards all six slots are empty and ShowBannersForAppOpenAd finds
// nothing to bring back.
void AdsManager::hideAllAdmobBanners() {
  hideAdmobTopBanner();
  hideAdmobBottomBanner();
  hideAdmobBottomLeftBanner();
  hideAdmobBottomRightBanner();
  hideAdmobTopLeftBanner();
  hideAdmobTopRightBanner();
}

// ---- while an app-open ad is on screen the banners are hidden, not destroyed ----
void AdsManager::HideBannersForAppOpenAd() {
  // Loops over the addresses of the slots, so the members are used directly and no shared pointers
  // are copied. Each slot keeps its view, which lets the matching show bring back the same banner
  // without a new request.
  for (auto* slot : {&bannerViewTop, &bannerViewTopLeft, &bannerViewTopRight, &bannerViewBottom,
                     &bannerViewBottomLeft, &bannerViewBottomRight})
    if (*slot) (*slot)->hide();
}

void AdsManager::ShowBannersForAppOpenAd() {
  // Touches only slots that are still filled: a banner removed through one of the hideAdmob
  // methods while the app-open ad was up stays gone.
  for (auto* slot : {&bannerViewTop, &bannerViewTopLeft, &bannerViewTopRight, &bannerViewBottom,
                     &bannerViewBottomLeft, &bannerViewBottomRight})
    if (*slot) (*slot)->show();
}

}  // namespace stopline
