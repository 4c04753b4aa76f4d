/*
 * Exercises AppServices through its asynchronous dependency check: the status a check reports, the
 * thread its continuation runs on, holding and releasing, and a continuation that throws. The
 * continuations run on other threads, so a test waits, through waitForChecks or by destroying the
 * services, before it relies on their results.
 */
#include "platform/appservices/app_services.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/engine/log.h"

namespace stopline::appservices {
namespace {

TEST(AppServicesTest, StatusNames) {
  struct Case {
    int status;
    const char* name;
  };
  // Codes outside the named range come back as their decimal number, so 8 gives "8" and -1 gives
  // "-1".
  for (Case c : {Case{0, "Available"}, Case{1, "UnavailableDisabled"}, Case{2, "UnavailableInvalid"},
                 Case{3, "UnavailableMissing"}, Case{4, "UnavailablePermission"}, Case{5, "UnavailableUpdating"},
                 Case{6, "UnavailableUpdaterequired"}, Case{7, "UnavailableOther"}, Case{8, "8"}, Case{-1, "-1"}})
    EXPECT_EQ(statusName(static_cast<DependencyStatus>(c.status)), c.name);
}

TEST(AppServicesTest, ACheckCompletesOnItsOwnThreadWithTheSetStatus) {
  AppServices services;
  EXPECT_EQ(services.checkStatus(), DependencyStatus::Available);
  services.setCheckStatus(5);
  std::atomic<int> got{-1};
  std::thread::id ranOn;
  services.checkAndFixDependenciesAsync([&](DependencyStatus s) {
    ranOn = std::this_thread::get_id();
    got = static_cast<int>(s);
  });
  // The running check keeps the 5 that was set when it started, even if its thread has not
  // reported yet.
  services.setCheckStatus(0);  // later checks only
  services.waitForChecks();
  // ranOn is a plain variable written by the other thread, so it is read only after waitForChecks.
  EXPECT_EQ(got.load(), 5);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(services.lastCheckThread(), ranOn);
  EXPECT_EQ(services.checksCompleted(), 1);
  EXPECT_EQ(services.defaultApp(), services.defaultApp());
  EXPECT_EQ(services.defaultApp()->name, "[DEFAULT]");
}

TEST(AppServicesTest, HeldChecksWaitForTheReleaseAndDestructionReleasesThem) {
  // Declared outside the inner scope because the last continuation still increments it while the
  // services are being destroyed.
  std::atomic<int> completed{0};
  {
    AppServices services;
    services.holdChecks();
    for (int i = 0; i < 3; ++i) services.checkAndFixDependenciesAsync([&](DependencyStatus) { ++completed; });
    std::this_thread::yield();
    EXPECT_EQ(completed.load(), 0);
    EXPECT_EQ(services.checksStarted(), 3);
    services.releaseChecks();
    services.waitForChecks();
    EXPECT_EQ(completed.load(), 3);

    services.holdChecks();
    services.checkAndFixDependenciesAsync([&](DependencyStatus) { ++completed; });
  }  // destroyed while holding one: it completes, and the destructor returns
  EXPECT_EQ(completed.load(), 4);
}

TEST(AppServicesTest, AContinuationThatThrowsIsLoggedNotFatal) {
  engine::LogCapture log;
  AppServices services;
  services.checkAndFixDependenciesAsync([](DependencyStatus) { throw std::runtime_error("boom"); });
  services.waitForChecks();
  // The exception text reaches the log once, and the check still counts as completed.
  EXPECT_EQ(log.count("boom"), 1u);
  EXPECT_EQ(services.checksCompleted(), 1);
}

}  // namespace
}  // namespace stopline::appservices
