// The simulated network on the driven clock: when loads complete, how they fail, what is counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {
namespace {

class AdNetwork : public ::testing::Test {
 protected:
  AdNetwork() { sdk.setNetwork({.fill = true, .loadSeconds = 0.5, .clock = NetworkClock::Driven}); }

  // What the frame loop does with the queue.
  void runQueue() {
    for (auto& callback : queue.take()) callback();
  }
  void frame(double dt) {
    sdk.advance(dt);
    runQueue();
  }

  // Starts a load of the format and records its outcome as "loaded" or "failed: <message>".
  void startLoad(AdFormat format, const std::string& adUnitId = "unit") {
    auto record = [this](const std::optional<AdError>& error) {
      outcomes.push_back(error ? "failed: " + error->message() : "loaded");
    };
    switch (format) {
      case AdFormat::Interstitial: {
        auto ad = InterstitialAd::create(sdk, adUnitId);
        ad->onLoaded += [record] { record(std::nullopt); };
        ad->onFailedToLoad += [record](const AdError& e) { record(e); };
        ad->load(AdRequest{});
        keep.push_back(ad);
        break;
      }
      case AdFormat::Rewarded: {
        auto ad = RewardedAd::create(sdk, adUnitId);
        ad->onLoaded += [record] { record(std::nullopt); };
        ad->onFailedToLoad += [record](const AdError& e) { record(e); };
        ad->load(AdRequest{});
        keep.push_back(ad);
        break;
      }
      case AdFormat::RewardedInterstitial:
        RewardedInterstitialAd::load(sdk, adUnitId, AdRequest{}, [record](auto ad, std::optional<AdError> e) {
          EXPECT_EQ(ad == nullptr, e.has_value());
          record(e);
        });
        break;
      case AdFormat::AppOpen:
        AppOpenAd::load(sdk, adUnitId, 3, AdRequest{}, [record](auto ad, std::optional<AdError> e) {
          EXPECT_EQ(ad == nullptr, e.has_value());
          if (ad) {
            EXPECT_EQ(ad->orientation(), 3);
          }
          record(e);
        });
        break;
      case AdFormat::Banner: {
        auto banner = BannerView::create(sdk, adUnitId, AdSize::standard(), AdPosition::Top);
        banner->onAdLoaded += [record] { record(std::nullopt); };
        banner->onAdFailedToLoad += [record](const AdError& e) { record(e); };
        banner->loadAd(AdRequest{});
        banners.push_back(banner);
        break;
      }
    }
  }

  engine::MainThreadQueue queue;
  AdSdk sdk{queue};
  std::vector<std::string> outcomes;
  std::vector<std::shared_ptr<FullScreenAd>> keep;
  std::vector<std::shared_ptr<BannerView>> banners;
};

const AdFormat kAllFormats[] = {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
                                AdFormat::AppOpen, AdFormat::Banner};

TEST_F(AdNetwork, LoadIsHeldUntilItsTimeAndDeliveredOnlyThroughTheQueue) {
  auto ad = InterstitialAd::create(sdk, "unit");
  int loaded = 0;
  ad->onLoaded += [&] { ++loaded; };
  ad->load(AdRequest{});

  frame(0.3);
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_EQ(loaded, 0);
  ASSERT_EQ(sdk.pendingRequests().size(), 1u);
  EXPECT_EQ(sdk.pendingRequests()[0].format, AdFormat::Interstitial);
  EXPECT_EQ(sdk.pendingRequests()[0].adUnitId, "unit");

  sdk.advance(0.2);
  EXPECT_TRUE(sdk.pendingRequests().empty());
  EXPECT_FALSE(queue.empty());
  EXPECT_FALSE(ad->isLoaded()) << "the result reaches the game only when the frame loop takes it";
  EXPECT_EQ(loaded, 0);

  runQueue();
  EXPECT_TRUE(ad->isLoaded());
  EXPECT_EQ(loaded, 1);
}

TEST_F(AdNetwork, LoadCompletesOnTheFrameThatReachesItsTime) {
  // Frame deltas of 1/30 s sum to a hair under 0.5 s after 15 frames; the load is due then.
  startLoad(AdFormat::Interstitial);
  int frames = 0;
  while (outcomes.empty() && frames < 100) {
    frame(1.0 / 30.0);
    ++frames;
  }
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(outcomes, std::vector<std::string>{"loaded"});
}

TEST_F(AdNetwork, EveryFormatLoadsWithFillAndFailsWithoutIt) {
  for (bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "fill" : "no fill");
    outcomes.clear();
    sdk.setNetwork({.fill = fill, .loadSeconds = 0.5, .clock = NetworkClock::Driven});
    for (auto format : kAllFormats) startLoad(format);
    frame(0.5);
    EXPECT_EQ(outcomes, std::vector<std::string>(5, fill ? "loaded" : "failed: No fill."));
  }
}

