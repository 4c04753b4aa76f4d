// The ad manager's banners: the show and hide operations by name, one slot per position, the
// ad-unit ids, "RemoveAds", and the hiding while an app-open ad is on screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_manager_fixture.h"

namespace stopline::test {
namespace {

using adsdk::AdPosition;
using adsdk::AdSizeKind;

// Checks the six banner positions of the ad manager from two sides: the slot the manager holds and
// the banner the SDK has on screen. Tests call the show and hide operations, directly or by
// registered name, then compare the two sides by serial number, size, id and visibility. A show
// takes effect at once, without a frame or a network answer; frames are needed only for the
// callbacks of the app-open ad. The manager is made on first use with two distinct ids, so a
// banner's id tells which setting it came from.
std::shared_ptr<adsdk::BannerView>& slotOf(AdsManager& m, AdPosition position) {
  // Each case returns a reference to the manager's own slot, so a call reads what the slot holds
  // at that moment. A caller that stores the result with plain auto gets a copy, which keeps the
  // old banner object alive after the slot has changed.
  switch (position) {
    case AdPosition::Top: return m.bannerViewTop;
    case AdPosition::Bottom: return m.bannerViewBottom;
    case AdPosition::TopLeft: return m.bannerViewTopLeft;
    case AdPosition::TopRight: return m.bannerViewTopRight;
    case AdPosition::BottomLeft: return m.bannerViewBottomLeft;
    case AdPosition::BottomRight: return m.bannerViewBottomRight;
  }
  // Reached only for a value outside the six cases; it gives the function a return on every path.
  return m.bannerViewTop;
}

// Every position slotOf knows. A new position has to be added here too, or the hide-all test would
// not look at its slot.
const std::vector<AdPosition> kPositions = {AdPosition::Top,      AdPosition::Bottom,     AdPosition::TopLeft,
                                            AdPosition::TopRight, AdPosition::BottomLeft, AdPosition::BottomRight};

class AdsBanners : public AdsManagerTest {
 protected:
  // Created on the first call with start-up finished and its loads answered. Start-up requests no
  // banner, so the banner counts in a test come from that test alone. Later calls return the same
  // manager, even if its ids have been changed since.
  AdsManager& manager() {
    if (!manager_)
      manager_ = &started([](AdsManager& m) {
        // Set in the callback that runs before the object enters the engine, so the manager starts
        // with these ids.
        m.admobBannerIds = "my-banner";
        m.admobBannerLargeId = "my-rectangle";
      });
    return *manager_;
  }
  // A standard banner at every position.
  void showEverywhere() {
    // One banner for each position, six in all. A name that is not registered fails inside press,
    // and the loop goes on with the next one.
    for (const char* op : {"showAdMobBannerTop", "showAdMobBannerBottom", "showAdMobBannerTopLeft",
                           "showAdMobBannerTopRight", "showAdMobBannerBottomLeft", "showAdMobBannerBottomRight"})
      press(manager(), op);
  }

 private:
  // Null until manager() is first called; the engine owns the object.
  AdsManager* manager_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Every show operation

struct ShowCase {
  // Used both to look the operation up and as the name of the generated test, so it must be unique
  // and made of letters, digits or underscores.
  const char* op;
  AdPosition position;
  // Also decides the expected id: a medium rectangle uses the large id, the other three sizes use
  // the ordinary one.
  AdSizeKind size;
};

// Runs one test body per ShowCase, each on a fresh engine that starts with no banner.
class AdsBannerShows : public AdsBanners, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(AdsBannerShows, PlacesOneBannerOfItsSizeAtItsPositionFromTheSizesId) {
  const auto& c = GetParam();
  press(manager(), c.op);
  ASSERT_EQ(sdk->banners().size(), 1u);
  auto banner = sdk->bannerAt(c.position);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->size, c.size);
  EXPECT_EQ(banner->adUnitId, c.size == AdSizeKind::MediumRectangle ? "my-rectangle" : "my-banner");
  EXPECT_TRUE(banner->visible);
  // An adaptive banner takes the full screen width in dp. The height is left unchecked here.
  if (c.size == AdSizeKind::Adaptive) {
    EXPECT_EQ(banner->sizeDp.width, sdk->screen().widthDp());
  }
  ASSERT_TRUE(slotOf(manager(), c.position));
  // The serial ties the object in the manager's slot to the SDK's record, which shows that both
  // mean the same banner and not just one of the same kind.
  EXPECT_EQ(slotOf(manager(), c.position)->serial(), banner->serial);

