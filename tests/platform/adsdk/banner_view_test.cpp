// Banner views: layout at the six positions, the on-screen state, loading.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {
namespace {

class BannerViews : public ::testing::Test {
 protected:
  BannerViews() { sdk.setNetwork({.fill = true, .loadSeconds = 0.5, .clock = NetworkClock::Driven}); }
  void runQueue() {
    for (auto& callback : queue.take()) callback();
  }

  engine::MainThreadQueue queue;
  AdSdk sdk{queue};
};

TEST_F(BannerViews, EachSizeIsLaidOutAtItsPositionOnTheScreen) {
  // The default screen: 1920x1080 px at density 2, i.e. 960x540 dp.
  struct Case {
    AdSize size;
    AdPosition position;
    SizeDp dp;
    ScreenRect rect;
  };
  // Rects are in pixels from the top left corner, so each dp size is doubled. A standard banner is
  // 640x100 px: centred it starts at (1920 - 640) / 2 = 640, at the right edge at 1920 - 640 =
  // 1280, and at the bottom at 1080 - 100 = 980. The adaptive one is 81 dp high, or 162 px, and
  // starts at 1080 - 162 = 918.
  const Case cases[] = {
      {AdSize::standard(), AdPosition::Top, {320, 50}, {640, 0, 640, 100}},
      {AdSize::standard(), AdPosition::Bottom, {320, 50}, {640, 980, 640, 100}},
      {AdSize::standard(), AdPosition::TopLeft, {320, 50}, {0, 0, 640, 100}},
      {AdSize::standard(), AdPosition::TopRight, {320, 50}, {1280, 0, 640, 100}},
      {AdSize::standard(), AdPosition::BottomLeft, {320, 50}, {0, 980, 640, 100}},
      {AdSize::standard(), AdPosition::BottomRight, {320, 50}, {1280, 980, 640, 100}},
      {AdSize::mediumRectangle(), AdPosition::BottomLeft, {300, 250}, {0, 580, 600, 500}},
      {AdSize::mediumRectangle(), AdPosition::Top, {300, 250}, {660, 0, 600, 500}},
      {AdSize::smart(), AdPosition::Top, {960, 50}, {0, 0, 1920, 100}},
      {AdSize::currentOrientationAnchoredAdaptive(sdk), AdPosition::Bottom, {960, 81}, {0, 918, 1920, 162}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size.name()) + " at " + std::string(toString(c.position)));
    auto banner = BannerView::create(sdk, "unit-" + std::string(c.size.name()), c.size, c.position);
    auto info = sdk.bannerAt(c.position);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, c.size.kind());
    EXPECT_EQ(info->adUnitId, banner->adUnitId());
    EXPECT_EQ(info->sizeDp, c.dp);
    EXPECT_EQ(info->sizePx, (SizeDp{c.rect.width, c.rect.height}));
    EXPECT_EQ(info->rect, c.rect);
    // A view stays on screen until it is destroyed, so without this the views of earlier rows
    // would pile up at the same positions.
    banner->destroy();
  }
}

TEST_F(BannerViews, LayoutFollowsTheScreenSettings) {
  // 853 dp is above the 720 dp limit, so the smart banner is 90 dp high: 90 * 1.5 = 135 px,
  // starting at 1280 - 135 = 1145. The standard one is 320 * 1.5 = 480 px wide and starts at 720 -
  // 480 = 240.
  sdk.setScreen({720, 1280, 1.5});  // 480x853 dp, portrait
  auto smart = BannerView::create(sdk, "u", AdSize::smart(), AdPosition::Bottom);
  auto standard = BannerView::create(sdk, "u", AdSize::standard(), AdPosition::TopRight);
  EXPECT_EQ(sdk.bannerAt(AdPosition::Bottom)->rect, (ScreenRect{0, 1145, 720, 135}));
  EXPECT_EQ(sdk.bannerAt(AdPosition::TopRight)->rect, (ScreenRect{240, 0, 480, 75}));
}

TEST_F(BannerViews, HideShowAndDestroy) {
  auto banner = BannerView::create(sdk, "unit", AdSize::standard(), AdPosition::TopLeft);
  ASSERT_TRUE(sdk.bannerAt(AdPosition::TopLeft));
  EXPECT_TRUE(sdk.bannerAt(AdPosition::TopLeft)->visible) << "a new view is on screen at once";
  EXPECT_FALSE(sdk.bannerAt(AdPosition::TopLeft)->loaded);

  banner->hide();
  ASSERT_TRUE(sdk.bannerAt(AdPosition::TopLeft)) << "hidden, still held";
  EXPECT_FALSE(sdk.bannerAt(AdPosition::TopLeft)->visible);
  banner->show();
  EXPECT_TRUE(sdk.bannerAt(AdPosition::TopLeft)->visible);

  banner->destroy();
  EXPECT_TRUE(banner->isDestroyed());
  EXPECT_FALSE(sdk.bannerAt(AdPosition::TopLeft));
  EXPECT_TRUE(sdk.banners().empty());

  // Calls on a destroyed view are allowed and have no effect: show() does not bring it back,
  // loadAd() is not even counted as a request, and a second destroy() changes nothing.
  banner->show();
  banner->loadAd(AdRequest{});
  banner->destroy();
  EXPECT_FALSE(banner->isVisible());
  EXPECT_FALSE(sdk.bannerAt(AdPosition::TopLeft)) << "a destroyed view stays gone";
  EXPECT_EQ(sdk.loadRequests(AdFormat::Banner), 0);
}

