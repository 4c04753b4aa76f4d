/*
 * Takes full-screen ads from loading to showing and raises each format's events on the way. Both
 * kinds of load go through sendLoad(), whose completion calls settleLoad() to update the state
 * before an event or callback runs. A show goes through present() to the SDK core, which calls
 * back into the raise methods from the main-thread queue. The core is held weakly, so a load or
 * show after shutdown is logged and raises no event.
 */
#include "platform/adsdk/full_screen_ads.h"

#include <utility>

#include "platform/adsdk/ad_sdk.h"
#include "platform/adsdk/sdk_core.h"
#include "platform/engine/log.h"

namespace stopline::adsdk {
namespace {

void reportShutDown(AdFormat format, std::string_view what) {
  engine::log::errorf("ad sdk: {} {} ignored: the ad SDK has shut down", toString(format), what);
}

const AdError kSpent(AdErrorCode::AlreadyUsed,
                     "The ad has already been shown; create a new ad object to load another.");

}  // namespace

// ---------------------------------------------------------------------------------------------
// Common

FullScreenAd::FullScreenAd(AdSdk& sdk, AdFormat format, std::string adUnitId)
    : core_(sdk.core_), format_(format), adUnitId_(std::move(adUnitId)) {}

FullScreenAd::~FullScreenAd() = default;

bool FullScreenAd::sendLoad(std::function<void(const std::optional<AdError>&)> done) {
  auto core = core_.lock();
  if (!core) {
    reportShutDown(format_, "load");
    return false;
  }
  // A reload of a loaded ad leaves it Loaded, so it can still be shown while the new request runs.
  if (state_ != State::Loaded) state_ = State::Loading;
  ++loadsInFlight_;
  core->request(format_, adUnitId_, std::move(done));
  return true;
}

std::optional<bool> FullScreenAd::settleLoad(const std::optional<AdError>& error) {
  --loadsInFlight_;
  // A load that answers after the ad went on screen has nothing left to fill.
  if (state_ == State::Showing || state_ == State::Spent) return std::nullopt;
  if (!error) {
    state_ = State::Loaded;
    return true;
  }
  // Back to New only when no other load can still fill the ad. With two loads in flight, a first
  // failure leaves the count at 1 and the state Loading; a second brings the count to 0 and the
  // state to New. An ad that is already Loaded stays so when a reload fails.
  if (state_ == State::Loading && loadsInFlight_ == 0) state_ = State::New;
  return false;
}

void FullScreenAd::present() {
  auto core = core_.lock();
  if (!core) {
    reportShutDown(format_, "show");
    return;
  }
  core->present(shared_from_this());
}

// ---------------------------------------------------------------------------------------------
// Interstitial and rewarded: loaded in place; once shown, the object is spent.

void InPlaceAd::load(const AdRequest&) {
  // Captured by the completion, so the ad outlives the request even if the caller drops its
  // handle.
  auto self = std::static_pointer_cast<InPlaceAd>(shared_from_this());
  if (state_ == State::Showing || state_ == State::Spent) {
    auto core = core_.lock();
    if (!core) {
      reportShutDown(format(), "load");
      return;
    }
    core->queue().post([self] { self->onFailedToLoad.raise(kSpent); });
    return;
  }
  sendLoad([self](const std::optional<AdError>& error) {
    auto loaded = self->settleLoad(error);
    if (!loaded) return;
    if (*loaded)
      self->onLoaded.raise();
    else
      self->onFailedToLoad.raise(*error);
  });
}

void InPlaceAd::show() { present(); }

// The earnings value is dropped here because these formats have no paid event.
void InPlaceAd::raisePresented(const AdValue&) {
  onOpened.raise();
  onImpressionRecorded.raise();
}
void InPlaceAd::raiseClosed() { onClosed.raise(); }
void InPlaceAd::raiseFailedToPresent(const AdError& error) { onFailedToShow.raise(error); }

std::shared_ptr<InterstitialAd> InterstitialAd::create(AdSdk& sdk, std::string adUnitId) {
  return std::make_shared<InterstitialAd>(Token{}, sdk, std::move(adUnitId));
}

InterstitialAd::InterstitialAd(Token, AdSdk& sdk, std::string adUnitId)
    : InPlaceAd(sdk, AdFormat::Interstitial, std::move(adUnitId)) {}

std::shared_ptr<RewardedAd> RewardedAd::create(AdSdk& sdk, std::string adUnitId) {
  return std::make_shared<RewardedAd>(Token{}, sdk, std::move(adUnitId));
}

RewardedAd::RewardedAd(Token, AdSdk& sdk, std::string adUnitId)
    : InPlaceAd(sdk, AdFormat::Rewarded, std::move(adUnitId)) {}

void RewardedAd::raiseReward(const Reward& reward) { onUserEarnedReward.raise(reward); }

// ---------------------------------------------------------------------------------------------
// Rewarded interstitial and app-open: loaded through a callback that gets the ad.

template <typename Ad>
void CallbackLoadedAd::loadFor(std::shared_ptr<Ad> ad,
                               std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)> callback) {
  // Until the answer comes, this capture is what keeps the ad alive; with an empty callback the ad
  // is released afterwards.
  ad->sendLoad([ad, callback = std::move(callback)](const std::optional<AdError>& error) {
    // The result can be ignored: nobody else has the ad before the callback gets it, so it cannot
    // have been shown and the answer is never late.
    ad->settleLoad(error);
    if (!callback) return;
    if (error)
      callback(nullptr, error);
    else
      callback(ad, std::nullopt);
  });
}

