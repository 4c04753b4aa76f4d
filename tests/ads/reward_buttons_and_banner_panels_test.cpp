// Reward buttons (their lines, stored codes and what an earned ad grants for each), the banner
// panels' scripts and the ad button facade.
#include <string>

#include "ads/ads_facade.h"
#include "ads/ads_manager_fixture.h"
#include "ads/banner_scene_scripts.h"
#include "ads/rewarded_ad_system.h"
#include "game/game_play_manager.h"
#include "platform/engine/ui.h"

namespace stopline::test {
namespace {

using ::testing::Contains;

class RewardButtonsTest : public AdsManagerTest {
 protected:
  // Each call builds a fresh object and points pressed at its Button, so a click goes to the
  // latest one. A click before the frame below would find no handler bound.
  RewardedAdSystem& button(RewardedAdSystem::RewardType kind, int coins = 0) {
    engine::Object& o = make("Reward");
    auto& b = o.addComponent<engine::Button>();
    auto& r = o.addComponent<RewardedAdSystem>();
    r.selectReward = kind;
    r.rewardCoins = coins;
    enter(o);
    frame();  // its first frame binds the press
    pressed = &b;
    return r;
  }
  // The rewarded video on screen is watched to the end.
  void earn() {
    frame();
    ASSERT_EQ(showing(), AdFormat::Rewarded);
    ASSERT_TRUE(sdk->earnReward());
    ASSERT_TRUE(sdk->closeAd());
    answer();  // the close: the next video is asked for
    answer();  // and arrives
  }
  engine::Button* pressed = nullptr;
};

TEST_F(RewardButtonsTest, EachButtonLogsItsLineStoresItsCodeAndAsksForAnAd) {
  struct Case {
    RewardedAdSystem::RewardType kind;
    const char* line;
    int code;
  };
  // The stored codes don't follow the order of this table: the car is 5 and the fuel 4. The 50 in
  // the first line matches the amount given to every button below.
  for (const Case& c : {Case{RewardedAdSystem::RewardType::Coins, "User got 50 coins as reward!", 1},
                        Case{RewardedAdSystem::RewardType::SkipLevel, "User skipped level via Ad!", 2},
                        Case{RewardedAdSystem::RewardType::UnlockLevel, "User unlocked level via Ad!", 3},
                        Case{RewardedAdSystem::RewardType::UnlockCar, "User unlocked CAR via Ad!", 5},
                        Case{RewardedAdSystem::RewardType::FuelRefill, "User filled fuel!", 4}}) {
    SCOPED_TRACE(c.line);
    eng().reset();
    sdk = installDrivenAdSdk(eng());
    engine::LogCapture capture;
    button(c.kind, 50);
    pressed->click();
    EXPECT_THAT(capture.infos(), Contains(c.line));
    EXPECT_EQ(prefs().getInt("RewardType"), c.code);
  }
}

TEST_F(RewardButtonsTest, AnUnknownRewardDoesNothing) {
  auto& r = button(RewardedAdSystem::RewardType::Coins);
  // The kind changes after the press was bound, so the handler has to read it at the click. hasKey
  // tells a code that was never written from a stored 0.
  r.selectReward = static_cast<RewardedAdSystem::RewardType>(7);
  pressed->click();
  EXPECT_FALSE(prefs().hasKey("RewardType"));
}

TEST_F(RewardButtonsTest, AnEarnedVideoPaysOneHundredAfterACoinsButtonAndNothingOnceAnotherButtonOverwroteIt) {
  sdk->setDeviceInfo({2, 4096});  // a small device: the rewarded video
  started();
  prefs().setInt("CoinNo", 10);
  button(RewardedAdSystem::RewardType::Coins, 50);
  pressed->click();
  earn();
  EXPECT_EQ(prefs().getInt("CoinNo"), 110);  // 100, whatever the button's own amount says
  // The fuel press stores 4 over the 1 left by the coins button, and the payout goes by the code
  // stored last, so 10 + 100 = 110 stays 110. This video is the one the first earn() left loaded.
  button(RewardedAdSystem::RewardType::FuelRefill);
  pressed->click();
  earn();
  EXPECT_EQ(prefs().getInt("CoinNo"), 110);
}

TEST_F(RewardButtonsTest, ASkippedLevelCountsAsWonAndAnUnlockedLevelOpensTheNextOne) {
  sdk->setDeviceInfo({2, 4096});
  started();
  prefs().setInt("levelType", 2);
  prefs().setInt("busparkingnextbutton", 1);
  prefs().setInt("UnlockLevel2", 1);
  button(RewardedAdSystem::RewardType::SkipLevel);
  pressed->click();
  earn();
  EXPECT_EQ(prefs().getInt("busparkingnextbutton"), 2);
  EXPECT_EQ(prefs().getInt("UnlockLevel2"), 2);
  EXPECT_EQ(prefs().getInt("CoinNo"), 0);

  prefs().setInt("levelType", 4);
  // GetReward() takes the place of the click here. With levelType 4, UnlockLevel4 goes from unset
  // to 1 while the next-button key stays 0, so unlocking a level doesn't count as winning it.
  RewardedAdSystem& unlock = button(RewardedAdSystem::RewardType::UnlockLevel);
  unlock.GetReward();
  earn();
  EXPECT_EQ(prefs().getInt("UnlockLevel4"), 1);
  EXPECT_EQ(prefs().getInt("nextbuttonparking"), 0);
}

class BannerPanelsTest : public AdsManagerTest {
 protected:
  // The instance pointer is static and outlives the test, while the manager it points at belongs
  // to this test's engine. It is cleared here so that later tests don't find a dead manager.
  void TearDown() override {
    GamePlayManager::instance = {};
    AdsManagerTest::TearDown();
  }
  // The object is switched off before the script is added, so the test's own setActive(true) is
  // the first showing. The type has to be a registered name, as the result of find() is
  // dereferenced at once.
  engine::Object& panel(const char* type) {
    engine::Object& o = make(type);
    o.setActive(false);
    o.addComponent(engine::TypeRegistry::instance().find(type)->create());
    enter(o);
    return o;
  }
  bool held(AdPosition p) { return static_cast<bool>(sdk->bannerAt(p)); }
};

TEST_F(BannerPanelsTest, EachPanelShowsAndHidesItsBottomBanners) {
  struct Case {
    const char* type;
    bool shown, hiddenAfter;
  };
  for (const Case& c : {Case{"LeftRightBottomBanners", true, true}, Case{"OnlyEnablingBottomBannersLeftRight", true, false},
                        Case{"OnlyDisablingBottomBanners", false, true}}) {
    SCOPED_TRACE(c.type);
    eng().reset();
    sdk = installDrivenAdSdk(eng());
    started();
    // A panel that only hides needs something to hide, so the test puts both banners up first. The
    // two checks after setActive(true) then hold in all three cases.
    if (!c.shown) {
      AdsManager::instance->showAdMobBannerBottomLeft();
      AdsManager::instance->showAdMobBannerBottomRight();
    }
    engine::Object& p = panel(c.type);
    p.setActive(true);
    EXPECT_TRUE(held(AdPosition::BottomLeft));
    EXPECT_TRUE(held(AdPosition::BottomRight));
    p.setActive(false);
    EXPECT_EQ(!held(AdPosition::BottomLeft), c.hiddenAfter);
    EXPECT_EQ(!held(AdPosition::BottomRight), c.hiddenAfter);
  }
}

TEST_F(BannerPanelsTest, TheRectanglePanelTakesTheMapOffForGood) {
  started();
  engine::Object& root = make("Game");
  auto& manager = root.addComponent<GamePlayManager>();
  engine::Object& map = make("Map");
  manager.MapCanvas = map;
  // The manager is reached through this pointer, set by hand, and only the map enters the scene.
  // This has to come before the panel is switched on, since that is when the map goes off.
  GamePlayManager::instance = &manager;
  enter(map);
  engine::Object& p = panel("RectangleBannerLeftBottom");
  p.setActive(true);
  EXPECT_EQ(sdk->bannerAt(AdPosition::BottomLeft)->size, AdSizeKind::MediumRectangle);
  EXPECT_FALSE(map.activeSelf());
  p.setActive(false);
  EXPECT_FALSE(held(AdPosition::BottomLeft));
  EXPECT_FALSE(map.activeSelf());
}

TEST_F(BannerPanelsTest, WithRemoveAdsTheShowsDoNothingAndTheHidesStillWork) {
  started();
  AdsManager::instance->showAdMobBannerBottomLeft();
  // The left banner is up before ads are removed. The right place staying empty proves that the
  // show was skipped, and the left one emptying proves that the hide still ran.
  prefs().setInt("RemoveAds", 1);
  engine::Object& p = panel("LeftRightBottomBanners");
  p.setActive(true);
  EXPECT_FALSE(held(AdPosition::BottomRight));
  p.setActive(false);
  EXPECT_FALSE(held(AdPosition::BottomLeft));
}

TEST_F(BannerPanelsTest, TheFacadeForwardsToTheAdManager) {
  started();
  engine::Object& o = make("Buttons");
  auto& facade = o.addComponent<ADS>();
  enter(o);
  facade.showAdMobRectangleBannerTopRight();
  EXPECT_EQ(sdk->bannerAt(AdPosition::TopRight)->size, AdSizeKind::MediumRectangle);
  facade.showAdMobSmartBannerBottom();
  EXPECT_EQ(sdk->bannerAt(AdPosition::Bottom)->size, AdSizeKind::Smart);
  facade.hideAllAdmobBanners();
  EXPECT_FALSE(held(AdPosition::TopRight));
  EXPECT_FALSE(held(AdPosition::Bottom));
  facade.showAdmobInterstitial();
  EXPECT_EQ(showing(), AdFormat::Interstitial);
  EXPECT_EQ(engine::TypeRegistry::instance().find("ADS")->ops.size(), 35u);
}

}  // namespace
}  // namespace stopline::test
