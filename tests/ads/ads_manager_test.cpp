// The ad manager: start-up, ad-unit ids, the full-screen formats, the foreground rule and the
// "RemoveAds" flag, against the ad SDK stand-in on the driven clock.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/ads_manager_fixture.h"

namespace stopline::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Follows the ad manager from start-up through loading, showing and closing each full-screen
// format, mostly by counting the requests that reach the SDK. A request stays pending until
// answer() completes it and runs a frame, in which its callbacks run; the first answer after
// creation finishes the SDK's initialisation, the second fills or fails the start-up loads. Counts
// include those start-up loads: usually one per format, and two for app-open when showAppOpenAd is
// set. Opening, closing and failing are reported through callbacks too, so a frame comes before
// their effects are checked.
const std::vector<std::string> kNonRewardedShows = {
    "showAdmobInterstitial",   "showAdmobInterstitialThenOther", "showOtherThenAdmobInterstitial",
    "ShowAdmobAppOpenAd",      "Showadmobinsplash",              "showAdMobBannerTop",
    "showAdMobBannerBottom",   "showAdMobBannerTopLeft",         "showAdMobBannerTopRight",
    "showAdMobBannerBottomLeft", "showAdMobBannerBottomRight",   "showAdMobSmartBannerTop",
    "showAdMobSmartBannerBottom", "showAdMobSmartBannerTopLeft", "showAdMobSmartBannerTopRight",
    "showAdMobSmartBannerBottomLeft", "showAdMobSmartBannerBottomRight", "showAdMobRectangleBannerTop",
    "showAdMobRectangleBannerBottom", "showAdMobRectangleBannerTopLeft", "showAdMobRectangleBannerTopRight",
    "showAdMobRectangleBannerBottomLeft", "showAdMobRectangleBannerBottomRight", "showAdmobAdpativeBannerTop",
    "showAdmobAdpativeBannerBottom", "showAdmobAdpativeBannerTopLeft", "showAdmobAdpativeBannerTopRight",
    "showAdmobAdpativeBannerBottomLeft", "showAdmobAdpativeBannerBottomRight",
};

// ---------------------------------------------------------------------------------------------
// Start-up and lifetime

struct StartupCase {
  // Adds a second app-open load at start-up and makes the manager listen for the app's return to
  // the foreground.
  bool showAppOpenAd;
  std::vector<adsdk::AdFormat> requests;  // in the order they are made
  // Handlers on the SDK's app-state event once initialisation is done: one if the manager listens,
  // none if not.
  size_t appStateHandlers;
};

// One start-up test run with showAppOpenAd off and on.
class AdsStartup : public AdsManagerTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(AdsStartup, InitialisationLoadsEachFormatInOrderAndTheAppOpenAdTwiceWhenItIsShown) {
  const auto& c = GetParam();
  auto& manager = makeManager([&](AdsManager& m) { m.showAppOpenAd = c.showAppOpenAd; });
  EXPECT_EQ(AdsManager::instance.get(), &manager);
  EXPECT_TRUE(manager.object().survivesSceneChange());
  // Nothing is requested before the SDK has started.
  EXPECT_EQ(loads(AdFormat::Interstitial) + loads(AdFormat::Rewarded) + loads(AdFormat::AppOpen), 0);

  // Completes only the initialisation. The loads it sets off are still pending, so their order can
  // be read from the request list.
  answer();
  std::vector<AdFormat> requested;
  // Requests that carry no ad format are skipped, so the list holds loads only.
  for (const auto& r : sdk->pendingRequests())
    if (r.format) requested.push_back(*r.format);
  EXPECT_EQ(requested, c.requests);
  EXPECT_EQ(sdk->appStateChanged().handlerCount(), c.appStateHandlers);

  // Now the loads themselves are answered, and each format must have an ad ready.
  answer();
  ASSERT_TRUE(manager.thisAppOpenAd);
  EXPECT_EQ(manager.thisAppOpenAd->orientation(), 3);
  EXPECT_TRUE(manager.videoAD->isLoaded());
  EXPECT_TRUE(manager.interstitialAd0->isLoaded());
  EXPECT_TRUE(manager.checkIfAdmobRewardedInterstitialIsLoaded());
}

// The order is rewarded, rewarded interstitial, interstitial, app-open; the flag appends one more
// app-open load and leaves the rest as it was.
INSTANTIATE_TEST_SUITE_P(
    AppOpen, AdsStartup,
    ::testing::Values(StartupCase{false,
                                  {adsdk::AdFormat::Rewarded, adsdk::AdFormat::RewardedInterstitial,
                                   adsdk::AdFormat::Interstitial, adsdk::AdFormat::AppOpen},
                                  0},
                      StartupCase{true,
                                  {adsdk::AdFormat::Rewarded, adsdk::AdFormat::RewardedInterstitial,
                                   adsdk::AdFormat::Interstitial, adsdk::AdFormat::AppOpen,
                                   adsdk::AdFormat::AppOpen},
                                  1}));