TEST_F(AdNetwork, FillIsDecidedWhenTheNetworkAnswersAndAnEmptyIdNeverLoads) {
  auto rewarded = RewardedAd::create(sdk, "unit");
  std::optional<AdError> error;
  rewarded->onFailedToLoad += [&](const AdError& e) { error = e; };
  rewarded->load(AdRequest{});  // requested while the network fills...
  sdk.setNetwork({.fill = false, .loadSeconds = 0.5, .clock = NetworkClock::Driven});
  frame(0.5);  // ...answered after it stopped
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), AdErrorCode::NoFill);
  EXPECT_EQ(error->message(), "No fill.");
  EXPECT_FALSE(rewarded->isLoaded());

  sdk.setNetwork({.fill = true, .loadSeconds = 0.5, .clock = NetworkClock::Driven});
  for (auto format : kAllFormats) startLoad(format, "");
  frame(0.5);
  EXPECT_EQ(outcomes, std::vector<std::string>(5, "failed: Invalid request: the ad unit ID is empty."));
}

TEST_F(AdNetwork, RequestsAnswerInTheOrderTheyFallDueThenInRequestOrder) {
  std::vector<std::string> order;
  auto note = [&order](std::string name) { return [&order, name] { order.push_back(name); }; };
  auto slow = InterstitialAd::create(sdk, "slow");
  auto quick = RewardedAd::create(sdk, "quick");
  auto banner = BannerView::create(sdk, "banner", AdSize::standard(), AdPosition::Top);
  slow->onLoaded += note("slow");
  quick->onLoaded += note("quick");
  banner->onAdLoaded += note("banner");

  sdk.setNetwork({.fill = true, .loadSeconds = 1.0, .clock = NetworkClock::Driven});
  slow->load(AdRequest{});
  sdk.setNetwork({.fill = true, .loadSeconds = 0.2, .clock = NetworkClock::Driven});
  quick->load(AdRequest{});
  banner->loadAd(AdRequest{});

  frame(2.0);  // one step past all three
  EXPECT_EQ(order, (std::vector<std::string>{"quick", "banner", "slow"}));
}

TEST_F(AdNetwork, TestsCanAnswerRequestsOneByOneOrAllAtOnce) {
  startLoad(AdFormat::Interstitial, "a");
  startLoad(AdFormat::Rewarded, "b");
  startLoad(AdFormat::Banner, "c");
  auto pending = sdk.pendingRequests();
  ASSERT_EQ(pending.size(), 3u);

  EXPECT_TRUE(sdk.completeRequest(pending[1].id, false));
  EXPECT_FALSE(sdk.completeRequest(pending[1].id, true)) << "already answered";
  EXPECT_FALSE(sdk.completeRequest(9999, true));
  runQueue();
  EXPECT_EQ(outcomes, std::vector<std::string>{"failed: No fill."});
  EXPECT_EQ(sdk.pendingRequests().size(), 2u);

  EXPECT_EQ(sdk.completePendingRequests(), 2u);
  EXPECT_EQ(sdk.completePendingRequests(), 0u);
  runQueue();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"failed: No fill.", "loaded", "loaded"}));
  EXPECT_EQ(sdk.networkTime(), 0.0) << "answering by hand does not move the clock";
}

TEST_F(AdNetwork, InitialisationCompletesOnTheNextAdvanceThroughTheQueue) {
  std::optional<InitStatus> status;
  sdk.initialize([&](InitStatus s) { status = std::move(s); });
  EXPECT_FALSE(sdk.isInitialized());
  runQueue();
  EXPECT_FALSE(status) << "nothing answers before the network's clock moves";

  sdk.advance(0);
  EXPECT_FALSE(status);
  runQueue();
  ASSERT_TRUE(status);
  EXPECT_TRUE(sdk.isInitialized());
  ASSERT_EQ(status->adapters.size(), 1u);
  EXPECT_EQ(status->adapters.begin()->second.state, AdapterStatus::State::Ready);
  for (auto format : kAllFormats) EXPECT_EQ(sdk.loadRequests(format), 0) << "initialisation is no load";
}

TEST_F(AdNetwork, LoadRequestsAreCountedPerFormatWhenMade) {
  auto interstitial = InterstitialAd::create(sdk, "i");
  interstitial->load(AdRequest{});
  interstitial->load(AdRequest{});
  startLoad(AdFormat::Rewarded);
  for (int i = 0; i < 3; ++i) startLoad(AdFormat::AppOpen);
  startLoad(AdFormat::Banner);
  startLoad(AdFormat::Banner);

  EXPECT_EQ(sdk.loadRequests(AdFormat::Interstitial), 2);
  EXPECT_EQ(sdk.loadRequests(AdFormat::Rewarded), 1);
  EXPECT_EQ(sdk.loadRequests(AdFormat::RewardedInterstitial), 0);
  EXPECT_EQ(sdk.loadRequests(AdFormat::AppOpen), 3);
  EXPECT_EQ(sdk.loadRequests(AdFormat::Banner), 2);

  frame(1);
  EXPECT_EQ(sdk.loadRequests(AdFormat::AppOpen), 3) << "completion does not count again";
}

TEST_F(AdNetwork, TheRealClockIgnoresAdvance) {
  sdk.setNetwork({.fill = true, .loadSeconds = 3600, .clock = NetworkClock::Real});
  startLoad(AdFormat::Interstitial);
  sdk.advance(7200);
  runQueue();
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(sdk.pendingRequests().size(), 1u);
  EXPECT_EQ(sdk.completePendingRequests(), 1u);
  runQueue();
  EXPECT_EQ(outcomes, std::vector<std::string>{"loaded"});
}

}  // namespace
}  // namespace stopline::adsdk
