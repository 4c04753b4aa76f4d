#pragma once
// Inside the ad SDK: the state behind one AdSdk and the simulated network's worker thread.
// Not for game code.
//
// Locking: the worker touches only the network part (settings, clock, pending requests,
// commands), under `mutex_`. Everything else (banners, the ad on screen, counts, app state) is
// main-thread state and is not locked. Callbacks posted to the queue run on the main thread and
// capture the ad objects they deliver to, or a weak handle of the core (they may outlive it).
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/adsdk/ad_event.h"
#include "platform/adsdk/ad_sdk.h"
#include "platform/adsdk/ad_types.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {

class FullScreenAd;
class BannerView;

namespace detail {

// One presentation of a full-screen ad. Main thread only.
struct Presentation {
  AdValue paid;
  bool failed = false;  // failToPresent() came before the presented events ran
};

class SdkCore {
 public:
  // Runs on the main thread with the request's outcome: no error, or why it failed.
  using Completion = std::function<void(const std::optional<AdError>&)>;

  explicit SdkCore(engine::MainThreadQueue& queue);
  ~SdkCore();
  SdkCore(const SdkCore&) = delete;
  SdkCore& operator=(const SdkCore&) = delete;

  // Stops and joins the worker; pending requests are dropped unanswered.
  void shutdown();

  engine::MainThreadQueue& queue() { return queue_; }

  // --- Network (main thread calls; the worker answers) ---
  // format empty: initialisation. Counts ad loads.
  uint64_t request(std::optional<AdFormat> format, std::string adUnitId, Completion completion);
  void setNetwork(const NetworkSettings& settings);
  NetworkSettings network() const;
  void advance(double seconds);
  double networkTime() const;
  std::vector<PendingRequest> pending() const;
  size_t completeAll();
  bool completeOne(uint64_t id, bool filled);

  // --- Full-screen presentation (main thread) ---
  void present(const std::shared_ptr<FullScreenAd>& ad);
  void postFailure(const std::shared_ptr<FullScreenAd>& ad, AdError error);
  std::optional<ShowingAd> showing() const;
  bool closeShowing();
  bool earnReward();
  bool failShowing(std::string message);

  // --- Banners (main thread) ---
  uint64_t addBanner(std::shared_ptr<BannerView> banner);
  void removeBanner(const BannerView* banner);
  std::vector<BannerInfo> banners() const;
  void countLoad(AdFormat format) { ++loadCounts_[static_cast<size_t>(format)]; }
  int loadCount(AdFormat format) const { return loadCounts_[static_cast<size_t>(format)]; }

  // --- Main-thread state ---
  bool initialized = false;
  AppState appState = AppState::Foreground;
  AdEvent<AppState> appStateChanged;
  ScreenMetrics screen;
  DeviceInfo device;
  Reward reward;
  AdValue paidValue;

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;

  struct Request {
    uint64_t id = 0;
    std::optional<AdFormat> format;
    std::string adUnitId;
    double dueDriven = 0;  // on the driven clock
    SteadyTime dueReal;
    Completion completion;
  };
  // What the main thread asks the worker to answer, and waits for.
  struct Command {
    enum class Kind { DueBy, All, One } kind = Kind::All;
    uint64_t seq = 0;
    double dueBy = 0;
    uint64_t id = 0;
    bool filled = true;
    size_t answered = 0;
  };
  struct Answer {
    Request request;
    std::optional<AdError> error;
  };

  void run();
  // Under the lock: takes the requests a command (or, with no command, the real clock) selects,
  // with their outcomes.
  std::vector<Answer> takeAnswers(const Command* command);
  std::optional<AdError> outcome(const Request& request, std::optional<bool> filledOverride) const;
  size_t sendCommand(Command command);

  engine::MainThreadQueue& queue_;

  // Network part, shared with the worker.
  mutable std::mutex mutex_;
  std::condition_variable wake_;      // the worker waits on it
  std::condition_variable answered_;  // the main thread waits on it for a command's end
  NetworkSettings settings_;
  double drivenNow_ = 0;
  uint64_t nextRequestId_ = 1;
  std::vector<Request> pending_;
  std::deque<Command> commands_;
  uint64_t nextCommandSeq_ = 1;
  uint64_t lastCommandDone_ = 0;
  size_t lastCommandAnswered_ = 0;
  bool stop_ = false;
  std::thread worker_;

  // Main-thread part.
  struct Showing {
    std::shared_ptr<FullScreenAd> ad;
    std::shared_ptr<Presentation> presentation;
    bool rewardEarned = false;
  };
  std::optional<Showing> showing_;
  std::vector<std::shared_ptr<BannerView>> banners_;
  uint64_t nextBannerSerial_ = 1;
  std::array<int, kAdFormatCount> loadCounts_{};
};

}  // namespace detail
}  // namespace stopline::adsdk