TEST_F(AdsManagerTest, ASecondManagerRemovesItsOwnObjectAndStartsNothing) {
  auto& first = started([](AdsManager& m) { m.showAppOpenAd = true; });
  const int before = loads(AdFormat::Interstitial) + loads(AdFormat::Rewarded) +
                     loads(AdFormat::RewardedInterstitial) + loads(AdFormat::AppOpen);

  auto& second = makeManager([](AdsManager& m) { m.showAppOpenAd = true; });
  // A handle that turns empty when the object is destroyed. The reference named second must not be
  // used after the next frame.
  engine::ObjectRef secondObject = second.object();
  // Checked before any frame: the second manager recognises the first already at its own start-up,
  // and asks the SDK for nothing. Its object goes in the frame that follows.
  EXPECT_TRUE(sdk->pendingRequests().empty()) << "no second initialisation";
  frame();
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(AdsManager::instance.get(), &first);

  answer();
  EXPECT_EQ(loads(AdFormat::Interstitial) + loads(AdFormat::Rewarded) + loads(AdFormat::RewardedInterstitial) +
                loads(AdFormat::AppOpen),
            before);
  // Still the first manager's handler alone; a second one would react twice to each return to the
  // foreground.
  EXPECT_EQ(sdk->appStateChanged().handlerCount(), 1u);
}

TEST_F(AdsManagerTest, TheManagerSurvivesSceneChangesAndACopyInALaterLoadOfItsSceneGoes) {
  // The scene builds a manager each time it loads, so coming back to it makes a duplicate beside
  // the one that survived.
  auto splash = [](engine::Engine& e) { e.createObject("AdsManager").addComponent<AdsManager>(); };
  auto menu = [](engine::Engine& e) { e.createObject("Menu"); };
  eng().setSceneList({{"Splash", {}, splash}, {"MainMenu", {}, menu}});
  eng().loadFirstScene(0);
  AdsManager* first = AdsManager::instance.get();
  ASSERT_NE(first, nullptr);

  eng().loadScene(1);
  frame();
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  EXPECT_EQ(AdsManager::instance.get(), first);

  eng().loadScene(0);
  frame();
  // One frame for the scene load and one more for the duplicate to be removed.
  frame();
  EXPECT_EQ(AdsManager::instance.get(), first);
  int managers = 0;
  // Counts components over all objects, because the instance handle alone would not reveal a
  // leftover duplicate.
  eng().forEachObject([&](engine::Object& o) { managers += static_cast<int>(o.getComponents<AdsManager>().size()); });
  EXPECT_EQ(managers, 1);
  // The first answer in this test, so initialisations from both loads of the scene would complete
  // here. One rewarded request means there was only one.
  answer();
  EXPECT_EQ(loads(AdFormat::Rewarded), 1) << "one initialisation for the whole run";
}

TEST_F(AdsManagerTest, ADestroyedManagerLeavesNoBannerAndItsHandlersDoNothing) {
  auto& manager = started([](AdsManager& m) { m.showAppOpenAd = true; });
  manager.showAdMobBannerTop();
  manager.showAdmobInterstitial();
  frame();
  ASSERT_EQ(showing(), AdFormat::Interstitial);

  // Destroyed while its interstitial is on screen, so the SDK still has an ad whose handlers came
  // from this manager.
  eng().destroy(manager.object());
  frame();
  EXPECT_FALSE(AdsManager::instance);
  EXPECT_TRUE(sdk->banners().empty());

  // Taken after the destruction, so any later increase would come from a handler that still acts.
  // Closing an interstitial normally reloads it, and returning to the foreground normally shows or
  // loads an app-open ad.
  std::vector<int> before;
  for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial, AdFormat::AppOpen})
    before.push_back(loads(f));
  // Every kind of handler the manager attached gets a chance to run.
  sdk->closeAd();
  sdk->appWentToBackground();
  // Separates the two app-state changes, so that each is delivered in a frame of its own.
  frame();
  sdk->appCameToForeground();
  answer();
  frame();
  std::vector<int> after;
  for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial, AdFormat::AppOpen})
    after.push_back(loads(f));
  EXPECT_EQ(after, before);
  EXPECT_EQ(showing(), std::nullopt);
  EXPECT_TRUE(errors().empty());
}