  // The banner is already visible at this point although its single request is unanswered; it
  // counts as loaded only after the answer.
  EXPECT_EQ(loads(adsdk::AdFormat::Banner), 1);
  answer();
  EXPECT_TRUE(sdk->bannerAt(c.position)->loaded);
}

// Four sizes at six positions give 24 cases. The strings must match the registered names letter
// for letter, including the spelling of the adaptive ones. The last argument names each test after
// its operation, so a failure shows at once which one broke.
INSTANTIATE_TEST_SUITE_P(
    Operations, AdsBannerShows,
    ::testing::Values(ShowCase{"showAdMobBannerTop", AdPosition::Top, AdSizeKind::Standard},
                      ShowCase{"showAdMobBannerBottom", AdPosition::Bottom, AdSizeKind::Standard},
                      ShowCase{"showAdMobBannerTopLeft", AdPosition::TopLeft, AdSizeKind::Standard},
                      ShowCase{"showAdMobBannerTopRight", AdPosition::TopRight, AdSizeKind::Standard},
                      ShowCase{"showAdMobBannerBottomLeft", AdPosition::BottomLeft, AdSizeKind::Standard},
                      ShowCase{"showAdMobBannerBottomRight", AdPosition::BottomRight, AdSizeKind::Standard},
                      ShowCase{"showAdMobSmartBannerTop", AdPosition::Top, AdSizeKind::Smart},
                      ShowCase{"showAdMobSmartBannerBottom", AdPosition::Bottom, AdSizeKind::Smart},
                      ShowCase{"showAdMobSmartBannerTopLeft", AdPosition::TopLeft, AdSizeKind::Smart},
                      ShowCase{"showAdMobSmartBannerTopRight", AdPosition::TopRight, AdSizeKind::Smart},
                      ShowCase{"showAdMobSmartBannerBottomLeft", AdPosition::BottomLeft, AdSizeKind::Smart},
                      ShowCase{"showAdMobSmartBannerBottomRight", AdPosition::BottomRight, AdSizeKind::Smart},
                      ShowCase{"showAdMobRectangleBannerTop", AdPosition::Top, AdSizeKind::MediumRectangle},
                      ShowCase{"showAdMobRectangleBannerBottom", AdPosition::Bottom, AdSizeKind::MediumRectangle},
                      ShowCase{"showAdMobRectangleBannerTopLeft", AdPosition::TopLeft, AdSizeKind::MediumRectangle},
                      ShowCase{"showAdMobRectangleBannerTopRight", AdPosition::TopRight, AdSizeKind::MediumRectangle},
                      ShowCase{"showAdMobRectangleBannerBottomLeft", AdPosition::BottomLeft,
                               AdSizeKind::MediumRectangle},
                      ShowCase{"showAdMobRectangleBannerBottomRight", AdPosition::BottomRight,
                               AdSizeKind::MediumRectangle},
                      ShowCase{"showAdmobAdpativeBannerTop", AdPosition::Top, AdSizeKind::Adaptive},
                      ShowCase{"showAdmobAdpativeBannerBottom", AdPosition::Bottom, AdSizeKind::Adaptive},
                      ShowCase{"showAdmobAdpativeBannerTopLeft", AdPosition::TopLeft, AdSizeKind::Adaptive},
                      ShowCase{"showAdmobAdpativeBannerTopRight", AdPosition::TopRight, AdSizeKind::Adaptive},
                      ShowCase{"showAdmobAdpativeBannerBottomLeft", AdPosition::BottomLeft, AdSizeKind::Adaptive},
                      ShowCase{"showAdmobAdpativeBannerBottomRight", AdPosition::BottomRight, AdSizeKind::Adaptive}),
    [](const auto& info) { return std::string(info.param.op); });

// ---------------------------------------------------------------------------------------------
// One slot per position

TEST_F(AdsBanners, TwoShowsAtOnePositionLeaveOneBannerAndTheFirstIsDestroyed) {
  manager().showAdMobBannerTop();
  // A copy of the slot, so the first banner can still be asked whether it was destroyed after the
  // second show has replaced it.
  auto first = manager().bannerViewTop;
  manager().showAdMobBannerTop();
  EXPECT_TRUE(first->isDestroyed());
  ASSERT_EQ(sdk->banners().size(), 1u);
  // The one banner left on screen is the one in the slot, so the second show neither kept the old
  // banner nor lost track of the new one.
  EXPECT_EQ(sdk->banners()[0].serial, manager().bannerViewTop->serial());
  EXPECT_NE(manager().bannerViewTop, first);
}

// Slots go by position and not by size: a rectangle shown where a standard banner stands takes its
// place instead of lying over it.
TEST_F(AdsBanners, AMediumRectangleReplacesTheStandardBannerAtItsPosition) {
  manager().showAdMobBannerBottomLeft();
  auto standard = manager().bannerViewBottomLeft;
  manager().showAdMobRectangleBannerBottomLeft();
  EXPECT_TRUE(standard->isDestroyed());
  ASSERT_EQ(sdk->banners().size(), 1u);
  EXPECT_EQ(sdk->bannerAt(AdPosition::BottomLeft)->size, AdSizeKind::MediumRectangle);
}

// The counterpart of the replacement tests: a show touches only its own position, so the top-left
// banner stays visible when the top-right one arrives.
TEST_F(AdsBanners, BannersAtDifferentPositionsAreOnScreenTogether) {
  manager().showAdMobBannerTopLeft();
  manager().showAdMobRectangleBannerTopRight();
  ASSERT_EQ(sdk->banners().size(), 2u);
  EXPECT_EQ(sdk->bannerAt(AdPosition::TopLeft)->size, AdSizeKind::Standard);
  EXPECT_EQ(sdk->bannerAt(AdPosition::TopRight)->size, AdSizeKind::MediumRectangle);
  EXPECT_TRUE(sdk->bannerAt(AdPosition::TopLeft)->visible);
  EXPECT_TRUE(sdk->bannerAt(AdPosition::TopRight)->visible);
}

// ---------------------------------------------------------------------------------------------
// Ad-unit ids

TEST_F(AdsBanners, AnEmptyIdOrTestAdsGiveTheTestBannerId) {
  // The two ids fall back separately: an empty one gives the test id for its own sizes and leaves
  // the other alone. With test ads on, both give the test id even when they are set.
  struct Case {
    const char* bannerIds;
    const char* largeId;
    bool showTestAds;
    std::string standard;  // expected for standard, smart and adaptive
    std::string rectangle;
  };
  const std::string test = AdsManager::kTestBannerId;
  const std::vector<Case> cases = {
      {"", "", false, test, test},
      {"my-banner", "", false, "my-banner", test},
      {"", "my-rectangle", false, test, "my-rectangle"},
      {"my-banner", "my-rectangle", true, test, test},
  };
  auto& m = manager();
  // The ids and the flag are changed on a running manager, so this also shows that they are read
  // at each show. Every round uses the same four positions, so its banners replace those of the
  // round before and no hiding is needed in between.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bannerIds) + "/" + c.largeId + (c.showTestAds ? " test ads" : ""));
    m.admobBannerIds = c.bannerIds;
    m.admobBannerLargeId = c.largeId;
    m.ShowTestAds = c.showTestAds;
    m.showAdMobBannerTop();
    m.showAdMobSmartBannerBottom();
    m.showAdmobAdpativeBannerTopRight();
    m.showAdMobRectangleBannerBottomLeft();
    EXPECT_EQ(sdk->bannerAt(AdPosition::Top)->adUnitId, c.standard);
    EXPECT_EQ(sdk->bannerAt(AdPosition::Bottom)->adUnitId, c.standard);
    EXPECT_EQ(sdk->bannerAt(AdPosition::TopRight)->adUnitId, c.standard);
    EXPECT_EQ(sdk->bannerAt(AdPosition::BottomLeft)->adUnitId, c.rectangle);
  }
}

// ---------------------------------------------------------------------------------------------
// Hiding

TEST_F(AdsBanners, EachHideTakesDownOnlyItsOwnPosition) {
  // Pairs each hide operation with the one position it may touch.
  const std::vector<std::pair<const char*, AdPosition>> hides = {
      {"hideAdmobTopBanner", AdPosition::Top},           {"hideAdmobBottomBanner", AdPosition::Bottom},
      {"hideAdmobTopLeftBanner", AdPosition::TopLeft},   {"hideAdmobTopRightBanner", AdPosition::TopRight},
      {"hideAdmobBottomLeftBanner", AdPosition::BottomLeft},
      {"hideAdmobBottomRightBanner", AdPosition::BottomRight},
  };
  for (const auto& [op, position] : hides) {
    SCOPED_TRACE(op);
    // From the second round on, five banners are still up. Showing all six again replaces those
    // five and fills the gap, so every round starts from six and must end at five.
    showEverywhere();
    // Copied before the hide, because the slot is empty afterwards and the banner could no longer
    // be asked.
    auto hidden = slotOf(manager(), position);
    press(manager(), op);
    EXPECT_TRUE(hidden->isDestroyed());
    EXPECT_FALSE(slotOf(manager(), position));
    EXPECT_FALSE(sdk->bannerAt(position));
    EXPECT_EQ(sdk->banners().size(), 5u);
    press(manager(), op);  // nothing left there: nothing happens
    EXPECT_EQ(sdk->banners().size(), 5u);
  }
}

TEST_F(AdsBanners, HideAllTakesDownEveryPosition) {
  showEverywhere();
  ASSERT_EQ(sdk->banners().size(), 6u);
  press(manager(), "hideAllAdmobBanners");
  // The screen is checked here and the manager's slots on the next line: a banner taken down but
  // still held, or dropped but still on screen, would fail one of the two.
  EXPECT_TRUE(sdk->banners().empty());
  for (auto position : kPositions) EXPECT_FALSE(slotOf(manager(), position));
}

TEST_F(AdsBanners, WithRemoveAdsShowsDoNothingButHeldBannersStayAndHidesWork) {
  manager().showAdMobBannerTop();
  manager().showAdMobBannerBottomLeft();
  auto top = manager().bannerViewTop;
  // Stored after two banners are already up, so the test covers both the shows that follow and the
  // banners from before.
  prefs().setInt("RemoveAds", 1);

  manager().showAdMobRectangleBannerTop();
  manager().showAdMobBannerBottomRight();
  // The slot still holds the same object, so a show stopped by the flag stops before it destroys
  // the banner it would have replaced.
  EXPECT_EQ(manager().bannerViewTop, top);
  EXPECT_FALSE(top->isDestroyed());
  EXPECT_EQ(sdk->bannerAt(AdPosition::Top)->size, AdSizeKind::Standard);
  EXPECT_FALSE(sdk->bannerAt(AdPosition::BottomRight));

  // The hides do not look at the flag; otherwise banners shown before the purchase could not be
  // taken down.
  manager().hideAdmobBottomLeftBanner();
  EXPECT_FALSE(sdk->bannerAt(AdPosition::BottomLeft));
  manager().hideAllAdmobBanners();
  EXPECT_TRUE(sdk->banners().empty());
}

// ---------------------------------------------------------------------------------------------
// While an app-open ad is on screen

TEST_F(AdsBanners, AnAppOpenAdHidesTheHeldBannersAndTheyReturnWhenItIsDismissed) {
  manager().showAdMobBannerTopLeft();
  manager().showAdMobBannerTopRight();
  manager().showAdMobRectangleBannerBottom();
  manager().ShowAdmobAppOpenAd();
  // No frame has run since the show, so the banners are hidden by the call itself. All three are
  // still known to the SDK: they are made invisible, not destroyed.
  ASSERT_EQ(sdk->banners().size(), 3u);
  for (const auto& b : sdk->banners()) EXPECT_FALSE(b.visible) << adsdk::toString(b.position);

  // This empties the slot, and only banners still held come back after the ad: three were up, two
  // return.
  manager().hideAdmobTopRightBanner();  // taken down while the ad is on screen
  frame();
  sdk->closeAd();
  // The SDK's callbacks run in a frame, so the banners return here and not inside closeAd.
  frame();
  ASSERT_EQ(sdk->banners().size(), 2u);
  for (const auto& b : sdk->banners()) EXPECT_TRUE(b.visible) << adsdk::toString(b.position);
  EXPECT_FALSE(sdk->bannerAt(AdPosition::TopRight)) << "a hidden banner does not come back";
}

TEST_F(AdsBanners, TheBannersReturnWhenTheAppOpenAdFailsToPresent) {
  manager().showAdMobBannerTop();
  manager().ShowAdmobAppOpenAd();
  // Hidden from the show call on, before it is known whether the ad gets on screen. A failure
  // therefore has to bring the banners back just as a dismissal does.
  EXPECT_FALSE(sdk->bannerAt(AdPosition::Top)->visible);
  sdk->failToPresent();
  frame();
  EXPECT_TRUE(sdk->bannerAt(AdPosition::Top)->visible);
}

}  // namespace
}  // namespace stopline::test
