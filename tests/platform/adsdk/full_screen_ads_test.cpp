// Full-screen ads: the events of a showing and their order, one-time use, shows that cannot
// present, and acting on the ad on screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {
namespace {

using Events = std::vector<std::string>;

// One full-screen ad of any format, seen through the same words: "loaded", "load failed: ...",
// "presented" (opened/presented), "impression", "paid USD 1000", "reward coins 100",
// "closed" (closed/dismissed), "show failed: ...".
struct Subject {
  AdFormat format;
  std::function<void()> load;
  std::function<void()> show;
  // For the two formats that are loaded through a static load(), this returns null until the first
  // load has succeeded.
  std::function<std::shared_ptr<FullScreenAd>()> ad;  // the ad held, once there is one
};

// Hides the two ways the formats work. Interstitial and rewarded ads exist before they load, so
// their handlers are attached here; the other two arrive in the load callback and get their
// handlers there. The handlers write to events by reference, so the list must outlive every run of
// the queue that can still raise one.
Subject makeSubject(AdSdk& sdk, AdFormat format, Events& events) {
  auto note = [&events](std::string text) { events.push_back(std::move(text)); };
  // Builds a handler for one kind of failure: the prefix is fixed now, and the error's message is
  // added when it is raised.
  auto failed = [note](std::string what) {
    return [note, what](const AdError& e) { note(what + e.message()); };
  };
  auto paid = [note](const AdValue& v) {
    note("paid " + v.currencyCode + " " + std::to_string(v.valueMicros));
  };
  auto reward = [note](const Reward& r) {
    note("reward " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
  };

  switch (format) {
    case AdFormat::Interstitial: {
      auto ad = InterstitialAd::create(sdk, "interstitial-unit");
      ad->onLoaded += [note] { note("loaded"); };
      ad->onFailedToLoad += failed("load failed: ");
      ad->onOpened += [note] { note("presented"); };
      ad->onImpressionRecorded += [note] { note("impression"); };
      ad->onClosed += [note] { note("closed"); };
      ad->onFailedToShow += failed("show failed: ");
      // These lambdas each hold a shared pointer to the ad, so it lives at least as long as the
      // Subject.
      return {format, [ad] { ad->load(AdRequest{}); }, [ad] { ad->show(); }, [ad] { return ad; }};
    }
    case AdFormat::Rewarded: {
      auto ad = RewardedAd::create(sdk, "rewarded-unit");
      ad->onLoaded += [note] { note("loaded"); };
      ad->onFailedToLoad += failed("load failed: ");
      ad->onOpened += [note] { note("presented"); };
      ad->onImpressionRecorded += [note] { note("impression"); };
      ad->onUserEarnedReward += reward;
      ad->onClosed += [note] { note("closed"); };
      ad->onFailedToShow += failed("show failed: ");
      return {format, [ad] { ad->load(AdRequest{}); }, [ad] { ad->show(); }, [ad] { return ad; }};
    }
    case AdFormat::RewardedInterstitial: {
      // A shared slot for an ad that does not exist yet. load, show and ad each hold the same
      // slot, so the pointer that the load callback stores is seen by the other two.
      auto held = std::make_shared<std::shared_ptr<RewardedInterstitialAd>>();
      auto load = [&sdk, held, note, failed, paid] {
        RewardedInterstitialAd::load(sdk, "rewarded-interstitial-unit", AdRequest{},
                                     [held, note, failed, paid](auto ad, std::optional<AdError> error) {
                                       // On an error the callback leaves before touching the ad,
                                       // so the slot keeps what it held.
                                       if (error) return note("load failed: " + error->message());
                                       note("loaded");
                                       *held = ad;
                                       // Attached inside the callback, before anyone can show the
                                       // ad, so no event of a showing is missed.
                                       ad->onPresented += [note] { note("presented"); };
                                       ad->onImpressionRecorded += [note] { note("impression"); };
                                       ad->onPaid += paid;
                                       ad->onDismissed += [note] { note("closed"); };
                                       ad->onFailedToPresent += failed("show failed: ");
                                     });
      };
      auto show = [held, reward] {
        // Before a load has succeeded there is no object to call, so show does nothing and records
        // no failure. This is why the test of showing too early leaves this format out.
        if (*held) (*held)->show(reward);
      };
      return {format, load, show, [held] { return std::shared_ptr<FullScreenAd>(*held); }};
    }
    case AdFormat::AppOpen:
    // Shares its branch with the default, so each path through the switch returns a Subject.
    default: {
      auto held = std::make_shared<std::shared_ptr<AppOpenAd>>();
      auto load = [&sdk, held, note, failed, paid] {
        AppOpenAd::load(sdk, "app-open-unit", 3, AdRequest{},
                        [held, note, failed, paid](auto ad, std::optional<AdError> error) {
                          if (error) return note("load failed: " + error->message());
                          note("loaded");
                          *held = ad;
                          ad->onPresented += [note] { note("presented"); };
                          ad->onImpressionRecorded += [note] { note("impression"); };
                          ad->onPaid += paid;
                          ad->onDismissed += [note] { note("closed"); };
                          ad->onFailedToPresent += failed("show failed: ");
                        });
      };
      auto show = [held] {
        if (*held) (*held)->show();
      };
      return {format, load, show, [held] { return std::shared_ptr<FullScreenAd>(*held); }};
    }
  }
}

const AdFormat kFullScreenFormats[] = {AdFormat::Interstitial, AdFormat::Rewarded,
                                       AdFormat::RewardedInterstitial, AdFormat::AppOpen};

// The queue comes first because the SDK is built on it and must be gone before it. Every test
// starts with a network that fills each request after 0.5 driven seconds and with a reward of 100
// coins.
class FullScreenAds : public ::testing::Test {
 protected:
  FullScreenAds() {
    sdk.setNetwork({.fill = true, .loadSeconds = 0.5, .clock = NetworkClock::Driven});
    sdk.setReward({"coins", 100});
  }

  void runQueue() {
    for (auto& callback : queue.take()) callback();
  }
  // Takes an ad through its whole load and returns it ready to show. The event list is cleared at
  // the end, so a test sees only what happens from then on, and whatever it had collected earlier
  // is lost. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
  // returns a value.
  Subject loaded(AdFormat format) {
    auto subject = makeSubject(sdk, format, events);
    subject.load();
    sdk.advance(0.5);
    runQueue();
    EXPECT_TRUE(subject.ad() && subject.ad()->isLoaded()) << toString(format);
    events.clear();
    return subject;
  }

  engine::MainThreadQueue queue;
  AdSdk sdk{queue};
  Events events;
};

TEST_F(FullScreenAds, AShowingRaisesItsEventsInOrderOnlyWhenTheQueueIsTaken) {
  struct Case {
    AdFormat format;
    Events presented;
    Events rewarded;  // after earnReward(); empty for formats without a reward
  };
  // Only the last two formats list a paid event, because makeSubject() attaches no paid handler to
  // the first two.
  const Case cases[] = {
      {AdFormat::Interstitial, {"presented", "impression"}, {}},
      {AdFormat::Rewarded, {"presented", "impression"}, {"reward coins 100"}},
      {AdFormat::RewardedInterstitial, {"presented", "impression", "paid EUR 2500"}, {"reward coins 100"}},
      {AdFormat::AppOpen, {"presented", "impression", "paid EUR 2500"}, {}},
  };
  sdk.setPaidValue({"EUR", 2500});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(toString(c.format)));
    auto subject = loaded(c.format);
    auto ad = subject.ad();

    subject.show();
    EXPECT_TRUE(events.empty()) << "nothing runs inside show()";
    EXPECT_FALSE(ad->isLoaded()) << "showing clears the loaded state";
    EXPECT_TRUE(ad->isShowing());
    ASSERT_TRUE(sdk.showing());
    EXPECT_EQ(sdk.showing()->format, c.format);
    EXPECT_EQ(sdk.showing()->adUnitId, ad->adUnitId());
    // A row that expects a reward event also tells whether the format is rewardable, so the two
    // cannot disagree.
    EXPECT_EQ(sdk.showing()->rewardable, !c.rewarded.empty());
    runQueue();
    EXPECT_EQ(events, c.presented);

    events.clear();
    // The first call succeeds only for the formats with a reward, and the second fails for all of
    // them. A reward that was not granted must leave no event in the queue.
    EXPECT_EQ(sdk.earnReward(), !c.rewarded.empty());
    EXPECT_FALSE(sdk.earnReward()) << "one reward per showing";
    runQueue();
    EXPECT_EQ(events, c.rewarded);
    if (!c.rewarded.empty()) {
      EXPECT_TRUE(sdk.showing()->rewardEarned);
    }

    events.clear();
    // The showing ends at once, as the state checks below show, but the closed event waits for the
    // queue like the others.
    EXPECT_TRUE(sdk.closeAd());
    EXPECT_FALSE(sdk.showing());
    EXPECT_FALSE(ad->isShowing());
    EXPECT_TRUE(events.empty());
    runQueue();
    EXPECT_EQ(events, Events{"closed"});
  }
}