TEST_F(AdsManagerTest, WithoutAnAdSdkTheManagerLogsOneErrorAndEveryOperationDoesNothing) {
  // Resetting the engine drops the ad SDK service that SetUp registered; the manager made next
  // finds none.
  eng().reset();  // no services
  auto& manager = makeManager([](AdsManager& m) { m.showAppOpenAd = true; });
  EXPECT_EQ(AdsManager::instance.get(), &manager);

  const auto* type = engine::TypeRegistry::instance().find("AdsManager");
  ASSERT_NE(type, nullptr);
  // Walks the registered operations instead of a fixed list, so one added later is covered without
  // a change here. The loads below are also called directly.
  for (const auto& op : type->ops) op.call(manager, {});
  manager.loadAdMobInterstital0();
  manager.LoadVideoAD();
  manager.loadAdmobRewardedInterstitial();
  frames(3);

  // Exactly one error in total: the missing SDK is reported once, and neither the operations nor
  // the frames afterwards repeat it.
  EXPECT_THAT(errors(), ElementsAre(HasSubstr("no ad SDK")));
  EXPECT_FALSE(manager.CheckIfAdmobRewardedVideoIsReady());
  EXPECT_FALSE(manager.checkIfAdmobRewardedInterstitialIsLoaded());
  EXPECT_FALSE(manager.interstitialAd0 || manager.videoAD || manager.thisAppOpenAd || manager.bannerViewTop);
}

// ---------------------------------------------------------------------------------------------
// Ad-unit ids

struct IdCase {
  // Becomes the name of the generated test.
  const char* name;
  bool showTestAds;
  // Whether the test sets an id of its own for every full-screen format or leaves all four empty.
  bool customIds;
  // The ids requested: interstitial, rewarded video, rewarded interstitial, app-open.
  std::vector<std::string> expected;
};

// Runs the id checks once for each combination of settings listed below.
class AdsIds : public AdsManagerTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(AdsIds, EveryFullScreenRequestUsesTheSettingOrTheTestIdOfItsFormat) {
  const auto& c = GetParam();
  auto& manager = makeManager([&](AdsManager& m) {
    m.ShowTestAds = c.showTestAds;
    if (c.customIds) {
      m.admobInterstitialIds = "my-interstitial";
      m.admobRewardedVideoID = "my-video";
      m.admobRewardedInterstitialID = "my-rewarded-interstitial";
      m.appOpenAdID = "my-app-open";
    }
  });
  // Initialisation only: the loads go out and stay pending, which is when their ids can be read.
  answer();
  std::vector<std::string> requested;
  for (auto f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial, AdFormat::AppOpen}) {
    auto ids = pendingIds(f);
    // showAppOpenAd is left alone here, so app-open has a single request like the others. The
    // assertion also guards the index on the next line.
    ASSERT_EQ(ids.size(), 1u) << adsdk::toString(f);
    requested.push_back(ids[0]);
  }
  EXPECT_EQ(requested, c.expected);

  if (!c.customIds) {
    // The id check fills the empty full-screen ids; the banner ids stay empty.
    EXPECT_EQ(manager.admobInterstitialIds, AdsManager::kTestInterstitialId);
    EXPECT_EQ(manager.admobRewardedVideoID, AdsManager::kTestRewardedVideoId);
    EXPECT_EQ(manager.admobRewardedInterstitialID, AdsManager::kTestRewardedInterstitialId);
    EXPECT_EQ(manager.appOpenAdID, AdsManager::kTestAppOpenId);
    EXPECT_EQ(manager.admobBannerIds, "");
    EXPECT_EQ(manager.admobBannerLargeId, "");
  }

  // The loads after start-up follow the same rule.
  manager.interstitialAd0.reset();
  // With its slot empty, a load has nothing to keep and must make a request. The start-up requests
  // are still unanswered and the list runs from oldest to newest, so back() is the new one.
  manager.videoAD.reset();
  manager.loadAdMobInterstital0();
  manager.LoadVideoAD();
  EXPECT_EQ(pendingIds(AdFormat::Interstitial).back(), c.expected[0]);
  EXPECT_EQ(pendingIds(AdFormat::Rewarded).back(), c.expected[1]);
}

// In the order of IdCase::expected: interstitial, rewarded video, rewarded interstitial, app-open.
const std::vector<std::string> kTestIds = {AdsManager::kTestInterstitialId, AdsManager::kTestRewardedVideoId,
                                           AdsManager::kTestRewardedInterstitialId, AdsManager::kTestAppOpenId};

