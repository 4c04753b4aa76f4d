/*
 * Passes the public calls on to one shared core, which keeps the clock, the requests, the banners
 * and the ad on screen. The callbacks made here hold the core weakly, so one still queued when the
 * AdSdk is destroyed neither keeps the core alive nor touches it afterwards.
 */
#include "platform/adsdk/ad_sdk.h"

#include <algorithm>
#include <utility>

#include "platform/adsdk/sdk_core.h"

namespace stopline::adsdk {

AdSdk::AdSdk(engine::MainThreadQueue& queue) : core_(std::make_shared<detail::SdkCore>(queue)) {}

// shutdown() comes first because reset() drops just this reference; another owner of the core
// would otherwise keep it running.
AdSdk::~AdSdk() {
  core_->shutdown();
  core_.reset();
}

// While the core lives, the flag is set before onComplete runs, so isInitialized() is already true
// inside it. The error argument is ignored: the status reported is Ready in every case.
void AdSdk::initialize(std::function<void(InitStatus)> onComplete) {
  std::weak_ptr<detail::SdkCore> weak = core_;
  core_->request(std::nullopt, {}, [weak, onComplete = std::move(onComplete)](const std::optional<AdError>&) {
    if (auto core = weak.lock()) core->initialized = true;
    InitStatus status;
    status.adapters["stopline.SimulatedAdNetwork"] = {AdapterStatus::State::Ready, "Simulated ad network", 0};
    if (onComplete) onComplete(std::move(status));
  });
}

bool AdSdk::isInitialized() const { return core_->initialized; }

AdEvent<AppState>& AdSdk::appStateChanged() { return core_->appStateChanged; }

void AdSdk::setNetwork(const NetworkSettings& settings) { core_->setNetwork(settings); }
NetworkSettings AdSdk::network() const { return core_->network(); }
void AdSdk::setScreen(const ScreenMetrics& screen) { core_->screen = screen; }
const ScreenMetrics& AdSdk::screen() const { return core_->screen; }
void AdSdk::setDeviceInfo(const DeviceInfo& info) { core_->device = info; }
const DeviceInfo& AdSdk::deviceInfo() const { return core_->device; }
void AdSdk::setReward(const Reward& reward) { core_->reward = reward; }
void AdSdk::setPaidValue(const AdValue& value) { core_->paidValue = value; }

// The state changes at once and the notice follows from the queue. Background and then Foreground
// before the queue is taken raise two events in that order, and appState() answers Foreground
// during both.
void AdSdk::setAppState(AppState state) {
  if (core_->appState == state) return;
  core_->appState = state;
  std::weak_ptr<detail::SdkCore> weak = core_;
  core_->queue().post([weak, state] {
    if (auto core = weak.lock()) core->appStateChanged.raise(state);
  });
}

AppState AdSdk::appState() const { return core_->appState; }

void AdSdk::advance(double seconds) { core_->advance(seconds); }
double AdSdk::networkTime() const { return core_->networkTime(); }
std::vector<PendingRequest> AdSdk::pendingRequests() const { return core_->pending(); }
size_t AdSdk::completePendingRequests() { return core_->completeAll(); }
bool AdSdk::completeRequest(uint64_t id, bool filled) { return core_->completeOne(id, filled); }

int AdSdk::loadRequests(AdFormat format) const { return core_->loadCount(format); }
std::vector<BannerInfo> AdSdk::banners() const { return core_->banners(); }

std::optional<BannerInfo> AdSdk::bannerAt(AdPosition position) const {
  auto all = core_->banners();
  // The list runs oldest first, so searching from its end finds the newest.
  auto it =
      std::find_if(all.rbegin(), all.rend(), [&](const BannerInfo& b) { return b.position == position; });
  if (it == all.rend()) return std::nullopt;
  return *it;
}

std::optional<ShowingAd> AdSdk::showing() const { return core_->showing(); }
bool AdSdk::closeAd() { return core_->closeShowing(); }
bool AdSdk::earnReward() { return core_->earnReward(); }
bool AdSdk::failToPresent(std::string message) { return core_->failShowing(std::move(message)); }

}  // namespace stopline::adsdk