TEST_F(FullScreenAds, ClosingBeforeThePresentedEventsRanStillRaisesThemFirst) {
  auto subject = loaded(AdFormat::AppOpen);
  subject.show();
  sdk.closeAd();
  runQueue();
  // Closing does not discard events that are already posted; they run in the order in which they
  // were posted. The amount is the default paid value, since this test sets none.
  EXPECT_EQ(events, (Events{"presented", "impression", "paid USD 1000", "closed"}));
}

TEST_F(FullScreenAds, AnAdIsShownOnlyOnce) {
  for (auto format : kFullScreenFormats) {
    SCOPED_TRACE(std::string(toString(format)));
    auto subject = loaded(format);
    subject.show();
    // The failure says that this ad was already shown, not that another ad is on screen, so the
    // check for a used ad comes before the check for a busy screen.
    subject.show();  // again while on screen
    runQueue();
    EXPECT_EQ(events.back(), "show failed: The ad has already been shown.");
    EXPECT_EQ(sdk.showing()->format, format) << "the first showing goes on";

    sdk.closeAd();
    runQueue();
    events.clear();
    subject.show();  // again after it closed
    runQueue();
    EXPECT_EQ(events, Events{"show failed: The ad has already been shown."});
    EXPECT_FALSE(sdk.showing());
    EXPECT_FALSE(sdk.closeAd());
    events.clear();
  }
}