// Test ads win over ids that are set, so the first two cases expect the same list. Only the third,
// with its own ids and no test ads, uses the settings.
INSTANTIATE_TEST_SUITE_P(
    Settings, AdsIds,
    ::testing::Values(IdCase{"EmptyIds", false, false, kTestIds}, IdCase{"TestAdsOverIds", true, true, kTestIds},
                      IdCase{"OwnIds", false, true,
                             {"my-interstitial", "my-video", "my-rewarded-interstitial", "my-app-open"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Interstitial

TEST_F(AdsManagerTest, ALoadedInterstitialIsKeptUnlessTestAdsAreOn) {
  auto& manager = started();
  auto kept = manager.interstitialAd0;
  ASSERT_TRUE(kept->isLoaded());
  // Both calls find the loaded ad and keep it, so the count stays at the one start-up load. With
  // test ads on, each call replaces the ad: 2 after the first, 3 after the second.
  manager.loadAdMobInterstital0();
  manager.loadAdMobInterstital0();
  EXPECT_EQ(manager.interstitialAd0, kept);
  EXPECT_EQ(loads(AdFormat::Interstitial), 1);

  manager.ShowTestAds = true;
  manager.loadAdMobInterstital0();
  EXPECT_NE(manager.interstitialAd0, kept);
  EXPECT_EQ(manager.interstitialAd0->adUnitId(), AdsManager::kTestInterstitialId);
  auto fresh = manager.interstitialAd0;
  // Fills the replacement, so the next load meets a loaded ad and not one that is merely pending.
  answer();
  ASSERT_TRUE(fresh->isLoaded());
  manager.loadAdMobInterstital0();
  EXPECT_NE(manager.interstitialAd0, fresh) << "test ads replace even a loaded interstitial";
  EXPECT_EQ(loads(AdFormat::Interstitial), 3);
}

TEST_F(AdsManagerTest, AnInterstitialKeptByTwoLoadsReloadsThreeTimesWhenClosed) {
  auto& manager = started();
  auto ad = manager.interstitialAd0;
  manager.loadAdMobInterstital0();
  manager.loadAdMobInterstital0();
  // A load that keeps the ad still attaches its handlers again: one set from start-up and one from
  // each of the two calls make three.
  EXPECT_EQ(ad->onClosed.handlerCount(), 3u);
  EXPECT_EQ(ad->onImpressionRecorded.handlerCount(), 3u);

  manager.showAdmobInterstitial();
  // One start-up load and two from the show. The slot holds an ad still loading after the first of
  // them, so the second does not keep it and requests again.
  EXPECT_EQ(loads(AdFormat::Interstitial), 3) << "a show reloads twice";
  frame();
  ASSERT_EQ(showing(), AdFormat::Interstitial);
  EXPECT_TRUE(manager.isAdAlreadyShowing);

  sdk->closeAd();
  frame();
  // Each of the three close handlers requests one load, which takes the count from 3 to 6.
  EXPECT_EQ(loads(AdFormat::Interstitial), 6);
  EXPECT_FALSE(manager.isAdAlreadyShowing);
}

TEST_F(AdsManagerTest, AnInterstitialShowWithNothingLoadedShowsNothingAndRequestsTwo) {
  // Set before the manager exists, so that the start-up loads fail as well.
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  auto& manager = started();
  auto failed = manager.interstitialAd0;
  ASSERT_FALSE(failed->isLoaded());

  manager.showAdmobInterstitial();
  frame();
  EXPECT_EQ(showing(), std::nullopt);
  // The failed start-up load and two from the show: this operation reloads whether or not an ad
  // came up.
  EXPECT_EQ(loads(AdFormat::Interstitial), 3);
  EXPECT_NE(manager.interstitialAd0, failed);
  EXPECT_FALSE(manager.isAdAlreadyShowing);
}

TEST_F(AdsManagerTest, InterstitialThenOtherShowsOnlyALoadedAdAndReloadsOnce) {
  // Starts without fill, so the first show finds an empty-handed slot; fill is turned on later for
  // the second half.
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  auto& manager = started();
  manager.showAdmobInterstitialThenOther();
  frame();
  EXPECT_EQ(showing(), std::nullopt);
  EXPECT_EQ(loads(AdFormat::Interstitial), 1) << "nothing loaded: not even a reload";

  sdk->setNetwork({.fill = true, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  // The load has to be asked for, since the show above requested nothing. This makes the count 2,
  // and the single reload of the successful show makes it 3.
  manager.loadAdMobInterstital0();
  answer();
  ASSERT_TRUE(manager.interstitialAd0->isLoaded());
  manager.showAdmobInterstitialThenOther();
  frame();
  EXPECT_EQ(showing(), AdFormat::Interstitial);
  EXPECT_EQ(loads(AdFormat::Interstitial), 3);
}

// ---------------------------------------------------------------------------------------------
// Rewarded formats

struct RewardCase {
  // Which of the two rewarded shows the test calls; the payout rule is the same for both.
  adsdk::AdFormat format;
  int rewardType;  // -1: never stored
  int coinsAfter;  // from 500
};

// Repeats the payout test for several stored reward types in both formats.
class AdsRewards : public AdsManagerTest, public ::testing::WithParamInterface<RewardCase> {};

// Both rewarded formats pay 100 coins when the last reward button asked for coins (type 1).
TEST_P(AdsRewards, AnEarnedRewardPaysACoinsRequestOnly) {
  const auto& c = GetParam();
  auto& manager = started();
  // A known starting balance, so a payout of 100 reads as 600 and no payout as 500.
  prefs().setInt("CoinNo", 500);
  if (c.rewardType >= 0) prefs().setInt("RewardType", c.rewardType);

  if (c.format == AdFormat::Rewarded)
    manager.ShowAdmobRewardedVideoAd();
  else
    manager.ShowAdmobRewardedInterstitial();
  frame();
  ASSERT_EQ(showing(), c.format);
  // The reward is earned while the ad is still on screen. The coins arrive in the next frame,
  // before the ad is closed.
  ASSERT_TRUE(sdk->earnReward());
  frame();
  EXPECT_EQ(prefs().getInt("CoinNo"), c.coinsAfter);
  sdk->closeAd();
  frame();
  EXPECT_EQ(prefs().getInt("CoinNo"), c.coinsAfter) << "closing pays nothing more";
}

// Type 1 alone raises 500 to 600. The other types, and a type that was never stored, leave the
// balance at 500.
INSTANTIATE_TEST_SUITE_P(
    Types, AdsRewards,
    ::testing::Values(RewardCase{adsdk::AdFormat::Rewarded, 1, 600}, RewardCase{adsdk::AdFormat::Rewarded, 2, 500},
                      RewardCase{adsdk::AdFormat::Rewarded, 5, 500}, RewardCase{adsdk::AdFormat::Rewarded, -1, 500},
                      RewardCase{adsdk::AdFormat::RewardedInterstitial, 1, 600},
                      RewardCase{adsdk::AdFormat::RewardedInterstitial, 3, 500},
                      RewardCase{adsdk::AdFormat::RewardedInterstitial, -1, 500}));

TEST_F(AdsManagerTest, ARewardedVideoSetsTheFlagWhileOnScreenAndReloadsWhenClosed) {
  auto& manager = started();
  // Kept to compare later: the slot is given a new ad as soon as the reload is requested, before
  // any answer.
  auto shown = manager.videoAD;
  manager.ShowAdmobRewardedVideoAd();
  frame();
  EXPECT_TRUE(manager.isAdAlreadyShowing);
  // Unlike the interstitial, a rewarded video is not reloaded by the show, only by closing it.
  EXPECT_EQ(loads(AdFormat::Rewarded), 1);

  sdk->closeAd();
  frame();
  EXPECT_FALSE(manager.isAdAlreadyShowing);
  EXPECT_EQ(loads(AdFormat::Rewarded), 2);
  EXPECT_NE(manager.videoAD, shown);
}

TEST_F(AdsManagerTest, ARewardedVideoShowWithNothingLoadedOnlyRequestsOne) {
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  auto& manager = started();
  manager.ShowAdmobRewardedVideoAd();
  frame();
  EXPECT_EQ(showing(), std::nullopt);
  // The failed start-up load and one from the show.
  EXPECT_EQ(loads(AdFormat::Rewarded), 2);
}

TEST_F(AdsManagerTest, TheVideoReadinessQueryRequestsOnlyForAnAdThatDidNotLoad) {
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  // Not started(): the manager has to be caught before initialisation, while its video slot is
  // still empty.
  auto& manager = makeManager();
  EXPECT_FALSE(manager.CheckIfAdmobRewardedVideoIsReady());
  EXPECT_EQ(loads(AdFormat::Rewarded), 0) << "an empty slot starts no load";

  answer();  // start-up
  answer();  // the video's load fails
  // The query has a side effect: it finds a video that did not load and requests another, taking
  // the count from 1 to 2.
  EXPECT_FALSE(manager.CheckIfAdmobRewardedVideoIsReady());
  EXPECT_EQ(loads(AdFormat::Rewarded), 2);

  sdk->setNetwork({.fill = true, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  // Fills the request the query made. That request went out while the network had no fill, so the
  // outcome is settled by the setting at the time of the answer.
  answer();
  EXPECT_TRUE(manager.CheckIfAdmobRewardedVideoIsReady());
  EXPECT_EQ(loads(AdFormat::Rewarded), 2);
}

TEST_F(AdsManagerTest, ARewardedInterstitialSetsTheFlagWhileOnScreenAndReloadsWhenDismissed) {
  auto& manager = makeManager();
  EXPECT_FALSE(manager.checkIfAdmobRewardedInterstitialIsLoaded());
  answer();
  answer();
  // Kept to tell the old ad from its replacement. The rewarded interstitial stays in its slot
  // after closing until a new one has arrived, whereas the rewarded video's slot changes at once.
  auto shown = manager.rewardedInterstitialAD;
  ASSERT_TRUE(shown);

  manager.ShowAdmobRewardedInterstitial();
  frame();
  EXPECT_EQ(showing(), AdFormat::RewardedInterstitial);
  EXPECT_TRUE(manager.isAdAlreadyShowing);

  sdk->closeAd();
  frame();
  EXPECT_FALSE(manager.isAdAlreadyShowing);
  EXPECT_EQ(loads(AdFormat::RewardedInterstitial), 2);
  EXPECT_EQ(manager.rewardedInterstitialAD, shown) << "kept until the reload succeeds";
  // Only this answer delivers the new ad, and only then does the slot change.
  answer();
  EXPECT_NE(manager.rewardedInterstitialAD, shown);
}

TEST_F(AdsManagerTest, ARewardedInterstitialThatFailsToPresentIsReloaded) {
  auto& manager = started();
  manager.ShowAdmobRewardedInterstitial();
  // Reported before any frame has run, so the ad fails before it could appear. The callback then
  // runs in the next frame and requests the replacement.
  ASSERT_TRUE(sdk->failToPresent("Broken"));
  frame();
  EXPECT_EQ(loads(AdFormat::RewardedInterstitial), 2);
  EXPECT_FALSE(manager.isAdAlreadyShowing);
}

TEST_F(AdsManagerTest, AFailedRewardedInterstitialLoadKeepsTheHeldAdSilently) {
  auto& manager = started();
  auto held = manager.rewardedInterstitialAD;
  // Turned off only now, so there is an ad to hold on to when the next load fails.
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  // The number of log lines is compared, not just errors, because the failure must leave no line
  // of any level.
  const auto linesBefore = log.lines().size();
  manager.loadAdmobRewardedInterstitial();
  answer();
  EXPECT_EQ(manager.rewardedInterstitialAD, held);
  EXPECT_EQ(log.lines().size(), linesBefore);
  EXPECT_EQ(loads(AdFormat::RewardedInterstitial), 2) << "and no retry";
  // A further round, since a retry started by the failed load might only show up now.
  answer();
  EXPECT_EQ(loads(AdFormat::RewardedInterstitial), 2);
}

struct MemoryCase {
  // The memory the SDK reports for the device; the graphics and system figures are judged
  // separately.
  int graphicsMb;
  int systemMb;
  adsdk::AdFormat shown;
};

// Each case runs on its own reported device.
class AdsRewardFormat : public AdsManagerTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(AdsRewardFormat, TheReportedMemoryChoosesTheRewardedFormat) {
  const auto& c = GetParam();
  // Set before the manager starts, so the figures are in place whenever they are read.
  sdk->setDeviceInfo({c.graphicsMb, c.systemMb});
  auto& manager = started();
  manager.rewardshow();
  frame();
  EXPECT_EQ(showing(), c.shown);
}

// The cases sit on either side of the limit: a 2 in either figure gives the rewarded video, while
// a 3 gives the rewarded interstitial as long as the other figure is large. Zero in both counts as
// low memory.
INSTANTIATE_TEST_SUITE_P(Memory, AdsRewardFormat,
                         ::testing::Values(MemoryCase{2, 4096, adsdk::AdFormat::Rewarded},
                                           MemoryCase{3, 4096, adsdk::AdFormat::RewardedInterstitial},
                                           MemoryCase{1024, 2, adsdk::AdFormat::Rewarded},
                                           MemoryCase{1024, 3, adsdk::AdFormat::RewardedInterstitial},
                                           MemoryCase{0, 0, adsdk::AdFormat::Rewarded}));

// ---------------------------------------------------------------------------------------------
// App-open

TEST_F(AdsManagerTest, AnAppOpenAdLogsItsEventsAndIsReplacedAfterItIsDismissed) {
  auto& manager = started();
  // Held by the test, because the manager empties its slot when the ad is dismissed.
  auto shown = manager.thisAppOpenAd;
  ASSERT_TRUE(shown);
  manager.ShowAdmobAppOpenAd();
  frame();
  EXPECT_EQ(showing(), AdFormat::AppOpen);
  EXPECT_TRUE(manager.isShowingAppOpenAd);
  EXPECT_THAT(log.infos(), Contains("Displayed app open ad"));
  EXPECT_THAT(log.infos(), Contains("Recorded ad impression"));
  EXPECT_THAT(log.infos(), Contains("Received paid event. (currency: USD, value: 1000"));
  // Still only the start-up load: the app-open ad is replaced after it is dismissed, not when it
  // is shown.
  EXPECT_EQ(loads(AdFormat::AppOpen), 1);

  sdk->closeAd();
  frame();
  EXPECT_THAT(log.infos(), Contains("Closed app open ad"));
  // The slot is empty until the reload is answered, so a show in between would find nothing.
  EXPECT_FALSE(manager.thisAppOpenAd);
  EXPECT_FALSE(manager.isShowingAppOpenAd);
  EXPECT_EQ(loads(AdFormat::AppOpen), 2);
  answer();
  ASSERT_TRUE(manager.thisAppOpenAd);
  EXPECT_NE(manager.thisAppOpenAd, shown);
  EXPECT_EQ(showing(), std::nullopt) << "a reload is not shown by itself";
}

TEST_F(AdsManagerTest, AnAppOpenAdThatFailsToPresentIsLoggedDroppedAndReloaded) {
  auto& manager = started();
  manager.ShowAdmobAppOpenAd();
  ASSERT_TRUE(sdk->failToPresent("Broken"));
  frame();
  EXPECT_THAT(log.errors(), Contains("Failed to present the ad (reason: Broken)"));
  // A failed ad must not also be logged as displayed; the failure replaces that event.
  EXPECT_EQ(log.count("Displayed app open ad"), 0u);
  EXPECT_FALSE(manager.thisAppOpenAd);
  EXPECT_FALSE(manager.isShowingAppOpenAd);
  EXPECT_EQ(loads(AdFormat::AppOpen), 2);
}

TEST_F(AdsManagerTest, AFailedAppOpenLoadIsLoggedAndLeavesTheSlotEmpty) {
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  auto& manager = started([](AdsManager& m) { m.showAppOpenAd = true; });
  // Two, because showAppOpenAd makes start-up load the format twice and both loads fail.
  EXPECT_EQ(log.count("Failed to load the ad. (reason: No fill.)"), 2u);
  EXPECT_FALSE(manager.thisAppOpenAd);
  // Gives a retry the chance to appear; the count has to stay at the two start-up loads.
  answer();
  EXPECT_EQ(loads(AdFormat::AppOpen), 2) << "no retry";
}

TEST_F(AdsManagerTest, AnAppOpenShowWithNothingLoadedOnlyRequestsOne) {
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  auto& manager = started();
  // Start-up has failed and left the slot empty; from here on, requests are filled.
  sdk->setNetwork({.fill = true, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  manager.ShowAdmobAppOpenAd();
  EXPECT_EQ(loads(AdFormat::AppOpen), 2);
  answer();
  EXPECT_TRUE(manager.thisAppOpenAd);
  // The ad arrived because of a show, yet it is only held. It takes another show to bring it up,
  // which the splash variant below does.
  EXPECT_EQ(showing(), std::nullopt);

  manager.Showadmobinsplash();
  frame();
  EXPECT_EQ(showing(), AdFormat::AppOpen);
}

TEST_F(AdsManagerTest, ASecondAppOpenShowWhileOneIsOnScreenDoesNothing) {
  auto& manager = started();
  manager.ShowAdmobAppOpenAd();
  frame();
  ASSERT_TRUE(manager.isShowingAppOpenAd);
  manager.ShowAdmobAppOpenAd();
  frame();
  // The show is what attaches the handlers, so one handler proves that the second call returned
  // before attaching. With two, the closing would be handled and logged twice.
  EXPECT_EQ(manager.thisAppOpenAd->onDismissed.handlerCount(), 1u);
  EXPECT_TRUE(errors().empty());
  sdk->closeAd();
  frame();
  EXPECT_EQ(log.count("Closed app open ad"), 1u);
}

// ---------------------------------------------------------------------------------------------
// The foreground rule

class AdsForegroundOverAd : public AdsManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AdsForegroundOverAd, ReturningToTheForegroundWhileAnotherAdIsOnScreenShowsNoAppOpenAd) {
  // The flag is needed for the manager to react to the foreground at all; without it the test
  // would pass for the wrong reason.
  auto& manager = started([](AdsManager& m) { m.showAppOpenAd = true; });
  press(manager, GetParam());
  frame();
  // Whatever format the operation put up; the same one must still be there after the return.
  const auto onScreen = showing();
  ASSERT_TRUE(onScreen);
  // This flag is set while another ad is on screen, and it is the condition under which the return
  // to the foreground must leave the app-open ad alone.
  ASSERT_TRUE(manager.isAdAlreadyShowing);

  sdk->appWentToBackground();
  frame();
  sdk->appCameToForeground();
  frame();
  EXPECT_EQ(showing(), onScreen);
  EXPECT_EQ(manager.thisAppOpenAd->onPresented.handlerCount(), 0u) << "the app-open show never ran";
  EXPECT_FALSE(manager.isShowingAppOpenAd);
}

INSTANTIATE_TEST_SUITE_P(Formats, AdsForegroundOverAd,
                         ::testing::Values("showAdmobInterstitial", "ShowAdmobRewardedVideoAd",
                                           "ShowAdmobRewardedInterstitial"));

TEST_F(AdsManagerTest, ReturningToTheForegroundWithNoAppOpenAdLoadsOneForTheNextReturn) {
  // Both start-up loads of the app-open ad fail, so the app returns with nothing to show.
  sdk->setNetwork({.fill = false, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  auto& manager = started([](AdsManager& m) { m.showAppOpenAd = true; });
  ASSERT_FALSE(manager.thisAppOpenAd);
  sdk->setNetwork({.fill = true, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});

  sdk->appWentToBackground();
  frame();
  EXPECT_EQ(loads(AdFormat::AppOpen), 2) << "going to the background does nothing";
  sdk->appCameToForeground();
  frame();
  // The two failed start-up loads and one from the return. The ad it brings is held and not shown
  // late, in the middle of play; the next return shows it.
  EXPECT_EQ(loads(AdFormat::AppOpen), 3);
  EXPECT_EQ(showing(), std::nullopt);
  answer();
  EXPECT_EQ(showing(), std::nullopt);

  sdk->appWentToBackground();
  frame();
  sdk->appCameToForeground();
  frame();
  EXPECT_EQ(showing(), AdFormat::AppOpen);
  // The show starts inside the frame that handles the return, so its own callback gets one more
  // frame before the flag is read.
  frame();
  EXPECT_TRUE(manager.isShowingAppOpenAd);
}

// ---------------------------------------------------------------------------------------------
// "RemoveAds"

TEST_F(AdsManagerTest, RemoveAdsStopsEveryNonRewardedShowButNotTheLoadsOrTheRewardedAds) {
  // Stored before the manager exists, so start-up runs with the flag already set. The counts below
  // are those of a normal start-up: the flag does not hold back loading.
  prefs().setInt("RemoveAds", 1);
  auto& manager = started([](AdsManager& m) { m.showAppOpenAd = true; });
  EXPECT_EQ(loads(AdFormat::Interstitial), 1);
  EXPECT_EQ(loads(AdFormat::Rewarded), 1);
  EXPECT_EQ(loads(AdFormat::RewardedInterstitial), 1);
  EXPECT_EQ(loads(AdFormat::AppOpen), 2);

  // Goes through each way to show an ad without a reward. The counts afterwards match those above,
  // so a show stopped by the flag does not reload either.
  for (const auto& op : kNonRewardedShows) press(manager, op);
  // A return to the foreground would show the loaded app-open ad; the flag has to stop that route
  // as well as the direct shows.
  sdk->appWentToBackground();
  frame();
  sdk->appCameToForeground();
  frame();
  EXPECT_EQ(showing(), std::nullopt);
  EXPECT_TRUE(sdk->banners().empty());
  EXPECT_EQ(loads(AdFormat::Interstitial), 1);
  EXPECT_EQ(loads(AdFormat::AppOpen), 2);
  EXPECT_EQ(loads(AdFormat::Banner), 0);

  // The player asks for rewarded ads in return for something, so both formats still come up with
  // the flag set.
  manager.ShowAdmobRewardedVideoAd();
  frame();
  EXPECT_EQ(showing(), AdFormat::Rewarded);
  // The first ad has to leave the screen before the second format can be checked.
  sdk->closeAd();
  frame();
  manager.ShowAdmobRewardedInterstitial();
  frame();
  EXPECT_EQ(showing(), AdFormat::RewardedInterstitial);
}

}  // namespace
}  // namespace stopline::test
