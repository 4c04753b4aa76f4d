/*
 * Connects a banner view to the SDK core: create() registers it in the core's list, loadAd() sends
 * a request whose answer sets the loaded flag or raises the failure, and destroy() takes the view
 * off that list. The core is held weakly, so a view can outlive it.
 */
#include "platform/adsdk/banner_view.h"

#include <utility>

#include "platform/adsdk/ad_sdk.h"
#include "platform/adsdk/sdk_core.h"
#include "platform/engine/log.h"

namespace stopline::adsdk {

std::shared_ptr<BannerView> BannerView::create(AdSdk& sdk, std::string adUnitId, AdSize size,
                                               AdPosition position) {
  auto banner = std::make_shared<BannerView>(Token{}, sdk, std::move(adUnitId), size, position);
  // Registered after construction because the core's list takes a shared_ptr; with the core gone
  // the serial stays 0.
  if (auto core = banner->core_.lock()) banner->serial_ = core->addBanner(banner);
  return banner;
}

BannerView::BannerView(Token, AdSdk& sdk, std::string adUnitId, AdSize size, AdPosition position)
    : core_(sdk.core_), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

void BannerView::loadAd(const AdRequest&) {
  if (destroyed_) return;
  auto core = core_.lock();
  if (!core) {
    engine::log::error("ad sdk: banner load ignored: the ad SDK has shut down");
    return;
  }
  auto self = shared_from_this();
  core->request(AdFormat::Banner, adUnitId_, [self](const std::optional<AdError>& error) {
    // destroy() may run while the load is in flight; the captured self keeps the view alive for
    // this check.
    if (self->destroyed_) return;
    if (error) {
      self->onAdFailedToLoad.raise(*error);
      return;
    }
    self->loaded_ = true;
    self->onAdLoaded.raise();
  });
}

void BannerView::hide() {
  if (!destroyed_) visible_ = false;
}

void BannerView::show() {
  if (!destroyed_) visible_ = true;
}

void BannerView::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  visible_ = false;
  // Last: the SDK's list may hold the only other reference to this view.
  if (auto core = core_.lock()) core->removeBanner(this);
}

}  // namespace stopline::adsdk
