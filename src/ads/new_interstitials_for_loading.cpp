/*
 * Counts 3, 2, 1 on a panel's label, requests an interstitial as the 1 appears, and switches the
 * panel off a second later, three seconds of game time after activation.
 */
#include "ads/new_interstitials_for_loading.h"

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/ui.h"

namespace stopline {

void NewInterstitialsForLoading::onActivate() { startSequence("countdown", countdown()); }

engine::Sequence NewInterstitialsForLoading::countdown() {
  // Finds the label again on each call, so no reference to the component is held across a wait.
  auto label = [this]() -> engine::Text& {
    auto* text = object().child(1).child(0).getComponent<engine::Text>();
    if (!text) throw engine::MissingReference("the countdown label (the text at child 0 of child 1)");
    return *text;
  };
  label().text = "3";
  co_await engine::waitSeconds(1);
  label().text = "2";
  co_await engine::waitSeconds(1);
  label().text = "1";
  // No ad, no harm: the panel still closes on time.
  engine().guard(this, "sequence countdown", [] {
    AdsManager::live().showAdmobInterstitial();
  });
  co_await engine::waitSeconds(1);
  object().setActive(false);
}

STOPLINE_REGISTER_SCRIPT(NewInterstitialsForLoading)

}  // namespace stopline
