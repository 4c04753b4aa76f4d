/*
 * Checks the timeline of the splash scene: an app-open ad, then two banners, then the main menu,
 * with the loading bar following the load. Time is counted in frames, and frame() moves the ad
 * SDK's clock and the engine together so that a moment always falls on the same frame. The tests
 * stop one frame before an event and again on it, which pins the event to that frame. Further
 * cases take away the ad manager or the SDK, or hold back the load of the main menu.
 */
#include "core/splash.h"

#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "core/startup_fixture.h"
#include "platform/adsdk/adsdk.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "support/ad_sdk.h"

namespace stopline {
namespace {

using adsdk::AdFormat;
using adsdk::AdPosition;
using engine::Engine;
using engine::LogCapture;
using engine::Object;
using engine::Slider;

// 1/30 s frames: 6 s is frame 180, 7 s frame 210, 7.5 s frame 225.
constexpr int kAppOpenFrame = 180;
constexpr int kBannersFrame = 210;
constexpr int kMainMenuFrame = 225;

class SplashTest : public testing::StartupTest {
 protected:
  // Stays null in tests that run without an ad SDK, so frame() checks it before moving its clock.
  std::shared_ptr<adsdk::AdSdk> sdk;
  Slider* slider = nullptr;
  int mainMenuLoads = 0;

  // The ad SDK on a clock moved by the frames, so the start-up ads load the same way each run.
  void withAdSdk() {
    sdk = test::installDrivenAdSdk(e());
  }

  // The splash scene: the ad manager (unless left out), the loading bar and the splash script.
  void splashScene(bool withAdManager) {
    // withAdManager is captured by value because the engine keeps the scene list after this
    // function has returned, when a reference to the parameter would dangle.
    scenes({{"Splash",
             [&, withAdManager](Engine& e) {
               if (withAdManager) {
                 auto& ads = e.createObject("AdsManager").addComponent<AdsManager>();
                 ads.ShowTestAds = true;
                 ads.showAppOpenAd = true;
               }
               Object& canvas = e.createObject("Canvas");
               slider = &e.createObject("LoadingBar", &canvas).addComponent<Slider>();
               e.createObject("Splash").addComponent<splash>().LoadingSlider = slider;
             }},
            {"MainMenu", [&](Engine& e) {
               ++mainMenuLoads;
               e.createObject("Menu");
             }}});
  }

