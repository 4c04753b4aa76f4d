// The network's worker thread: results are produced there and run on the main thread only when
// the frame loop takes the queue. Run under ThreadSanitizer with --gtest_filter='AdSdkThreading*'.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {
namespace {

// Waits, without a time limit that matters, until the condition holds. A hang guard, not a
// measure: the test fails only if nothing happens for a very long time.
bool eventually(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

// The frame loop's part: run what was posted, remembering that a take is in progress.
struct FrameLoop {
  engine::MainThreadQueue queue;
  bool taking = false;
  void take() {
    taking = true;
    for (auto& callback : queue.take()) callback();
    taking = false;
  }
};

TEST(AdSdkThreading, DrivenResultsArePostedByTheWorkerAndRunOnTheMainThread) {
  FrameLoop loop;
  AdSdk sdk(loop.queue);
  sdk.setNetwork({.fill = true, .loadSeconds = 0.5, .clock = NetworkClock::Driven});
  const auto mainThread = std::this_thread::get_id();

  std::vector<std::thread::id> ranOn;
  std::vector<bool> ranInTake;
  auto record = [&] {
    ranOn.push_back(std::this_thread::get_id());
    ranInTake.push_back(loop.taking);
  };
  sdk.initialize([&](InitStatus) { record(); });
  auto interstitial = InterstitialAd::create(sdk, "unit");
  interstitial->onLoaded += record;
  interstitial->load(AdRequest{});
  AppOpenAd::load(sdk, "unit", 3, AdRequest{}, [&](auto, auto) { record(); });

  sdk.advance(0.5);
  EXPECT_FALSE(loop.queue.empty()) << "advance() returns once the results are posted";
  EXPECT_TRUE(ranOn.empty());
  loop.take();
  ASSERT_EQ(ranOn.size(), 3u);
  for (size_t i = 0; i < ranOn.size(); ++i) {
    EXPECT_EQ(ranOn[i], mainThread);
    EXPECT_TRUE(ranInTake[i]);
  }
}

TEST(AdSdkThreading, RealClockResultsArriveWithoutTheMainThreadAndWaitForTheTake) {
  FrameLoop loop;
  AdSdk sdk(loop.queue);
  sdk.setNetwork({.fill = true, .loadSeconds = 0, .clock = NetworkClock::Real});
  const auto mainThread = std::this_thread::get_id();

  std::thread::id ranOn;
  bool ranInTake = false;
  auto rewarded = RewardedAd::create(sdk, "unit");
  rewarded->onLoaded += [&] {
    ranOn = std::this_thread::get_id();
    ranInTake = loop.taking;
  };
  rewarded->load(AdRequest{});

  // The main thread makes no SDK call from here on: only the worker can post the result.
  ASSERT_TRUE(eventually([&] { return !loop.queue.empty(); }));
  EXPECT_FALSE(rewarded->isLoaded()) << "posted, not yet run";
  loop.take();
  EXPECT_TRUE(rewarded->isLoaded());
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_TRUE(ranInTake);
}

TEST(AdSdkThreading, ManyRequestsWhileTheMainThreadKeepsTakingAreEachAnsweredOnce) {
  FrameLoop loop;
  AdSdk sdk(loop.queue);
  sdk.setNetwork({.fill = true, .loadSeconds = 0, .clock = NetworkClock::Real});
  const auto mainThread = std::this_thread::get_id();
  constexpr int kRounds = 200;

  int answered = 0;
  int offThread = 0;
  auto note = [&] {
    ++answered;
    if (std::this_thread::get_id() != mainThread) ++offThread;
  };
  std::vector<std::shared_ptr<InterstitialAd>> interstitials;
  std::vector<std::shared_ptr<BannerView>> banners;
  for (int i = 0; i < kRounds; ++i) {
    auto ad = InterstitialAd::create(sdk, "unit");
    ad->onLoaded += note;
    ad->load(AdRequest{});
    interstitials.push_back(ad);
    auto banner = BannerView::create(sdk, "unit", AdSize::standard(), AdPosition::Top);
    banner->onAdLoaded += note;
    banner->loadAd(AdRequest{});
    banners.push_back(banner);
    RewardedInterstitialAd::load(sdk, "unit", AdRequest{}, [&](auto, auto) { note(); });
    if (i % 7 == 0) sdk.setNetwork({.fill = true, .loadSeconds = 0, .clock = NetworkClock::Real});
    loop.take();
  }
  ASSERT_TRUE(eventually([&] {
    loop.take();
    return answered >= 3 * kRounds;
  }));
  loop.take();
  EXPECT_EQ(answered, 3 * kRounds);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(sdk.loadRequests(AdFormat::Interstitial), kRounds);
}

TEST(AdSdkThreading, DestroyingTheSdkStopsTheWorkerWithRequestsInFlight) {
  FrameLoop loop;
  engine::LogCapture log;
  engine::log::quiet(true);  // the two expected error lines are read from the capture
  struct Loud {
    ~Loud() { engine::log::quiet(false); }
  } loud;
  std::shared_ptr<InterstitialAd> waiting;
  std::shared_ptr<InterstitialAd> answered;
  int loadedEvents = 0;
  {
    AdSdk sdk(loop.queue);
    sdk.setNetwork({.fill = true, .loadSeconds = 3600, .clock = NetworkClock::Real});
    waiting = InterstitialAd::create(sdk, "waiting");
    waiting->load(AdRequest{});
    answered = InterstitialAd::create(sdk, "answered");
    answered->onLoaded += [&] { ++loadedEvents; };
    answered->load(AdRequest{});
    ASSERT_TRUE(sdk.completeRequest(sdk.pendingRequests()[1].id, true));
  }  // joins the worker although a request is an hour from its answer

  // A result posted before the SDK went away still reaches its ad.
  loop.take();
  EXPECT_EQ(loadedEvents, 1);
  EXPECT_TRUE(answered->isLoaded());
  EXPECT_FALSE(waiting->isLoaded());

  // Ads that outlive the SDK do nothing, and say so.
  waiting->load(AdRequest{});
  answered->show();
  EXPECT_TRUE(loop.queue.empty());
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "ad sdk: interstitial load ignored: the ad SDK has shut down",
                              "ad sdk: interstitial show ignored: the ad SDK has shut down",
                          }));
}

}  // namespace
}  // namespace stopline::adsdk
