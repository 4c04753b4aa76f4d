// The ad breaks of the panels (the ads loading panel, the main menu's loading screen), the
// promotion tiles' shared rotation, the network setting's buttons and the test video ad.
#include <string>
#include <vector>

#include "ads/ads_load_panel.h"
#include "ads/ads_manager_fixture.h"
#include "ads/adscalling.h"
#include "ads/crosspromo.h"
#include "ads/mainmenumanager.h"
#include "ads/video_ad_player.h"
#include "game/game_play_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/ui.h"

namespace stopline::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Drives the panels that put up ads, the shared promotion rotation and the video button, with the
// ad network answered by hand. Time passes in frames of 0.02 s, so 50 frames make one second and
// the frame counts sit just before or just after a deadline. Panels are built switched off with
// their fields filled in, and switching one on starts the behaviour under test. Three classes keep
// static state that outlives an engine, so it is cleared both before and after each test.
class AdBreaksTest : public AdsManagerTest {
 protected:
  void SetUp() override {
    AdsManagerTest::SetUp();
    Crosspromo::reset();
    UIManager::Instance = {};
    GamePlayManager::instance = {};
  }
  void TearDown() override {
    // The statics are cleared while the engine is still up; the base class then resets it, and no
    // handle to one of its objects reaches the next test.
    Crosspromo::reset();
    UIManager::Instance = {};
    GamePlayManager::instance = {};
    AdsManagerTest::TearDown();
  }
};

TEST_F(AdBreaksTest, AdsLoadPanelHidesTheBannersShowsTheAdsAfterASecondAndClosesItsScenesPanelAfterTwo) {
  // The game scene's panel, found through the game-scene controller.
  eng().setSceneList({{"GameScene", {}, [](engine::Engine& e) {
                         engine::Object& root = e.createObject("Game");
                         auto& manager = root.addComponent<GamePlayManager>();
                         engine::Object& panel = e.createObject("adsLoadPanel");
                         panel.setActive(false);
                         panel.addComponent<AdsLoadPanel>();
                         manager.adsLoadPanel = panel;
                         GamePlayManager::instance = &manager;
                       }}});
  eng().setWaitForLoads(true);
  eng().loadFirstScene(0);
  started();
  AdsManager::instance->showAdMobBannerTopLeft();
  answer();
  engine::Object& panel = *eng().findByPath("adsLoadPanel");
  panel.setActive(true);
  // The banner goes as part of switching the panel on: no frame has run since.
  EXPECT_FALSE(sdk->bannerAt(AdPosition::TopLeft));
  // 49 frames are 0.98 s, just short of the second; 2 more make 1.02 s and the interstitial is up.
  // The 50 after that bring the total to 101 frames, 2.02 s, past the moment the panel closes.
  frames(49);
  EXPECT_FALSE(showing());
  frames(2);
  EXPECT_EQ(showing(), AdFormat::Interstitial);
  EXPECT_TRUE(sdk->bannerAt(AdPosition::BottomLeft));
  EXPECT_TRUE(panel.activeSelf());
  frames(50);
  EXPECT_FALSE(panel.activeSelf());
}

TEST_F(AdBreaksTest, AdsLoadPanelInASceneOfAnotherNameLeavesItsPanelUp) {
  eng().setSceneList({{"Garage", {}, [](engine::Engine& e) {
                         engine::Object& panel = e.createObject("adsLoadPanel");
                         panel.setActive(false);
                         panel.addComponent<AdsLoadPanel>();
                       }}});
  eng().setWaitForLoads(true);
  eng().loadFirstScene(0);
  engine::Object& panel = *eng().findByPath("adsLoadPanel");
  panel.setActive(true);
  // 150 frames are 3 s, well past the two seconds that close the game scene's panel. This scene
  // has neither a controller nor an ad manager, and the panel sits out its wait without them.
  frames(150);
  EXPECT_TRUE(panel.activeSelf());
}

class MainMenuBreakTest : public AdBreaksTest {
 protected:
  // Raw pointers to what build made. Once the script has removed its own object, object and script
  // must not be used; the screen is a separate object and is only switched off.
  struct Break {
    engine::Object* object = nullptr;
    engine::Object* screen = nullptr;
    mainmenumanager* script = nullptr;
  };
  // The network setting enters the engine before the break, so it is in place when the break's
  // script starts. The break and its screen enter switched off, so no wait begins until the test
  // switches the break on.
  Break build(adscalling::AdType network, bool mainLoading) {
    engine::Object& settings = make("AdNetwork");
    settings.addComponent<adscalling>().AdNetwork = network;
    enter(settings);
    Break b;
    b.object = &make("AdBreak");
    b.object->setActive(false);
    b.script = &b.object->addComponent<mainmenumanager>();
    b.screen = &make("Screen");
    b.screen->setActive(false);
    b.script->loadingScreen = *b.screen;
    b.script->mainLoading = mainLoading;
    enter(*b.object);
    enter(*b.screen);
    return b;
  }
};

