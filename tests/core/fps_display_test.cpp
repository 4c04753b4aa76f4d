/*
 * Checks an overlay that smooths the frame time and draws it as a frame rate. The tests feed
 * frames of a chosen length, then read the smoothed deltaTime and the one label the overlay has
 * drawn. They cover the text, its layout for several screen sizes, the case of no measured time,
 * and survival of a scene change.
 */
#include "core/fps_display.h"

#include <gtest/gtest.h>

#include "core/startup_fixture.h"

namespace stopline {
namespace {

using engine::Engine;
using engine::GuiStyle;

class FPSDisplayTest : public testing::StartupTest {
 protected:
  FPSDisplay* overlay = nullptr;

  void overlayScene() {
    scenes({{"Splash", [&](Engine& e) { overlay = &e.createObject("FPS").addComponent<FPSDisplay>(); }},
            {"MainMenu", [](Engine& e) { e.createObject("Menu"); }}});
  }

  const engine::GuiLabel& label() {
    EXPECT_EQ(e().gui().labels().size(), 1u);
    return e().gui().labels().at(0);
  }
};

TEST_F(FPSDisplayTest, ShowsTheSettledFrameRateInRealTime) {
  struct Case {
    double dt;
    float timeScale;
    const char* text;
  };
  // Scales of 0 and 0.5 must give the same text as 1, so a paused or slowed game does not change
  // the rate shown.
  for (Case c : {Case{1.0 / 60, 1, "(60 fps)"}, Case{1.0 / 30, 1, "(30 fps)"}, Case{1.0 / 60, 0, "(60 fps)"},
                 Case{1.0 / 30, 0.5f, "(30 fps)"}}) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.timeScale);
    e().reset();
    overlayScene();
    e().time().timeScale = c.timeScale;
    // The smoothed value starts at 0 and closes a tenth of the gap per frame, so after 200 frames
    // about 0.9^200, or 7e-10, of the gap is left.
    frames(200, c.dt);
    EXPECT_NEAR(overlay->deltaTime, c.dt, 1e-6);
    EXPECT_EQ(label().text, c.text);
  }
}

TEST_F(FPSDisplayTest, SmoothsOverRoughlyTheLastTenFrames) {
  overlayScene();
  frames(1, 0.1);
  // 0 + 0.1 * (0.1 - 0) = 0.01; the next frame gives 0.01 + 0.1 * (0.1 - 0.01) = 0.019.
  EXPECT_FLOAT_EQ(overlay->deltaTime, 0.01f);
  frames(1, 0.1);
  EXPECT_FLOAT_EQ(overlay->deltaTime, 0.019f);
  EXPECT_EQ(label().text, "(53 fps)");  // 1 / 0.019 = 52.6
  frames(100, 0.05);                    // a jump from 10 to 20 fps settles
  EXPECT_EQ(label().text, "(20 fps)");
}

TEST_F(FPSDisplayTest, LaysOutRedTextAtTheLeftEdgeForTheScreen) {
  struct Case {
    int width, height;
    int fontSize;
  };
  // The size is 4% of the height with the fraction dropped: 1080 gives 43.2 and so 43, 720 gives
  // 28.8 and so 28. The width plays no part, as the two 1080 rows show.
  for (Case c : {Case{1920, 1080, 43}, Case{2400, 1080, 43}, Case{1280, 720, 28}, Case{800, 601, 24}}) {
    SCOPED_TRACE(c.height);
    e().reset();
    e().screen() = {c.width, c.height};
    overlayScene();
    frames(1, 1.0 / 60);
    const auto& l = label();
    EXPECT_EQ(l.style.fontSize, c.fontSize);
    EXPECT_EQ(l.style.align, GuiStyle::Align::MiddleLeft);
    EXPECT_EQ(l.style.colour, (engine::Colour{1, 0, 0, 1}));
    EXPECT_EQ(l.rect.x, 100);
    EXPECT_EQ(l.rect.y, 0);
    EXPECT_EQ(l.rect.width, c.width);
    EXPECT_EQ(l.rect.height, c.height) << "centred vertically: the text sits at half the height";
  }
}

TEST_F(FPSDisplayTest, ShowsNoNumberBeforeAFrameTimeIsMeasured) {
  overlayScene();
  frames(3, 0);  // frames that took no time leave the smoothed frame time at 0
  EXPECT_EQ(overlay->deltaTime, 0);
  EXPECT_EQ(label().text, "(-- fps)");
  EXPECT_EQ(FPSDisplay::label(2.0f), "(1 fps)") << "half a frame per second rounds up";
}

TEST_F(FPSDisplayTest, TheOverlaySurvivesSceneChanges) {
  overlayScene();
  frames(1);
  e().loadScene(1);
  frames(5);
  ASSERT_NE(e().findFirst<FPSDisplay>(), nullptr);
  EXPECT_EQ(e().findFirst<FPSDisplay>(), overlay);
  EXPECT_EQ(label().text.front(), '(');
}

}  // namespace
}  // namespace stopline
