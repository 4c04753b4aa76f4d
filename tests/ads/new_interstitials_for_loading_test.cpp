// The loading panel's ad break: 3, 2, 1 on its label, an interstitial at 1, closed at 3 s of
// game time, held while the game stands still, started afresh each time the panel shows.
#include "ads/new_interstitials_for_loading.h"

#include "ads/ads_manager_fixture.h"
#include "platform/engine/ui.h"

namespace stopline::test {
namespace {

class NewInterstitialsForLoadingTest : public AdsManagerTest {
 protected:
  engine::Object& panel() {
    engine::Object& p = make("NewLoadingPanel");
    p.setActive(false);
    make("Background", p);
    engine::Object& box = make("Countdown", p);
    label = &make("Count", box).addComponent<engine::Text>();
    p.addComponent<NewInterstitialsForLoading>();
    enter(p);
    return p;
  }
  engine::Text* label = nullptr;
};

TEST_F(NewInterstitialsForLoadingTest, CountsDownShowsTheInterstitialAtOneAndClosesItself) {
  started();
  engine::Object& p = panel();
  p.setActive(true);
  EXPECT_EQ(label->text, "3");
  frames(50);
  EXPECT_EQ(label->text, "2");
  EXPECT_FALSE(showing());
  frames(50);
  EXPECT_EQ(label->text, "1");
  EXPECT_EQ(showing(), AdFormat::Interstitial);
  frames(49);
  EXPECT_TRUE(p.activeSelf());
  frames(2);
  EXPECT_FALSE(p.activeSelf());
}

TEST_F(NewInterstitialsForLoadingTest, WithoutAnAdOrAnAdManagerThePanelStillClosesOnTime) {
  engine::Object& p = panel();
  p.setActive(true);
  frames(151);
  EXPECT_FALSE(p.activeSelf());
}

TEST_F(NewInterstitialsForLoadingTest, TimeScaleZeroHoldsItAndShowingItAgainStartsOver) {
  engine::Object& p = panel();
  p.setActive(true);
  frames(60);
  eng().time().timeScale = 0;
  frames(300);
  EXPECT_TRUE(p.activeSelf());
  EXPECT_EQ(label->text, "2");
  eng().time().timeScale = 1;
  p.setActive(false);
  p.setActive(true);
  EXPECT_EQ(label->text, "3");
}

}  // namespace
}  // namespace stopline::test