TEST_F(MainMenuBreakTest, FourBannersAtOnceTheInterstitialAfterARealSecondAndAllGoneAfterTwo) {
  started();
  Break b = build(adscalling::AdType::AdmobONLY, false);
  eng().time().timeScale = 0;  // real time: a paused game does not hold it
  b.object->setActive(true);
  // This also runs the first frame of the wait: with the next 50 it makes 51, or 1.02 s, and the
  // 50 after those reach 2.02 s.
  answer();
  EXPECT_TRUE(b.screen->activeSelf());
  EXPECT_EQ(sdk->bannerAt(AdPosition::TopLeft)->size, AdSizeKind::Standard);
  EXPECT_EQ(sdk->bannerAt(AdPosition::TopRight)->size, AdSizeKind::MediumRectangle);
  EXPECT_EQ(sdk->bannerAt(AdPosition::BottomRight)->size, AdSizeKind::Standard);
  EXPECT_EQ(sdk->bannerAt(AdPosition::BottomLeft)->size, AdSizeKind::MediumRectangle);
  frames(50);
  EXPECT_EQ(showing(), AdFormat::Interstitial);
  frames(50);
  EXPECT_FALSE(b.screen->activeSelf());
  // The script's object is gone one frame later. It is looked up by path because b.object would
  // then point at a destroyed object.
  frame();
  EXPECT_EQ(eng().findByPath("AdBreak"), nullptr);
  for (auto position : {AdPosition::TopLeft, AdPosition::TopRight, AdPosition::BottomLeft, AdPosition::BottomRight})
    EXPECT_FALSE(sdk->bannerAt(position));
}

TEST_F(MainMenuBreakTest, MainLoadingKeepsTheScreenTheScriptAndTheBannersAndOtherOnlyShowsNoInterstitial) {
  started();
  Break b = build(adscalling::AdType::OtherONLY, true);
  b.object->setActive(true);
  answer();
  // With the frame run by answer this is 3.02 s, past both deadlines of the ordinary break.
  frames(150);
  EXPECT_FALSE(showing());
  EXPECT_TRUE(b.screen->activeSelf());
  EXPECT_NE(eng().findByPath("AdBreak"), nullptr);
  EXPECT_TRUE(sdk->bannerAt(AdPosition::TopRight));
}

TEST_F(AdBreaksTest, PromotionTilesTakeTurnsFromTileOneOnOneSharedIndex) {
  engine::Object& a = make("PromosA");
  a.setActive(false);
  auto& first = a.addComponent<Crosspromo>();
  std::vector<engine::Object*> tiles;
  for (int i = 0; i < 3; ++i) {
    engine::Object& t = make("Tile" + std::to_string(i), a);
    first.croosprmoton.push_back(t);
    tiles.push_back(&t);
  }
  enter(a);
  auto shownTile = [&] {
    int shown = -1;
    // Gives -1 when no tile is on and 99 when more than one is, so either state fails the
    // comparisons below.
    for (int i = 0; i < 3; ++i)
      if (tiles[i]->activeSelf()) shown = shown == -1 ? i : 99;
    return shown;
  };
  a.setActive(true);
  // Read before any frame: switching on moves the index from 0 to 1 at once, which is why tile one
  // comes first. Three tiles then wrap as 1, 2, 0, 1.
  std::vector<int> seen{shownTile()};
  for (int k = 0; k < 3; ++k) {
    frames(200);  // 4 s
    seen.push_back(shownTile());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  // Switched off and on again: it goes on from the shared index.
  a.setActive(false);
  a.setActive(true);
  EXPECT_EQ(shownTile(), 2);
  // A second rotation moves the same index.
  engine::Object& b = make("PromosB");
  auto& second = b.addComponent<Crosspromo>();
  for (int i = 0; i < 3; ++i) second.croosprmoton.push_back(make("B" + std::to_string(i), b));
  enter(b);
  // This object was never switched off, so entering starts it, and its start moves the index from
  // 2 round to 0.
  EXPECT_EQ(Crosspromo::shown(), 0);
}

TEST_F(AdBreaksTest, TheVideoButtonPlaysACopyOfVideoAdThatRemovesItselfAndTheRewardedButtonAsksForAnAd) {
  struct VideoTemplate : engine::Template {
    engine::Object& build(engine::Engine& e, engine::Object* parent) const override {
      engine::Object& o = e.createObject("VideoAd", parent);
      o.addComponent<VideoAdPlayer>().seconds = 2;
      e.createObject("Label", &o).addComponent<engine::Text>();
      return o;
    }
  };
  auto video = std::make_shared<VideoTemplate>();
  video->name = "VideoAd";
  eng().addResource(video);
  engine::Object& button = make("Buttons");
  auto& calls = button.addComponent<adscalling>();
  enter(button);
  calls.adscall();
  engine::Object* copy = eng().findByPath("VideoAd");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->child(0).getComponent<engine::Text>()->text, "Video ad - 2");
  // 101 frames are 2.02 s, just past the copy's two seconds.
  frames(101);
  EXPECT_EQ(eng().findByPath("VideoAd"), nullptr);

  started();
  prefs().setInt("RewardType", 1);
  // Taken after the start-up loads, so only a request made by the button can raise it. Both
  // rewarded formats are summed because the check accepts either, shown or newly requested.
  const int before = loads(AdFormat::Rewarded) + loads(AdFormat::RewardedInterstitial);
  calls.rewardedadcall();
  EXPECT_TRUE(showing() || loads(AdFormat::Rewarded) + loads(AdFormat::RewardedInterstitial) > before);
  EXPECT_EQ(prefs().getInt("RewardType"), 1);  // no code of its own
}

}  // namespace
}  // namespace stopline::test