void CallbackLoadedAd::raisePresented(const AdValue& value) {
  onPresented.raise();
  onImpressionRecorded.raise();
  onPaid.raise(value);
}
void CallbackLoadedAd::raiseClosed() { onDismissed.raise(); }
void CallbackLoadedAd::raiseFailedToPresent(const AdError& error) { onFailedToPresent.raise(error); }

void RewardedInterstitialAd::load(AdSdk& sdk, std::string adUnitId, const AdRequest&, LoadCallback callback) {
  loadFor(std::make_shared<RewardedInterstitialAd>(Token{}, sdk, std::move(adUnitId)), std::move(callback));
}

RewardedInterstitialAd::RewardedInterstitialAd(Token, AdSdk& sdk, std::string adUnitId)
    : CallbackLoadedAd(sdk, AdFormat::RewardedInterstitial, std::move(adUnitId)) {}

void RewardedInterstitialAd::show(std::function<void(Reward)> onEarned) {
  // The callback belongs to the showing that starts now; a show that cannot start keeps the
  // callback of the one on screen.
  if (state_ == State::Loaded) onEarned_ = std::move(onEarned);
  // present() turns Loaded into Showing, so the test above has to come first. A show refused while
  // the app is in the background leaves the ad Loaded, and the next show() replaces the callback.
  present();
}

void RewardedInterstitialAd::raiseReward(const Reward& reward) {
  // Calls a copy, so the function object stays intact for the whole call even if the member
  // changes; an empty one is skipped.
  if (auto onEarned = onEarned_) onEarned(reward);
}

void AppOpenAd::load(AdSdk& sdk, std::string adUnitId, int orientation, const AdRequest&,
                     LoadCallback callback) {
  loadFor(std::make_shared<AppOpenAd>(Token{}, sdk, std::move(adUnitId), orientation), std::move(callback));
}

AppOpenAd::AppOpenAd(Token, AdSdk& sdk, std::string adUnitId, int orientation)
    : CallbackLoadedAd(sdk, AdFormat::AppOpen, std::move(adUnitId)), orientation_(orientation) {}

void AppOpenAd::show() { present(); }

}  // namespace stopline::adsdk
