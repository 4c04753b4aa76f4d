/*
 * Checks the text and number forms of the ad enums and the arithmetic that turns a banner size
 * into whole dp. The name tables are read in both directions, so a renamed value or a changed code
 * shows up as a failed row. The size tests pass a ScreenMetrics (pixels and density) to resolve()
 * and compare the result with a size worked out by hand. Only the last test creates an AdSdk,
 * because the current-orientation size takes its screen from there.
 */
#include "platform/adsdk/ad_types.h"

#include <gtest/gtest.h>

#include "platform/adsdk/ad_sdk.h"
#include "platform/engine/main_thread_queue.h"

namespace stopline::adsdk {
namespace {

TEST(AdNames, EveryNameParsesBackAndUnknownNamesDoNot) {
  const std::pair<AdFormat, std::string_view> formats[] = {
      {AdFormat::Interstitial, "interstitial"},
      {AdFormat::Rewarded, "rewarded"},
      {AdFormat::RewardedInterstitial, "rewarded-interstitial"},
      {AdFormat::AppOpen, "app-open"},
      {AdFormat::Banner, "banner"},
  };
  for (auto [format, name] : formats) {
    EXPECT_EQ(toString(format), name);
    EXPECT_EQ(parseAdFormat(name), format) << name;
  }

  const std::pair<AdSizeKind, std::string_view> sizes[] = {
      {AdSizeKind::Standard, "standard"},
      {AdSizeKind::Smart, "smart"},
      {AdSizeKind::MediumRectangle, "medium-rectangle"},
      {AdSizeKind::Adaptive, "adaptive"},
  };
  for (auto [kind, name] : sizes) {
    EXPECT_EQ(toString(kind), name);
    EXPECT_EQ(parseAdSizeKind(name), kind) << name;
  }

  const std::string_view positions[] = {"top",       "bottom",      "top-left",
                                        "top-right", "bottom-left", "bottom-right"};
  // The index in the table is the numeric code, so the order of the names above is part of the
  // check: code 2 must be "top-left" both as a number and as text.
  for (int code = 0; code < 6; ++code) {
    auto position = adPositionFromCode(code);
    ASSERT_TRUE(position) << code;
    EXPECT_EQ(static_cast<int>(*position), code);
    EXPECT_EQ(toString(*position), positions[code]);
    EXPECT_EQ(parseAdPosition(positions[code]), position);
  }

  EXPECT_FALSE(adPositionFromCode(-1));
  EXPECT_FALSE(adPositionFromCode(6));
  // Parsing is exact: a capital letter, an underscore or a space in place of the hyphen gives no
  // value.
  EXPECT_FALSE(parseAdFormat("Interstitial"));
  EXPECT_FALSE(parseAdFormat("app_open"));
  EXPECT_FALSE(parseAdSizeKind("medium rectangle"));
  EXPECT_FALSE(parseAdPosition("center"));
  EXPECT_FALSE(parseAdPosition(""));
}

TEST(AdSizes, FixedSizesIgnoreTheScreen) {
  // The last screen is only 240 dp high, less than the rectangle's 250, and the size is still not
  // shrunk to fit.
  for (ScreenMetrics screen :
       {ScreenMetrics{}, ScreenMetrics{720, 1280, 3.0}, ScreenMetrics{320, 240, 1.0}}) {
    EXPECT_EQ(AdSize::standard().resolve(screen), (SizeDp{320, 50}));
    EXPECT_EQ(AdSize::mediumRectangle().resolve(screen), (SizeDp{300, 250}));
  }
}

TEST(AdSizes, SmartBannerSpansTheWidthWithAHeightByScreenHeight) {
  struct Case {
    ScreenMetrics screen;
    SizeDp expected;
  };
  // Rows sit on both sides of each height limit: up to 400 dp gives 32, 401 to 720 gives 50, and
  // 721 or more gives 90.
  const Case cases[] = {
      {{1920, 1080, 2.0}, {960, 50}},    // the default landscape screen: 960x540 dp
      {{1280, 800, 2.0}, {640, 32}},     // 400 dp high: the short bucket
      {{1280, 802, 2.0}, {640, 50}},     // 401 dp
      {{1440, 1440, 2.0}, {720, 50}},    // 720 dp: still the middle bucket
      {{1442, 1442, 2.0}, {721, 90}},    // 721 dp
      {{1080, 1920, 1.5}, {720, 90}},    // portrait tablet: 720x1280 dp
      {{1080, 2340, 2.625}, {411, 90}},  // dp sizes round down: 411x891 dp
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdSize::smart().resolve(c.screen), c.expected)
        << c.screen.widthPx << "x" << c.screen.heightPx << "@" << c.screen.density;
  }
}

TEST(AdSizes, AnchoredAdaptiveHeightFollowsWidthWithinItsBounds) {
  struct Case {
    ScreenMetrics screen;
    int widthDp;
    SizeDp expected;
  };
  // The height is width * 50 / 320, capped at 15% of the screen height and then held between 50
  // and 90. For 960x540 dp, 960 * 50 / 320 = 150, and the cap of 540 * 0.15 brings it to 81.
  const Case cases[] = {
      {{1920, 1080, 2.0}, AdSize::kFullWidth, {960, 81}},   // 150 by width, capped at 15% of 540
      {{1080, 1920, 2.0}, AdSize::kFullWidth, {540, 84}},   // portrait: 540 * 50 / 320 = 84.4
      {{720, 1280, 2.0}, AdSize::kFullWidth, {360, 56}},    // a small phone
      {{2560, 1600, 1.0}, AdSize::kFullWidth, {2560, 90}},  // never above 90
      {{1600, 600, 2.0}, AdSize::kFullWidth, {800, 50}},    // 15% of 300 is 45: never below 50
      {{1920, 1080, 2.0}, 320, {320, 50}},                  // an explicit width
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdSize::anchoredAdaptive(c.screen, c.widthDp).resolve(c.screen), c.expected)
        << c.screen.widthPx << "x" << c.screen.heightPx << " width " << c.widthDp;
  }
}

TEST(AdSizes, AdaptiveIsFixedWhenMadeWhileSmartFollowsTheScreen) {
  engine::MainThreadQueue queue;
  AdSdk sdk(queue);
  const auto adaptive = AdSize::currentOrientationAnchoredAdaptive(sdk);
  const auto smart = AdSize::smart();
  EXPECT_EQ(adaptive.kind(), AdSizeKind::Adaptive);
  EXPECT_EQ(adaptive.name(), "adaptive");

  const ScreenMetrics portrait{1080, 1920, 2.0};
  // The first adaptive size was worked out for the 960x540 dp default, so it stays 960x81 on the
  // 540x960 dp portrait screen. Smart is worked out in resolve(), and an adaptive size made after
  // this call uses the new screen.
  sdk.setScreen(portrait);
  EXPECT_EQ(adaptive.resolve(portrait), (SizeDp{960, 81}));
  EXPECT_EQ(smart.resolve(portrait), (SizeDp{540, 90}));
  EXPECT_EQ(AdSize::currentOrientationAnchoredAdaptive(sdk).resolve(portrait), (SizeDp{540, 84}));
}

}  // namespace
}  // namespace stopline::adsdk
