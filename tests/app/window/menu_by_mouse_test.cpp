// The main menu played with the mouse on the real scenes, as the window sees it: every press
// lands at the centre of a button as it is on screen and goes first through the ads drawn over
// the game (the splash's two top banners stay for the whole menu; a level button adds the
// medium rectangle at the bottom-left), then through the UI's hit test, as the window's own
// presses do. A button that an ad or another element covers fails here with what covers it;
// a headless scenario presses buttons by their operation and would not see it.
//
// No display is needed: the frames are the window's (game_driver.h), nothing is drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/window/ad_overlay.h"
#include "app/window/game_driver.h"
#include "app/window/input.h"
#include "app/window/ui_painter.h"
#include "app/window/ui_scene.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace stopline::window {
namespace {

namespace fs = std::filesystem;

// A 16:9 window: the top banners cover the most of the canvas on this shape.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class MenuByMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("stopline-mouse-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    WindowOptions o;
    o.screenshot = dir_ / "unused.png";  // a deterministic run, as the screenshots have
    o.prefsPath = dir_ / "prefs.db";
    session_ = app::bootGame(engine::engine(), bootOptionsFor(o));
    // The splash: the app-open ad at 6 s, closed by the player half a second later; the top
    // banners at 7 s; the main menu from 7.5 s.
    presenter_ = AdPresenter(AdPresenter::Settings{5.0, 0.5});
    runUntil(*session_, presenter_, kWidth, kHeight, 8.5);
    presenter_ = AdPresenter();
  }
  void TearDown() override {
    session_.reset();
    engine::engine().reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  engine::Engine& e() { return session_->engine(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) stepFrame(*session_, presenter_, kWidth, kHeight, kFrameStep);
  }

  // An ad break in the way (a panel counting down, an interstitial): waited out, the ad closed
  // as a player closes it.
  void sitThroughAdBreak() {
    for (int i = 0; i < 400; ++i) {
      if (presenter_.view(session_->ads())) presenter_.close(session_->ads());
      else if (!on("Canvas/NewLoadingPanel") && !on("Canvas/adsLoadPanel")) return;
      frames(1);
    }
    ADD_FAILURE() << "the ad break did not end";
  }
  bool on(const std::string& path) {
    engine::Object* o = e().findByPath(path);
    return o && o->activeInHierarchy();
  }

  // The player clicks the middle of the button at `path`, then the game runs two frames.
  void click(const std::string& path) {
    SCOPED_TRACE("click " + path);
    engine::Object* o = e().findByPath(path);
    ASSERT_NE(o, nullptr) << "no object " << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
    engine::Button* button = o->getComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path << " is no button";
    ASSERT_TRUE(button->clickable()) << path << " cannot be pressed";
    const engine::Rect r = o->getComponent<engine::UIRect>()->screenRect();
    const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    const float topY = static_cast<float>(kHeight) - centre.y;
    for (const auto& b : session_->ads().banners())
      ASSERT_FALSE(b.visible && b.loaded && centre.x >= b.rect.x && centre.x < b.rect.x + b.rect.width &&
                   topY >= b.rect.y && topY < b.rect.y + b.rect.height)
          << path << " lies under the " << adsdk::toString(b.position) << " banner";
    ASSERT_FALSE(overlay_.press(centre.x, topY, session_->ads(), presenter_, kWidth, kHeight))
        << path << " lies under an ad";
    const auto items = collectUi(e());
    const UiHit hit = hitTest(items, centre);
    ASSERT_EQ(hit.button, button) << path << " is covered by " << (hit.caught ? hit.caught->path() : std::string("nothing"));
    e().input().pointer = centre;
    UiPointer pointer;
    pointer.down(0, centre, items);
    pointer.up(0, centre, items);
    pointer.flush(e());
    frames(2);
  }

  // No shown banner overlaps the element at `path`.
  void expectInSight(const std::string& path) {
    engine::Object* o = e().findByPath(path);
    ASSERT_NE(o, nullptr) << "no object " << path;
    const engine::Rect r = o->getComponent<engine::UIRect>()->screenRect();
    const float top = static_cast<float>(kHeight) - (r.y + r.height), bottom = static_cast<float>(kHeight) - r.y;
    for (const auto& b : session_->ads().banners()) {
      if (!b.visible || !b.loaded) continue;
      const bool apart = r.x + r.width <= b.rect.x || r.x >= b.rect.x + b.rect.width || bottom <= b.rect.y ||
                         top >= b.rect.y + b.rect.height;
      EXPECT_TRUE(apart) << path << " lies partly under the " << adsdk::toString(b.position) << " banner";
    }
  }

  fs::path dir_;
  std::unique_ptr<app::GameSession> session_;
  AdPresenter presenter_;
  Fonts fonts_;  // the overlay draws nothing here
  AdOverlay overlay_{fonts_};
};

