// App-state notifications: posted through the queue to every subscription, once per change.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {
namespace {

// Plays the frame loop's part. Handlers run inside this call, so a test can check that nothing was
// heard before it.
void runQueue(engine::MainThreadQueue& queue) {
  for (auto& callback : queue.take()) callback();
}

TEST(AppStateNotifications, EverySubscriptionHearsEachChangeWhenTheQueueIsTaken) {
  engine::MainThreadQueue queue;
  AdSdk sdk(queue);
  std::vector<std::string> heard;
  auto first = [&](AppState s) {
    heard.push_back(std::string("first ") + (s == AppState::Foreground ? "fg" : "bg"));
  };
  sdk.appStateChanged() += first;
  sdk.appStateChanged() += first;  // twice: called twice
  sdk.appStateChanged() +=
      [&](AppState s) { heard.push_back("second " + std::to_string(static_cast<int>(s))); };

  EXPECT_EQ(sdk.appState(), AppState::Foreground) << "the app starts in the foreground";
  // Foreground to foreground is not a change, so nothing may be posted.
  sdk.appCameToForeground();
  EXPECT_TRUE(queue.empty()) << "no change, no notification";

  sdk.appWentToBackground();
  EXPECT_EQ(sdk.appState(), AppState::Background);
  EXPECT_TRUE(heard.empty());
  // Repeats the current state and so adds nothing; only the next line is a second change.
  sdk.setAppState(AppState::Background);
  sdk.setAppState(AppState::Foreground);
  runQueue(queue);
  // Two changes times three subscriptions give six entries, in subscription order within each
  // change. Each entry carries the state of its own change: "first bg" is heard although the app
  // is already back in the foreground when the queue is taken.
  EXPECT_EQ(heard, (std::vector<std::string>{"first bg", "first bg", "second 0", "first fg", "first fg",
                                             "second 1"}));
}

TEST(AppStateNotifications, ANotificationTakenAfterTheSdkIsGoneIsDropped) {
  engine::MainThreadQueue queue;
  int heard = 0;
  {
    AdSdk sdk(queue);
    sdk.appStateChanged() += [&](AppState) { ++heard; };
    sdk.appWentToBackground();
  }
  // The notification is still in the queue after the SDK is destroyed, so it is running it that
  // must do nothing.
  EXPECT_FALSE(queue.empty());
  runQueue(queue);
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace stopline::adsdk
