/*
 * Checks a dependency check that starts in the first frame, runs on another thread and ends in
 * either a stored default app or one log line. The tests steer it through the shared AppServices
 * object: set a status, hold the check, run frames, release it, then wait for it. The wait has to
 * come before the results are read, because they are written off the test's thread.
 */
#include "core/firebase_setup.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/startup_fixture.h"
#include "platform/appservices/app_services.h"
#include "platform/engine/log.h"

namespace stopline {
namespace {

using appservices::AppServices;
using appservices::DependencyStatus;
using engine::Engine;
using engine::LogCapture;

class FirebasesetupTest : public testing::StartupTest {
 protected:
  std::shared_ptr<AppServices> services = std::make_shared<AppServices>();
  Firebasesetup* setup = nullptr;

  void SetUp() override {
    StartupTest::SetUp();
    e().setService(services);
  }

  // The builder fills in setup when the scene is loaded. It is a raw pointer to a script owned by
  // the scene, so it must not be used once the scene has been replaced.
  void splashScene() {
    scenes({{"Splash", [&](Engine& e) { setup = &e.createObject("Firebase").addComponent<Firebasesetup>(); }},
            {"MainMenu", [](Engine& e) { e.createObject("Menu"); }}});
  }
};

TEST_F(FirebasesetupTest, AFailingCheckWritesOneLineFromTheCheckThread) {
  struct Case {
    int status;
    const char* line;
  };
  // The first three statuses are reported by name, while 42 has no name and is expected to appear
  // as the bare number.
  for (Case c : {Case{3, "Could not resolve all Firebase dependencies: UnavailableMissing"},
                 Case{1, "Could not resolve all Firebase dependencies: UnavailableDisabled"},
                 Case{7, "Could not resolve all Firebase dependencies: UnavailableOther"},
                 Case{42, "Could not resolve all Firebase dependencies: 42"}}) {
    SCOPED_TRACE(c.status);
    e().reset();
    services = std::make_shared<AppServices>();
    e().setService(services);
    services->setCheckStatus(c.status);
    // Holding has to precede the first frame, which starts the check. Otherwise the check could
    // finish early and write its line before the log is expected to be empty.
    services->holdChecks();
    LogCapture log;
    splashScene();

    frames(1);  // first frame: the check starts, and the frame loop does not wait for it
    EXPECT_EQ(services->checksStarted(), 1);
    frames(5);
    EXPECT_TRUE(log.lines().empty());

    services->releaseChecks();
    services->waitForChecks();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, c.line);
    EXPECT_NE(services->lastCheckThread(), std::this_thread::get_id());
    EXPECT_EQ(setup->appName(), "") << "no app after a failed check";

    frames(30);
    EXPECT_EQ(log.lines().size(), 1u) << "the check runs once";
    EXPECT_EQ(services->checksStarted(), 1);
  }
}

TEST_F(FirebasesetupTest, ASuccessfulCheckStoresTheDefaultAppAndLogsNothing) {
  LogCapture log;
  splashScene();
  EXPECT_EQ(setup->app->load(), nullptr);
  frames(1);
  services->waitForChecks();
  EXPECT_EQ(setup->app->load(), services->defaultApp());
  EXPECT_EQ(setup->appName(), "[DEFAULT]");
  EXPECT_NE(services->lastCheckThread(), std::this_thread::get_id());
  EXPECT_TRUE(log.lines().empty());
}

// The splash scene may be gone before a slow check completes: the continuation must not
// touch the destroyed script (the sanitizer build catches it if it does).
TEST_F(FirebasesetupTest, ACheckThatOutlivesItsSceneStillCompletesSafely) {
  // Status 0 takes the path that stores the app and 3 the path that logs, so both continuations
  // run after their script is gone.
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    e().reset();
    services = std::make_shared<AppServices>();
    e().setService(services);
    services->setCheckStatus(status);
    services->holdChecks();
    LogCapture log;
    splashScene();
    frames(1);
    // From here on setup dangles, so the rest of the test looks at the services and the log
    // instead.
    e().loadScene(1);
    frames(1);
    ASSERT_EQ(e().activeSceneName(), "MainMenu");

    services->releaseChecks();
    services->waitForChecks();
    EXPECT_EQ(services->checksCompleted(), 1);
    EXPECT_EQ(log.count("Could not resolve all Firebase dependencies"), status == 0 ? 0u : 1u);
  }
}

TEST_F(FirebasesetupTest, WithoutAppServicesTheCheckIsSkippedWithOneError) {
  // Drops the service that SetUp installed; the fixture's own pointer still holds it, but the
  // engine no longer knows it.
  e().reset();  // no service
  LogCapture log;
  splashScene();
  frames(10);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("no app services"), std::string::npos) << log.errors()[0];
  EXPECT_EQ(setup->appName(), "");
}

}  // namespace
}  // namespace stopline