  // The SDK's clock moves first, so ad events due by this frame have happened before the scripts
  // run in it.
  void frame() {
    if (sdk) sdk->advance(kDt);
    e().frame(kDt);
  }
  // Takes an absolute frame count of the current engine, not a number of frames to add, and does
  // nothing if that frame has already been reached.
  void runTo(int frameNumber) {
    while (static_cast<int>(e().time().frameCount) < frameNumber) frame();
  }
};

TEST_F(SplashTest, AppOpenAdAtSixSecondsTopBannersAtSevenMainMenuFromSevenAndAHalf) {
  withAdSdk();
  splashScene(true);
  LogCapture log;

  runTo(kAppOpenFrame - 1);
  EXPECT_FALSE(sdk->showing()) << "the app-open ad loaded early, but waits for 6 s";
  runTo(kAppOpenFrame);
  ASSERT_TRUE(sdk->showing());
  EXPECT_EQ(sdk->showing()->format, AdFormat::AppOpen);

  runTo(kBannersFrame - 1);
  EXPECT_TRUE(sdk->banners().empty());
  runTo(kBannersFrame);
  ASSERT_TRUE(sdk->bannerAt(AdPosition::TopLeft));
  ASSERT_TRUE(sdk->bannerAt(AdPosition::TopRight));
  EXPECT_EQ(sdk->bannerAt(AdPosition::TopLeft)->size, adsdk::AdSizeKind::Standard);
  EXPECT_EQ(sdk->banners().size(), 2u);

  runTo(kMainMenuFrame - 1);
  EXPECT_EQ(e().activeSceneName(), "Splash");
  EXPECT_EQ(mainMenuLoads, 0);
  runTo(kMainMenuFrame);
  EXPECT_EQ(e().activeSceneName(), "MainMenu");
  // Another 60 frames are 2 s, time enough for a repeated load to show up in the counter.
  runTo(kMainMenuFrame + 60);
  EXPECT_EQ(mainMenuLoads, 1);
  EXPECT_TRUE(AdsManager::instance) << "the ad manager came along";
  EXPECT_EQ(sdk->banners().size(), 2u) << "the banners stay on screen in the main menu";
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

// Whatever becomes of the ads, the splash hands over to the main menu on time.
TEST_F(SplashTest, HandsOverToTheMainMenuWithoutAWorkingAdManager) {
  struct Case {
    const char* what;
    bool adManager;
    bool adSdk;
    std::size_t splashErrors;  // lines of the splash itself
  };
  // Without a manager the splash logs one line at the app-open ad and one at the banners, hence 2
  // in all and 2 / 2 = 1 by frame 180. With a manager but no SDK it finds its manager and logs
  // neither.
  for (Case c : {Case{"no ad manager", false, true, 2}, Case{"an ad manager without an ad SDK", true, false, 0}}) {
    SCOPED_TRACE(c.what);
    e().reset();
    // Lets go of the SDK of the previous case, which would otherwise still be advanced and checked
    // in the case that is meant to have none.
    sdk.reset();
    mainMenuLoads = 0;
    if (c.adSdk) withAdSdk();
    LogCapture log;
    splashScene(c.adManager);

    runTo(kAppOpenFrame);
    EXPECT_EQ(log.count("splash: there is no ad manager, skipping the app-open ad"), c.splashErrors / 2);
    runTo(kBannersFrame);
    EXPECT_EQ(log.count("splash: there is no ad manager"), c.splashErrors);
    runTo(kMainMenuFrame - 1);
    EXPECT_EQ(e().activeSceneName(), "Splash");
    runTo(kMainMenuFrame);
    EXPECT_EQ(e().activeSceneName(), "MainMenu");
    runTo(kMainMenuFrame + 30);
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_EQ(log.count("splash: there is no ad manager"), c.splashErrors);
    if (sdk) {
      EXPECT_FALSE(sdk->showing());
    }
  }
}

TEST_F(SplashTest, TheLoadingBarFollowsTheLoadUntilItIsIn) {
  // A main menu that takes a while to come in: its file is parsed on a worker thread, and the
  // splash keeps the bar at the load's progress meanwhile.
  struct SlowSource : engine::SceneSource {
    // A shared_future can be waited on from the const parse(), which blocks the worker thread
    // until the test opens the gate.
    std::shared_future<void> release;
    std::shared_ptr<const engine::ParsedScene> parse(const engine::SceneEntry&) const override {
      release.wait();
      return std::make_shared<engine::ParsedScene>();
    }
    void instantiate(const engine::ParsedScene&, Engine& e) const override { e.createObject("Menu"); }
  };
  std::promise<void> gate;
  auto source = std::make_shared<SlowSource>();
  source->release = gate.get_future().share();
  e().setSceneSource(source);
  // Splash has a builder and no file, while MainMenu names a file and has no builder, so the main
  // menu is the one that goes through the slow source.
  e().setSceneList({{"Splash", {}, [&](Engine& e) {
                       Object& canvas = e.createObject("Canvas");
                       slider = &e.createObject("LoadingBar", &canvas).addComponent<Slider>();
                       // Starts away from 0, so that the 0 expected below can only come from the
                       // splash writing the load's progress.
                       slider->setValueSilently(0.5f);
                       e.createObject("Splash").addComponent<splash>().LoadingSlider = slider;
                     }},
                    {"MainMenu", "main_menu.yaml", {}}});
  e().loadFirstScene(0);
  runTo(kMainMenuFrame + 10);
  EXPECT_EQ(e().activeSceneName(), "Splash");
  EXPECT_FLOAT_EQ(slider->value(), 0) << "the bar shows the progress of the load";
  // The gate has to open before the engine is told to wait for loads; waiting on a parse that is
  // still held back would never end. After that a single frame is enough to bring the scene in.
  gate.set_value();
  e().setWaitForLoads(true);
  frame();
  EXPECT_EQ(e().activeSceneName(), "MainMenu");
}

}  // namespace
}  // namespace stopline