TEST_F(FullScreenAds, ShowBeforeTheAdLoadedFailsAndTheAdStillLoads) {
  // Only these two formats have an object to call before anything is loaded.
  for (auto format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    SCOPED_TRACE(std::string(toString(format)));
    events.clear();
    auto subject = makeSubject(sdk, format, events);
    subject.show();  // never loaded
    subject.load();
    subject.show();  // loading
    runQueue();
    // The parentheses make a list of two equal entries: never loaded and still loading give the
    // same message. Neither failed show disturbs the load under way, which completes below.
    EXPECT_EQ(events, Events(2, "show failed: The ad is not ready."));
    EXPECT_FALSE(sdk.showing());

    sdk.advance(0.5);
    runQueue();
    EXPECT_TRUE(subject.ad()->isLoaded());
    subject.show();
    runQueue();
    EXPECT_EQ(events.back(), "impression");
    sdk.closeAd();
    runQueue();
  }
}

TEST_F(FullScreenAds, AShowThatCannotStartLeavesTheAdLoaded) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<void()> after;
    std::string message;
  };
  // The second row loads and shows a rewarded ad through a temporary Subject. That Subject is gone
  // at the end of the statement, yet its ad stays on screen and blocks the next one.
  const Case cases[] = {
      {"app in the background", [&] { sdk.appWentToBackground(); }, [&] { sdk.appCameToForeground(); },
       "show failed: The ad can not be shown when the app is not in the foreground."},
      {"another ad on screen", [&] { loaded(AdFormat::Rewarded).show(); }, [&] { sdk.closeAd(); },
       "show failed: Another full-screen ad is already showing."},
  };
  for (const auto& c : cases) {
    for (auto format : kFullScreenFormats) {
      SCOPED_TRACE(c.name + std::string(" / ") + std::string(toString(format)));
      // Loaded before the obstacle is set up, so that the show is the only step it can affect.
      auto subject = loaded(format);
      c.before();
      // The blocking ad writes to the same event list, so its presented events are run and cleared
      // before the show under test.
      runQueue();
      events.clear();
      subject.show();
      runQueue();
      EXPECT_EQ(events, Events{c.message});
      EXPECT_TRUE(subject.ad()->isLoaded());
      EXPECT_FALSE(subject.ad()->isShowing());

      c.after();
      runQueue();
      // The same ad is shown again without a new load, which works only because the refused show
      // did not use it up.
      subject.show();
      EXPECT_TRUE(subject.ad()->isShowing()) << "it shows once the way is clear";
      sdk.closeAd();
      runQueue();
      events.clear();
    }
  }
}