TEST_F(BannerViews, ALoadArrivesLaterAndAFailedOneLeavesTheViewEmpty) {
  auto filled = BannerView::create(sdk, "filled", AdSize::standard(), AdPosition::Top);
  std::vector<std::string> events;
  filled->onAdLoaded += [&] { events.push_back("filled loaded"); };
  filled->loadAd(AdRequest{});
  // Answering a load takes two steps: advance() gets the result posted, and runQueue() applies it
  // to the view and raises the event.
  sdk.advance(0.5);
  EXPECT_FALSE(sdk.bannerAt(AdPosition::Top)->loaded) << "not before the frame loop takes the result";
  runQueue();
  EXPECT_TRUE(sdk.bannerAt(AdPosition::Top)->loaded);

  // The new setting is in place before the second load starts, so that one is answered with no
  // fill while the first view keeps its ad.
  sdk.setNetwork({.fill = false, .loadSeconds = 0.5, .clock = NetworkClock::Driven});
  auto empty = BannerView::create(sdk, "empty", AdSize::mediumRectangle(), AdPosition::Bottom);
  empty->onAdLoaded += [&] { events.push_back("empty loaded"); };
  empty->onAdFailedToLoad += [&](const AdError& e) { events.push_back("empty failed: " + e.message()); };
  empty->loadAd(AdRequest{});
  sdk.advance(0.5);
  runQueue();
  auto info = sdk.bannerAt(AdPosition::Bottom);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->loaded);
  // A failed load does not hide the view; it stays visible at its position with nothing loaded in
  // it.
  EXPECT_TRUE(info->visible);
  EXPECT_EQ(events, (std::vector<std::string>{"filled loaded", "empty failed: No fill."}));
}

TEST_F(BannerViews, AViewDestroyedWhileLoadingRaisesNothing) {
  auto banner = BannerView::create(sdk, "unit", AdSize::standard(), AdPosition::Top);
  int events = 0;
  banner->onAdLoaded += [&] { ++events; };
  banner->onAdFailedToLoad += [&](const AdError&) { ++events; };
  banner->loadAd(AdRequest{});
  // The request is already under way here. Destroying the view does not take it back, so it still
  // counts as one load request below, but its answer must reach neither the loaded nor the failed
  // handler.
  banner->destroy();
  sdk.advance(0.5);
  runQueue();
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(banner->isLoaded());
  EXPECT_EQ(sdk.loadRequests(AdFormat::Banner), 1);
}

TEST_F(BannerViews, PositionsAreIndependentAndTheNewestViewAtAPositionIsOnTop) {
  auto standard = BannerView::create(sdk, "standard", AdSize::standard(), AdPosition::TopLeft);
  auto rectangle = BannerView::create(sdk, "rectangle", AdSize::mediumRectangle(), AdPosition::TopRight);
  // A view that is dropped without destroy() stays on screen, as on a device.
  BannerView::create(sdk, "forgotten", AdSize::smart(), AdPosition::TopLeft);

  // Two views share the top left now, and bannerAt() reports the one created last.
  EXPECT_EQ(sdk.bannerAt(AdPosition::TopLeft)->adUnitId, "forgotten");
  EXPECT_EQ(sdk.bannerAt(AdPosition::TopRight)->size, AdSizeKind::MediumRectangle);
  EXPECT_FALSE(sdk.bannerAt(AdPosition::Bottom));
  std::vector<std::string> all;
  for (const auto& b : sdk.banners()) all.push_back(b.adUnitId);
  // banners() also lists the covered view, and keeps the order of creation.
  EXPECT_EQ(all, (std::vector<std::string>{"standard", "rectangle", "forgotten"}));

  rectangle->destroy();
  EXPECT_FALSE(sdk.bannerAt(AdPosition::TopRight));
  EXPECT_EQ(sdk.bannerAt(AdPosition::TopLeft)->adUnitId, "forgotten");
  EXPECT_EQ(sdk.banners().size(), 2u);
}

}  // namespace
}  // namespace stopline::adsdk
