#include "core/splash_bar.h"

#include <gtest/gtest.h>

#include "core/startup_fixture.h"
#include "platform/engine/ui.h"

namespace stopline {
namespace {

using engine::Engine;
using engine::Object;
using engine::Slider;

// Quarter seconds add up exactly in floats, so the end frame is known.
constexpr double kQuarter = 0.25;

class SplashBarTest : public testing::StartupTest {
 protected:
  Splash* bar = nullptr;
  Slider* slider = nullptr;
  Object* previous = nullptr;
  Object* next = nullptr;

  // Canvas/Previous (shown), Canvas/Next (hidden), Canvas/Bar with the slider and the bar.
  void buildBar(Engine& e, float loadingTime, bool isNextPanel, Splash::all_Scen nextScen) {
    Object& canvas = e.createObject("Canvas");
    previous = &e.createObject("Previous", &canvas);
    next = &e.createObject("Next", &canvas);
    next->setActive(false);
    Object& barObject = e.createObject("Bar", &canvas);
    slider = &barObject.addComponent<Slider>();
    bar = &barObject.addComponent<Splash>();
    bar->LoadingTime = loadingTime;
    bar->loadingSlider = slider;
    bar->IsNextPanel = isNextPanel;
    bar->NextPanal = next;
    bar->PreviousPanal = previous;
    bar->NextScen = nextScen;
  }
};

TEST_F(SplashBarTest, SwapsThePanelsOnceTheTimeIsUp) {
  scenes({{"Splash", [&](Engine& e) { buildBar(e, 2, true, Splash::all_Scen::GameScene); }}});

  frames(1, kQuarter);
  EXPECT_FLOAT_EQ(slider->value(), 0) << "the bar shows the time before the frame's step";
  frames(6, kQuarter);
  EXPECT_FLOAT_EQ(slider->value(), 1.5f / 2);
  EXPECT_TRUE(previous->activeSelf());
  EXPECT_FALSE(next->activeSelf());
  EXPECT_FALSE(bar->isLoading);

  frames(1, kQuarter);  // 2 s
  EXPECT_TRUE(next->activeSelf());
  EXPECT_FALSE(previous->activeSelf());
  EXPECT_FALSE(bar->object().activeSelf());
  EXPECT_TRUE(bar->isLoading);
  EXPECT_FLOAT_EQ(slider->value(), 1.75f / 2) << "the bar never reaches 1 before the end";

  // Shown again, the bar does nothing more: the end action ran once.
  previous->setActive(true);
  next->setActive(false);
  bar->object().setActive(true);
  frames(20, kQuarter);
  EXPECT_TRUE(previous->activeSelf());
  EXPECT_FALSE(next->activeSelf());
  EXPECT_FLOAT_EQ(slider->value(), 1.75f / 2);
  EXPECT_FLOAT_EQ(bar->CurrentTime, 2);
}

TEST_F(SplashBarTest, LoadsTheSceneNamedAfterNextScenExactlyOnce) {
  struct Case {
    Splash::all_Scen nextScen;
    const char* scene;
  };
  for (Case c : {Case{Splash::all_Scen::MainMenu, "MainMenu"}, Case{Splash::all_Scen::GameScene, "GameScene"}}) {
    SCOPED_TRACE(c.scene);
    e().reset();
    int mainMenuLoads = 0, gameSceneLoads = 0;
    scenes({{"Splash",
             [&](Engine& e) {
               buildBar(e, 1, false, c.nextScen);
               // Kept alive, so the bar goes on running in the scene it loaded.
               e.keepAcrossScenes(bar->object());
             }},
            {"MainMenu", [&](Engine&) { ++mainMenuLoads; }},
            {"GameScene", [&](Engine&) { ++gameSceneLoads; }}});

    frames(3, kQuarter);
    EXPECT_EQ(e().activeSceneName(), "Splash");
    frames(1, kQuarter);  // 1 s: the load starts (and code-built scenes are in at once)
    EXPECT_EQ(e().activeSceneName(), c.scene);
    frames(30, kQuarter);
    EXPECT_EQ(mainMenuLoads + gameSceneLoads, 1);
    EXPECT_EQ(e().activeSceneName(), c.scene);
    EXPECT_TRUE(bar->isLoading);
  }
}

}  // namespace
}  // namespace stopline
