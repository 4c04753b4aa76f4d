#pragma once
// A multicast event of an ad object: every registration is called on every raise, in the order
// they were added. Adding the same handler twice registers it twice, and it then runs twice.
// Handlers are never removed one by one; an ad object is dropped together with its handlers.
//
// Only the SDK raises these events, and only on the main thread (from the callbacks it posts to
// the main-thread queue). A raise works on a copy of the list, so a handler added while the
// event is being raised is first called on the next raise.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace stopline::adsdk {

class AdSdk;
class FullScreenAd;
class InPlaceAd;
class CallbackLoadedAd;
class InterstitialAd;
class RewardedAd;
class RewardedInterstitialAd;
class AppOpenAd;
class BannerView;
namespace detail {
class SdkCore;
}

template <typename... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  AdEvent& operator+=(Handler handler) {
    add(std::move(handler));
    return *this;
  }
  void add(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  std::size_t handlerCount() const { return handlers_.size(); }

 private:
  friend class AdSdk;
  friend class FullScreenAd;
  friend class InPlaceAd;
  friend class CallbackLoadedAd;
  friend class InterstitialAd;
  friend class RewardedAd;
  friend class RewardedInterstitialAd;
  friend class AppOpenAd;
  friend class BannerView;
  friend class detail::SdkCore;

  void raise(const Args&... args) const {
    const auto snapshot = handlers_;
    for (const auto& handler : snapshot) handler(args...);
  }

  std::vector<Handler> handlers_;
};

}  // namespace stopline::adsdk
