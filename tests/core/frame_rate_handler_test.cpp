/*
 * Checks a three-finger gesture that switches the frame rate overlay on and off. A test builds the
 * gesture object with the hidden overlay below it, feeds one frame of touches at a time, and then
 * reads the overlay's active flag, the log and the drawn labels. The overlay pointer is set by the
 * scene builder and stays usable after a scene change because the pair survives it.
 */
#include "core/frame_rate_handler.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/fps_display.h"
#include "core/startup_fixture.h"
#include "platform/engine/log.h"

namespace stopline {
namespace {

using engine::Engine;
using engine::LogCapture;
using engine::Object;
using engine::Touch;
using Phase = Touch::Phase;

class FrameRateHandlerTest : public testing::StartupTest {
 protected:
  Object* overlay = nullptr;

  // As in the splash scene: the gesture object, with the overlay (hidden) as its child, so
  // that hiding the overlay does not switch the gesture off.
  void gestureScene() {
    scenes({{"Splash",
             [&](Engine& e) {
               Object& counter = e.createObject("FPSCounter");
               overlay = &e.createObject("FPS", &counter);
               overlay->addComponent<FPSDisplay>();
               overlay->setActive(false);
               counter.addComponent<FrameRateHandler>().FPS = overlay;
             }},
            {"MainMenu", [](Engine& e) { e.createObject("Menu"); }}});
  }

  // One frame with these touches down.
  void touch(std::vector<Phase> phases) {
    // Emptied before the frame so that it sees just these touches, and again after it so that
    // later plain frames see none. Without the second clear, a finger left as Ended would flip the
    // overlay again in the next frame.
    e().input().touches.clear();
    for (std::size_t i = 0; i < phases.size(); ++i)
      e().input().touches.push_back({static_cast<int>(i), {100.0f * i, 100}, phases[i]});
    frames(1);
    e().input().touches.clear();
  }
};

TEST_F(FrameRateHandlerTest, LiftingFingersOfTheGestureFlipsTheOverlay) {
  // With exactly three touches down, each one that has Ended flips the overlay once. Starting
  // hidden, one lift shows it, two cancel out and leave it hidden, and three leave it shown; with
  // one, two or four touches a lift changes nothing.
  struct Case {
    const char* what;
    std::vector<Phase> phases;
    bool shown;         // after one such frame, starting hidden
    size_t gestureLines;  // "3 Finger touched"
  };
  const std::vector<Case> cases = {
      {"three fingers held", {Phase::Stationary, Phase::Moved, Phase::Stationary}, false, 1},
      {"one of three lifted", {Phase::Stationary, Phase::Ended, Phase::Moved}, true, 1},
      {"two of three lifted together", {Phase::Ended, Phase::Stationary, Phase::Ended}, false, 1},
      {"all three lifted together", {Phase::Ended, Phase::Ended, Phase::Ended}, true, 1},
      {"one finger lifted", {Phase::Ended}, false, 0},
      {"one of two lifted", {Phase::Ended, Phase::Stationary}, false, 0},
      {"one of four lifted", {Phase::Ended, Phase::Stationary, Phase::Stationary, Phase::Stationary}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e().reset();
    gestureScene();
    LogCapture log;
    touch(c.phases);
    EXPECT_EQ(overlay->activeSelf(), c.shown);
    // A frame with touches logs one general line containing "touched", and the gesture line
    // contains the word too. Three fingers therefore count 2, other numbers of fingers 1.
    EXPECT_EQ(log.count("touched"), 1 + c.gestureLines);
    EXPECT_EQ(log.count("3 Finger touched"), c.gestureLines);
  }
}

TEST_F(FrameRateHandlerTest, TheGestureShowsAndHidesTheOverlayAcrossScenes) {
  gestureScene();
  LogCapture log;
  frames(5);
  EXPECT_TRUE(log.lines().empty()) << "no touch, no line";

  e().loadScene(1);
  frames(1);
  touch({Phase::Stationary, Phase::Stationary, Phase::Ended});
  ASSERT_TRUE(overlay->activeSelf()) << "the overlay and its gesture survive the scene change";
  frames(2);
  EXPECT_EQ(e().gui().labels().size(), 1u) << "the overlay draws once shown";
  touch({Phase::Ended, Phase::Stationary, Phase::Stationary});
  EXPECT_FALSE(overlay->activeSelf());
  frames(1);
  EXPECT_TRUE(e().gui().labels().empty());
}

}  // namespace
}  // namespace stopline