TEST_F(FullScreenAds, FailToPresentEndsTheShowingWithTheFailureEvent) {
  struct Case {
    AdFormat format;
    bool presentedEventsTaken;  // whether the frame loop ran the presented events first
    Events expected;
  };
  const std::string failure = "show failed: The ad could not be presented.";
  // If the presented events are still waiting when the showing fails, they are dropped and only
  // the failure arrives. If the frame loop already ran them, the failure follows them. Closing is
  // different: it lets waiting events through.
  const Case cases[] = {
      {AdFormat::AppOpen, false, {failure}},
      {AdFormat::AppOpen, true, {"presented", "impression", "paid USD 1000", failure}},
      {AdFormat::RewardedInterstitial, false, {failure}},
      {AdFormat::Interstitial, false, {failure}},
      {AdFormat::Rewarded, true, {"presented", "impression", failure}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(toString(c.format)) + (c.presentedEventsTaken ? " after presented" : ""));
    auto subject = loaded(c.format);
    subject.show();
    if (c.presentedEventsTaken) runQueue();
    EXPECT_TRUE(sdk.failToPresent());
    EXPECT_FALSE(sdk.showing());
    EXPECT_FALSE(sdk.closeAd());
    EXPECT_FALSE(sdk.failToPresent());
    runQueue();
    EXPECT_EQ(events, c.expected);
    events.clear();
    // Unlike a show that could not start, a showing that failed has used up the ad.
    subject.show();
    runQueue();
    EXPECT_EQ(events, Events{"show failed: The ad has already been shown."}) << "a failed ad is spent too";
    events.clear();
  }
}

TEST_F(FullScreenAds, NothingToActOnWhenNoAdIsOnScreen) {
  EXPECT_FALSE(sdk.showing());
  EXPECT_FALSE(sdk.closeAd());
  EXPECT_FALSE(sdk.earnReward());
  EXPECT_FALSE(sdk.failToPresent());
  // The refused calls must not post anything either.
  EXPECT_TRUE(queue.empty());
}

