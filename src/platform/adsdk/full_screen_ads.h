#pragma once
// The four full-screen formats: interstitial, rewarded, rewarded interstitial, app-open.
//
// Every ad object is held through a std::shared_ptr (the game keeps it in a slot and replaces
// it); make them with the static create()/load() functions. A full-screen ad is used once:
// showing it clears its loaded state, and a second show fails to present with
// "The ad has already been shown.". A show that cannot present never crashes and never shows
// anything; it raises the format's failure event:
//   - rewarded interstitial, app-open: the failed-to-present event, with the error;
//   - interstitial, rewarded: onFailedToShow (the game listens to closed and impression only,
//     so for it such a show simply does nothing).
//
// Events, in the order they are raised for one ad:
//   interstitial:          load: onLoaded | onFailedToLoad.  show: onOpened, onImpressionRecorded.
//                          close: onClosed.
//   rewarded:              as interstitial, plus onUserEarnedReward when the player earns it
//                          (before close).
//   rewarded interstitial: show: onPresented, onImpressionRecorded, onPaid. earn: the callback
//                          passed to show(). close: onDismissed.
//   app-open:              show: onPresented, onImpressionRecorded, onPaid. close: onDismissed.
// Each event is posted to the main-thread queue and runs when the frame loop takes it, never
// inside the call that caused it. The ad on screen is closed, rewarded or made to fail through
// AdSdk (the window front-end's close button, the runner's `ad:` steps, tests).
//
// Handlers must not hold the ad's own shared_ptr (that would keep the ad alive forever).
// Everything here is main-thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/adsdk/ad_event.h"
#include "platform/adsdk/ad_types.h"

namespace stopline::adsdk {

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  AdFormat format() const { return format_; }
  const std::string& adUnitId() const { return adUnitId_; }
  // Loaded and not yet shown.
  bool isLoaded() const { return state_ == State::Loaded; }
  // On screen now (between a successful show and its close or failure).
  bool isShowing() const { return state_ == State::Showing; }

 protected:
  enum class State { New, Loading, Loaded, Showing, Spent };
  // Only the formats' own factories can make an ad.
  struct Token {
    explicit Token() = default;
  };

  FullScreenAd(AdSdk& sdk, AdFormat format, std::string adUnitId);

  // Counts the request and sends it; `done` runs on the main thread with the outcome.
  // False (nothing sent) when the SDK has shut down.
  bool sendLoad(std::function<void(const std::optional<AdError>&)> done);
  // The common load outcome: true when the ad became loaded, false when it failed; empty when the
  // outcome came too late (the ad was shown meanwhile) and is dropped without an event.
  std::optional<bool> settleLoad(const std::optional<AdError>& error);
  void present();

  // What each format raises at each step of a presentation (main thread, from the queue).
  virtual void raisePresented(const AdValue& value) = 0;
  virtual void raiseClosed() = 0;
  virtual void raiseFailedToPresent(const AdError& error) = 0;
  virtual bool rewardable() const { return false; }
  virtual void raiseReward(const Reward&) {}

  std::weak_ptr<detail::SdkCore> core_;
  State state_ = State::New;
  int loadsInFlight_ = 0;

 private:
  friend class detail::SdkCore;
  AdFormat format_;
  std::string adUnitId_;
};

// Interstitial and rewarded ads: made with create(), loaded in place, and telling the game of a
// show through the same events; the rewarded one adds its reward.
class InPlaceAd : public FullScreenAd {
 public:
  // Requests an ad; may be called again while loading. A spent ad fails to load.
  void load(const AdRequest& request);
  void show();

  AdEvent<> onLoaded;
  AdEvent<AdError> onFailedToLoad;
  AdEvent<> onOpened;
  AdEvent<> onImpressionRecorded;
  AdEvent<> onClosed;
  AdEvent<AdError> onFailedToShow;

 protected:
  using FullScreenAd::FullScreenAd;

 private:
  void raisePresented(const AdValue& value) override;
  void raiseClosed() override;
  void raiseFailedToPresent(const AdError& error) override;
};

class InterstitialAd final : public InPlaceAd {
 public:
  static std::shared_ptr<InterstitialAd> create(AdSdk& sdk, std::string adUnitId);
  InterstitialAd(Token, AdSdk& sdk, std::string adUnitId);
};

class RewardedAd final : public InPlaceAd {
 public:
  static std::shared_ptr<RewardedAd> create(AdSdk& sdk, std::string adUnitId);
  RewardedAd(Token, AdSdk& sdk, std::string adUnitId);

  AdEvent<Reward> onUserEarnedReward;

 private:
  bool rewardable() const override { return true; }
  void raiseReward(const Reward& reward) override;
};

// Rewarded interstitial and app-open ads: made by a static load() that hands the loaded ad to a
// callback, and telling the game of a show through the same events.
class CallbackLoadedAd : public FullScreenAd {
 public:
  AdEvent<AdValue> onPaid;
  AdEvent<> onPresented;
  AdEvent<> onImpressionRecorded;
  AdEvent<> onDismissed;
  AdEvent<AdError> onFailedToPresent;

 protected:
  using FullScreenAd::FullScreenAd;
  // Sends the load of a fresh `ad`; `callback` (may be empty) gets the ad, or the load error.
  template <typename Ad>
  static void loadFor(std::shared_ptr<Ad> ad,
                      std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)> callback);

 private:
  void raisePresented(const AdValue& value) override;
  void raiseClosed() override;
  void raiseFailedToPresent(const AdError& error) override;
};

class RewardedInterstitialAd final : public CallbackLoadedAd {
 public:
  // The callback gets the loaded ad and no error, or no ad and the load error.
  using LoadCallback =
      std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error)>;

  static void load(AdSdk& sdk, std::string adUnitId, const AdRequest& request, LoadCallback callback);
  RewardedInterstitialAd(Token, AdSdk& sdk, std::string adUnitId);

  // onEarned runs when the player earns the reward, if they do.
  void show(std::function<void(Reward)> onEarned);

 private:
  bool rewardable() const override { return true; }
  void raiseReward(const Reward& reward) override;

  std::function<void(Reward)> onEarned_;
};

class AppOpenAd final : public CallbackLoadedAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;

  // orientation: the screen-orientation code the game asks for (3 = landscape left); recorded.
  static void load(AdSdk& sdk, std::string adUnitId, int orientation, const AdRequest& request,
                   LoadCallback callback);
  AppOpenAd(Token, AdSdk& sdk, std::string adUnitId, int orientation);

  void show();
  int orientation() const { return orientation_; }

 private:
  int orientation_;
};

}  // namespace stopline::adsdk
