#pragma once
// A banner view: an ad-unit id, a size and one of the six screen positions.
//
// A new view is placed on screen at once (visible) and shows an ad as soon as one has loaded;
// hide() and show() toggle it, destroy() takes it off screen for good. The view stays on
// screen until it is destroyed, also when the game drops its handle: destroy a banner before
// replacing it. Calls on a destroyed view do nothing. Banners do not refresh by themselves: one
// loadAd() is one request. A load that fails leaves the view on screen, empty.
//
// Events (posted to the main-thread queue; none after destroy()): onAdLoaded, onAdFailedToLoad.
// Main-thread only.
#include <memory>
#include <string>

#include "platform/adsdk/ad_event.h"
#include "platform/adsdk/ad_types.h"

namespace stopline::adsdk {

class BannerView : public std::enable_shared_from_this<BannerView> {
 private:
  struct Token {
    explicit Token() = default;
  };

 public:
  static std::shared_ptr<BannerView> create(AdSdk& sdk, std::string adUnitId, AdSize size,
                                            AdPosition position);
  BannerView(Token, AdSdk& sdk, std::string adUnitId, AdSize size, AdPosition position);
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void loadAd(const AdRequest& request);
  void hide();
  void show();
  void destroy();

  const std::string& adUnitId() const { return adUnitId_; }
  const AdSize& size() const { return size_; }
  AdPosition position() const { return position_; }
  bool isLoaded() const { return loaded_; }
  bool isVisible() const { return visible_ && !destroyed_; }
  bool isDestroyed() const { return destroyed_; }
  // Creation order among all banner views of the SDK; later ones are drawn on top.
  uint64_t serial() const { return serial_; }

  AdEvent<> onAdLoaded;
  AdEvent<AdError> onAdFailedToLoad;

 private:
  std::weak_ptr<detail::SdkCore> core_;
  std::string adUnitId_;
  AdSize size_;
  AdPosition position_;
  uint64_t serial_ = 0;
  bool loaded_ = false;
  bool visible_ = true;
  bool destroyed_ = false;
};

}  // namespace stopline::adsdk