TEST_F(FullScreenAds, AHandlerAddedTwiceRunsTwice) {
  auto interstitial = InterstitialAd::create(sdk, "unit");
  int closed = 0, impressions = 0;
  // One closure is added three times, twice with += and once with add(). Equal handlers are not
  // merged, so a single close counts 3.
  auto onClosed = [&] { ++closed; };
  interstitial->onClosed += onClosed;
  interstitial->onClosed.add(onClosed);
  interstitial->onClosed += onClosed;
  interstitial->onImpressionRecorded += [&] { ++impressions; };
  interstitial->onImpressionRecorded += [&] { ++impressions; };
  EXPECT_EQ(interstitial->onClosed.handlerCount(), 3u);

  interstitial->load(AdRequest{});
  sdk.advance(0.5);
  runQueue();
  interstitial->show();
  runQueue();
  sdk.closeAd();
  runQueue();
  EXPECT_EQ(impressions, 2);
  EXPECT_EQ(closed, 3);
}

TEST_F(FullScreenAds, AHandlerAddedDuringARaiseRunsFromTheNextRaiseOn) {
  auto a = InterstitialAd::create(sdk, "a");
  int late = 0;
  // Each raise adds one more late handler. The first raise runs only the outer one, so late stays
  // 0. The second runs the outer one and the late one added before, giving 1, while the one added
  // during it waits for a third. Showing an ad that never loaded is a simple way to raise the
  // event twice.
  a->onFailedToShow += [&](const AdError&) { a->onFailedToShow += [&](const AdError&) { ++late; }; };
  a->show();
  runQueue();
  EXPECT_EQ(late, 0);
  a->show();
  runQueue();
  EXPECT_EQ(late, 1);
}

TEST_F(FullScreenAds, ALoadThatAnswersAfterTheShowIsDropped) {
  auto ad = InterstitialAd::create(sdk, "unit");
  int loadedEvents = 0;
  ad->onLoaded += [&] { ++loadedEvents; };
  ad->load(AdRequest{});
  ad->load(AdRequest{});
  auto pending = sdk.pendingRequests();
  ASSERT_EQ(pending.size(), 2u);
  // Answers one request by its id without moving the clock, so the show can be placed between the
  // two answers.
  sdk.completeRequest(pending[0].id, true);
  runQueue();
  ad->show();
  // This answer arrives with the ad already on screen. It must neither raise a second loaded event
  // nor mark the ad as loaded again.
  sdk.completeRequest(pending[1].id, true);
  runQueue();
  EXPECT_EQ(loadedEvents, 1);
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_TRUE(ad->isShowing());
}

TEST_F(FullScreenAds, AShownObjectFailsToLoadAgainWithoutARequest) {
  for (auto format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    SCOPED_TRACE(std::string(toString(format)));
    auto subject = loaded(format);
    subject.show();
    sdk.closeAd();
    runQueue();
    events.clear();
    // loaded() has already made a request for this format, so the count is compared with its value
    // here and not with zero.
    const int before = sdk.loadRequests(format);
    // The failure still comes through the queue as an event, but no request is made for it.
    subject.load();
    runQueue();
    EXPECT_EQ(events,
              Events{"load failed: The ad has already been shown; create a new ad object to load another."});
    EXPECT_EQ(sdk.loadRequests(format), before);
    EXPECT_TRUE(sdk.pendingRequests().empty());
  }
}

TEST_F(FullScreenAds, AnAdTheGameDroppedWhileLoadingStillRaisesItsEvents) {
  // The game replaces its slot while the old ad loads; the old ad's handlers still run.
  int loadedEvents = 0;
  {
    auto ad = InterstitialAd::create(sdk, "unit");
    ad->onLoaded += [&] { ++loadedEvents; };
    // The local pointer goes away right after this, with the request still open. The ad must stay
    // alive until its answer has run, or its handler would never be called.
    ad->load(AdRequest{});
  }
  int rewardedInterstitials = 0;
  RewardedInterstitialAd::load(sdk, "unit", AdRequest{},
                               [&](auto ad, auto) { rewardedInterstitials += ad ? 1 : 0; });
  sdk.advance(0.5);
  runQueue();
  EXPECT_EQ(loadedEvents, 1);
  EXPECT_EQ(rewardedInterstitials, 1);
}

}  // namespace
}  // namespace stopline::adsdk
