// The game scene's HUD rules: one route panel at a time, and the start hint that goes by
// itself.
#include "game/hud_panels.h"

#include "game/level_handlers.h"

#include <cmath>

#include "platform/engine/ui.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

class HudPanelsTest : public EngineTest {};

// The panel that came up last is the one that shows; one panel alone, or none, is left as it is.
TEST_F(HudPanelsTest, OnlyThePanelThatCameUpLastShows) {
  engine::Object& panels = make("Panels");
  panels.addComponent<OnePanelAtATime>();
  engine::Object& route = make("YourRoute", panels);
  engine::Object& aboard = make("AllAboard", panels);
  engine::Object& last = make("LastStop", panels);
  aboard.setActive(false);
  last.setActive(false);
  enter(panels);
  frames(3);
  EXPECT_TRUE(route.activeSelf());  // alone: it stays

  aboard.setActive(true);
  frame();
  EXPECT_FALSE(route.activeSelf());
  EXPECT_TRUE(aboard.activeSelf());

  aboard.setActive(false);
  frame();
  route.setActive(true);
  last.setActive(true);  // two at once: the later one in the list wins
  frame();
  EXPECT_FALSE(route.activeSelf());
  EXPECT_TRUE(last.activeSelf());
  frames(2);
  EXPECT_TRUE(last.activeSelf());
}

// A level's win or lose panel ends the objective: the panel left up closes, and none comes up
// while it shows; one that is gone closes nothing.
TEST_F(HudPanelsTest, TheObjectivePanelsCloseWhenAWinOrLosePanelComesUp) {
  engine::Object& canvas = make("Canvas");
  engine::Object& panels = make("Panels", canvas);
  auto& one = panels.addComponent<OnePanelAtATime>();
  engine::Object& nearly = make("NearlyThere", panels);
  engine::Object& win = make("WinPanel", canvas);
  engine::Object& lose = make("LosePanel", canvas);
  engine::Object& gone = make("Gone", canvas);
  one.closedBy.push_back(&gone);
  one.closedBy.push_back(&win);
  one.closedBy.push_back(&lose);
  win.setActive(false);
  lose.setActive(false);
  enter(canvas);
  eng().destroy(gone);  // at the frame's end: its reference reads empty after that
  frame();
  nearly.setActive(true);
  frames(2);
  EXPECT_TRUE(nearly.activeSelf());  // nothing closes it yet

  win.setActive(true);
  frame();
  EXPECT_FALSE(nearly.activeSelf());
  nearly.setActive(true);  // up again under the win panel: closed again
  frame();
  EXPECT_FALSE(nearly.activeSelf());

  win.setActive(false);
  nearly.setActive(true);
  frame();
  EXPECT_TRUE(nearly.activeSelf());
  lose.setActive(true);
  frame();
  EXPECT_FALSE(nearly.activeSelf());
}

TEST_F(HudPanelsTest, TheStartHintSaysItsLineThenGoesAfterItsSeconds) {
  engine::Object& root = make("Hud");
  engine::Object& hint = make("Hint", root);
  auto& h = hint.addComponent<StartHint>();
  engine::Object& line = make("Line", hint);
  auto& text = line.addComponent<engine::Text>();
  h.text = &text;
  h.seconds = 2;
  hint.setActive(false);
  enter(root);
  frame();
  h.show("Park in the marked bay");
  EXPECT_TRUE(hint.activeSelf());
  EXPECT_EQ(text.text, "Park in the marked bay");
  frames(static_cast<int>(1.9 / kFrameTime));
  EXPECT_TRUE(hint.activeSelf());
  frames(static_cast<int>(0.2 / kFrameTime));
  EXPECT_FALSE(hint.activeSelf());
}

TEST(WinSummaryTest, TimesAreMinutesAndTwoDigitSeconds) {
  EXPECT_EQ(minutesAndSeconds(0), "0:00");
  EXPECT_EQ(minutesAndSeconds(7.9), "0:07");
  EXPECT_EQ(minutesAndSeconds(67), "1:07");
  EXPECT_EQ(minutesAndSeconds(3600), "60:00");
  EXPECT_EQ(minutesAndSeconds(-3), "0:00");
  EXPECT_EQ(minutesAndSeconds(std::nan("")), "0:00");
}

}  // namespace
}  // namespace stopline::test