TEST_F(MenuByMouseTest, EveryPanelOfTheMenuIsReachedAndLeftWithTheMouseUnderTheTopBanners) {
  ASSERT_EQ(e().activeSceneName(), "MainMenu");
  ASSERT_TRUE(session_->ads().bannerAt(adsdk::AdPosition::TopLeft));
  ASSERT_TRUE(session_->ads().bannerAt(adsdk::AdPosition::TopRight));
  // A first start asks for consent over the menu; closing it hands back to the main panel.
  ASSERT_TRUE(on("Canvas/Privacy/Panel"));
  click("Canvas/Privacy/Panel/Box/Close");
  ASSERT_FALSE(on("Canvas/Privacy/Panel"));
  ASSERT_TRUE(on("Canvas/MainMenu"));
  expectInSight("Canvas/MainMenu/Coins");

  // Settings: the music slider, both control modes, both sides, and out again.
  click("Canvas/MainMenu/Settings");
  ASSERT_TRUE(on("Canvas/SettingPnl"));
  click("Canvas/SettingPnl/Box/SteeringWheel");
  EXPECT_TRUE(on("Canvas/SettingPnl/Box/SteeringWheel/Green2"));
  click("Canvas/SettingPnl/Box/TouchButtons");
  EXPECT_TRUE(on("Canvas/SettingPnl/Box/TouchButtons/Green1"));
  click("Canvas/SettingPnl/Box/RightSide");
  EXPECT_TRUE(on("Canvas/SettingPnl/Box/RightSide/RighttSteerImage"));
  click("Canvas/SettingPnl/Box/LeftSide");
  EXPECT_TRUE(on("Canvas/SettingPnl/Box/LeftSide/LeftSteerImage"));
  expectInSight("Canvas/SettingPnl/Box/Volume");
  click("Canvas/SettingPnl/Box/Privacy");
  ASSERT_TRUE(on("Canvas/Privacy/Panel"));
  ASSERT_FALSE(on("Canvas/SettingPnl"));
  click("Canvas/Privacy/Panel/Box/Close");
  ASSERT_TRUE(on("Canvas/MainMenu"));
  click("Canvas/MainMenu/Settings");
  click("Canvas/SettingPnl/Box/Close");
  ASSERT_FALSE(on("Canvas/SettingPnl"));

  click("Canvas/MainMenu/Quit");
  ASSERT_TRUE(on("Canvas/QuitPanel"));
  ASSERT_TRUE(on("Canvas/adsLoadPanel"));  // the question comes with an ad break
  sitThroughAdBreak();
  click("Canvas/QuitPanel/Box/No");
  ASSERT_FALSE(on("Canvas/QuitPanel"));

  // The vehicle type, there and back.
  click("Canvas/MainMenu/Play");
  ASSERT_TRUE(on("Canvas/SelectCar"));
  click("Canvas/SelectCar/Back");
  ASSERT_TRUE(on("Canvas/MainMenu"));
  click("Canvas/MainMenu/Play");

  // The bus showroom: browse both ways, the paint wheel, back out, in again, select.
  click("Canvas/SelectCar/Bus");
  ASSERT_TRUE(on("Canvas/BusSelection"));
  expectInSight("Canvas/BusSelection/Coins");
  click("Canvas/BusSelection/Next");
  EXPECT_TRUE(on("Canvas/BusSelection/Buy"));
  click("Canvas/BusSelection/Previous");
  EXPECT_TRUE(on("Canvas/BusSelection/Select"));
  click("Canvas/BusSelection/Paint");
  EXPECT_TRUE(on("Canvas/ColorPickerImage"));
  click("Canvas/ColorPickerImage/PaintWheel");
  click("Canvas/BusSelection/Paint");
  EXPECT_FALSE(on("Canvas/ColorPickerImage"));
  click("Canvas/BusSelection/Back");
  ASSERT_TRUE(on("Canvas/SelectCar"));
  click("Canvas/SelectCar/Bus");
  click("Canvas/BusSelection/Select");
  ASSERT_TRUE(on("Canvas/BusModesSelection"));

  // The bus liveries: out by BACK from a livery not bought, then by SELECT.
  click("Canvas/BusModesSelection/LiveryAndPaint");
  ASSERT_TRUE(on("Canvas/BusVariantShowroom"));
  click("Canvas/BusVariantShowroom/Panel/BottomBar/Next");
  click("Canvas/BusVariantShowroom/Panel/BottomBar/Buy");
  EXPECT_TRUE(on("Canvas/BusVariantShowroom/Panel/NotEnoughCoins"));
  click("Canvas/BusVariantShowroom/PaintWheel");
  click("Canvas/BusVariantShowroom/Panel/BottomBar/Back");
  ASSERT_TRUE(on("Canvas/BusModesSelection"));
  click("Canvas/BusModesSelection/LiveryAndPaint");
  click("Canvas/BusVariantShowroom/Panel/BottomBar/Previous");
  click("Canvas/BusVariantShowroom/Panel/BottomBar/Select");
  ASSERT_TRUE(on("Canvas/BusModesSelection"));

  // Both bus level lists and back; then back to the vehicle type.
  click("Canvas/BusModesSelection/Driving");
  sitThroughAdBreak();
  ASSERT_TRUE(on("Canvas/BusDrivingLevels/Levels"));
  click("Canvas/BusDrivingLevels/Levels/Back");
  click("Canvas/BusModesSelection/Parking");
  sitThroughAdBreak();
  ASSERT_TRUE(on("Canvas/BusParkingLevels/Levels"));
  click("Canvas/BusParkingLevels/Levels/Back");
  click("Canvas/BusModesSelection/Back");
  ASSERT_TRUE(on("Canvas/BusSelection"));
  click("Canvas/BusSelection/Back");

  // The taxi side: showroom, liveries, both lists, and a level to the game scene.
  click("Canvas/SelectCar/Taxi");
  ASSERT_TRUE(on("Canvas/CarSelection"));
  expectInSight("Canvas/CarSelection/Coins");
  click("Canvas/CarSelection/Next");
  click("Canvas/CarSelection/Back");
  ASSERT_TRUE(on("Canvas/SelectCar"));
  click("Canvas/SelectCar/Taxi");
  EXPECT_TRUE(on("Canvas/CarSelection/Buy"));  // still taxi 1, not bought
  click("Canvas/CarSelection/Previous");
  click("Canvas/CarSelection/Select");
  ASSERT_TRUE(on("Canvas/CarModesPanel"));
  click("Canvas/CarModesPanel/LiveryAndPaint");
  ASSERT_TRUE(on("Canvas/CarVariantShowroom"));
  click("Canvas/CarVariantShowroom/Panel/BottomBar/Next");
  click("Canvas/CarVariantShowroom/Panel/BottomBar/Back");
  ASSERT_TRUE(on("Canvas/CarModesPanel"));
  click("Canvas/CarModesPanel/Driving");
  sitThroughAdBreak();
  ASSERT_TRUE(on("Canvas/CarDrivingLevels/Levels"));
  click("Canvas/CarDrivingLevels/Levels/Back");
  click("Canvas/CarModesPanel/Parking");
  sitThroughAdBreak();
  ASSERT_TRUE(on("Canvas/CarParkingLevels/Levels"));
  click("Canvas/CarParkingLevels/Levels/Level0");
  ASSERT_TRUE(on("Canvas/CarParkingLevels/Loading"));
  // The rectangle comes up once its ad has loaded, well before the game scene starts loading.
  for (int i = 0; i < 120 && !(session_->ads().bannerAt(adsdk::AdPosition::BottomLeft) &&
                                session_->ads().bannerAt(adsdk::AdPosition::BottomLeft)->loaded); ++i)
    frames(1);
  ASSERT_TRUE(session_->ads().bannerAt(adsdk::AdPosition::BottomLeft));
  ASSERT_TRUE(session_->ads().bannerAt(adsdk::AdPosition::BottomLeft)->loaded);
  ASSERT_EQ(e().activeSceneName(), "MainMenu");
  for (const char* part : {"Title", "Bar", "Tip"}) expectInSight(std::string("Canvas/CarParkingLevels/Loading/") + part);

  // The game scene: the car park's first level. Pause (the ad break counts down over the pause
  // panel first), then home and its question, which lead back to the menu 3.8 s later.
  for (int i = 0; i < 600 && e().activeSceneName() != "GameScene"; ++i) frames(1);
  ASSERT_EQ(e().activeSceneName(), "GameScene");
  frames(5);
  for (const char* part : {"Canvas/Hud/Pause", "Canvas/Map", "Canvas/Hud/LifeLine", "Canvas/Driving/LeftControll/Buttons/Accelerate"})
    expectInSight(part);
  click("Canvas/Hud/Pause");
  ASSERT_TRUE(on("Canvas/NewLoadingPanel"));
  for (int i = 0; i < 200 && on("Canvas/NewLoadingPanel"); ++i) frames(1);
  ASSERT_TRUE(on("Canvas/PausePanel"));
  // The break's interstitial, closed as a player closes it.
  ASSERT_TRUE(presenter_.view(session_->ads()));
  presenter_.close(session_->ads());
  frames(2);
  // HOME asks first, over the ads loading break: its interstitial closed, the break goes and
  // the question is in sight, its YES leads home.
  click("Canvas/PausePanel/Card/Home");
  ASSERT_TRUE(on("Canvas/LeavePanel"));
  ASSERT_TRUE(on("Canvas/adsLoadPanel"));
  for (int i = 0; i < 200 && on("Canvas/adsLoadPanel"); ++i) {
    if (presenter_.view(session_->ads())) presenter_.close(session_->ads());
    frames(1);
  }
  ASSERT_FALSE(on("Canvas/adsLoadPanel"));
  for (const char* part : {"Canvas/LeavePanel/Box/Yes", "Canvas/LeavePanel/Box/No"}) expectInSight(part);
  click("Canvas/LeavePanel/Box/Yes");
  for (int i = 0; i < 600 && e().activeSceneName() != "MainMenu"; ++i) frames(1);
  EXPECT_EQ(e().activeSceneName(), "MainMenu");
  frames(2);
  EXPECT_TRUE(on("Canvas/MainMenu"));
}

}  // namespace
}  // namespace stopline::window
