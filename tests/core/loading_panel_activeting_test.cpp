/*
 * Checks a script that shows its panel whenever its own object becomes active, and that reports a
 * panel left unset. No frames are run: the effect is expected as soon as the object is activated
 * or the scene is built.
 */
#include "core/loading_panel_activeting.h"

#include <gtest/gtest.h>

#include "core/startup_fixture.h"
#include "platform/engine/log.h"

namespace stopline {
namespace {

using engine::Engine;
using engine::Object;

class LoadingPanelActivetingTest : public testing::StartupTest {};

TEST_F(LoadingPanelActivetingTest, EachActivationOfItsObjectShowsThePanel) {
  Object* holder = nullptr;
  Object* panel = nullptr;
  scenes({{"Splash", [&](Engine& e) {
             panel = &e.createObject("LoadingPanel");
             panel->setActive(false);
             holder = &e.createObject("AdBreak");
             // Switched off before the script is added, so that adding it does not already count
             // as an activation.
             holder->setActive(false);
             holder->addComponent<LoadingPanelActiveting>().Panel = panel;
           }}});
  EXPECT_FALSE(panel->activeSelf()) << "an inactive holder shows nothing";

  holder->setActive(true);
  EXPECT_TRUE(panel->activeSelf());

  // The panel is hidden by hand first; otherwise the last check would pass on what the first
  // activation left behind.
  panel->setActive(false);
  holder->setActive(false);
  holder->setActive(true);
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(LoadingPanelActivetingTest, AnUnsetPanelIsOneErrorLine) {
  engine::LogCapture log;
  scenes({{"Splash", [&](Engine& e) { e.createObject("AdBreak").addComponent<LoadingPanelActiveting>(); }}});
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("Panel"), std::string::npos) << log.errors()[0];
}

}  // namespace
}  // namespace stopline
