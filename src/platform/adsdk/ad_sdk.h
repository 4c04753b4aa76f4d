#pragma once
// The ad SDK stand-in: one AdSdk per process run (the engine owns it; tests make their own).
//
// Threads. The simulated ad network runs on one worker thread that the AdSdk owns and joins
// when it is destroyed. The worker completes initialisation and load requests and posts their
// callbacks to the main-thread queue; the game's handlers run when the frame loop takes the
// queue. Ad events that follow from a call on the main thread (show, close, reward, app state)
// are posted to the same queue, in order, never run inside the call. Nothing else of the SDK
// is thread-safe: call every operation here and on the ad objects from the main thread.
// The queue must outlive the AdSdk.
//
// The network's clock (NetworkSettings::clock):
//  - Real (default): a request completes loadSeconds of real time after it was made, by itself.
//  - Driven: the network has its own clock, moved only by advance(seconds); a request completes
//    once that clock has reached the request's time plus loadSeconds. advance() returns after
//    the worker has posted every completion that fell due, so a frame loop that calls
//    advance(realFrameDelta) before it takes the queue gets the same results on every run.
//    Initialisation falls due at once: it completes on the next advance() (also advance(0)).
// In both modes completePendingRequests() and completeRequest() finish requests at once (tests).
// Whether a load fills is decided when it completes, from the settings at that moment.
//
// Inspection and driving, for the window front-end, the headless runner and tests: the banner
// views on screen, the full-screen ad on screen and the actions on it (close, earn the reward,
// fail to present), the load requests made per format.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/adsdk/ad_event.h"
#include "platform/adsdk/ad_types.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {

// A rectangle on the screen in pixels, origin at the top-left corner, y growing downwards.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// A banner view that is on screen (created and not destroyed), laid out for the current screen.
struct BannerInfo {
  uint64_t serial = 0;
  AdPosition position = AdPosition::Top;
  AdSizeKind size = AdSizeKind::Standard;
  std::string adUnitId;
  bool loaded = false;
  bool visible = false;
  SizeDp sizeDp;
  SizeDp sizePx;
  ScreenRect rect;  // pixels
};

// The full-screen ad on screen.
struct ShowingAd {
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  bool rewardable = false;  // rewarded and rewarded-interstitial
  bool rewardEarned = false;
};

// A request the network has not answered yet.
struct PendingRequest {
  uint64_t id = 0;
  std::optional<AdFormat> format;  // empty: initialisation
  std::string adUnitId;
};

class AdSdk {
 public:
  explicit AdSdk(engine::MainThreadQueue& queue);
  ~AdSdk();
  AdSdk(const AdSdk&) = delete;
  AdSdk& operator=(const AdSdk&) = delete;

  // --- The game's side ------------------------------------------------------------------------

  // Starts the SDK; onComplete runs later, on the main thread, with the adapters' status. Ads may
  // be requested before it completes.
  void initialize(std::function<void(InitStatus)> onComplete);
  bool isInitialized() const;

  // Notifications of the app going to the background or coming back; raised on the main thread
  // from the queue, once per change of state. `sdk.appStateChanged() += handler;`
  AdEvent<AppState>& appStateChanged();

  // --- Settings (front-end, runner, tests) ----------------------------------------------------

  void setNetwork(const NetworkSettings& settings);
  NetworkSettings network() const;
  void setScreen(const ScreenMetrics& screen);
  const ScreenMetrics& screen() const;
  void setDeviceInfo(const DeviceInfo& info);
  const DeviceInfo& deviceInfo() const;
  // What the rewarded formats grant and what paid events report.
  void setReward(const Reward& reward);
  void setPaidValue(const AdValue& value);

  // --- App lifecycle (from window focus, or the runner's `app:` steps) ------------------------

  void setAppState(AppState state);  // notifies only on a change
  void appWentToBackground() { setAppState(AppState::Background); }
  void appCameToForeground() { setAppState(AppState::Foreground); }
  AppState appState() const;

  // --- Driving the network ---------------------------------------------------------------------

  // Driven clock: moves it on and completes what fell due (in due order, then request order);
  // returns when their callbacks are in the queue. Does nothing with the real clock.
  void advance(double seconds);
  double networkTime() const;  // the driven clock, seconds since start
  std::vector<PendingRequest> pendingRequests() const;
  // Completes every pending request now, as the settings say. Returns how many.
  size_t completePendingRequests();
  // Completes one pending request now, filled or not (initialisation always succeeds).
  // False when no such request is pending.
  bool completeRequest(uint64_t id, bool filled);

  // --- Inspection ------------------------------------------------------------------------------

  // Load requests made since start, per format (banners included).
  int loadRequests(AdFormat format) const;
  // Every banner view on screen, oldest first.
  std::vector<BannerInfo> banners() const;
  // The newest banner view on screen at that position, if any.
  std::optional<BannerInfo> bannerAt(AdPosition position) const;
  std::optional<ShowingAd> showing() const;

  // --- Acting on the full-screen ad on screen; false when none is (or it cannot) -------------

  // The player closes it: closed/dismissed.
  bool closeAd();
  // The player watched the rewarded ad through: the reward, once per showing.
  bool earnReward();
  // The ad cannot be put on screen: it leaves the screen with the format's failure event
  // instead of closed/dismissed. When the frame loop has not yet taken the ad's presented
  // events, they are dropped, as for an ad that never appeared.
  bool failToPresent(std::string message = "The ad could not be presented.");

 private:
  friend class FullScreenAd;
  friend class BannerView;
  std::shared_ptr<detail::SdkCore> core_;
};

}  // namespace stopline::adsdk
