/*
 * Mirrors the ad settings into two labels and lets buttons change them. The setters write to the
 * referenced scripts and leave the labels alone; onFrame rereads the values. TapsOpen is separate
 * and counts quick taps.
 */
#include "ads/ad_test_panel.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline {

void AdTestPanel::onFrame() {
  const engine::EnumInfo& names = engine::EnumTraits<adscalling::AdType>::info();
  NetworkText->text = fmt::format("NETWORK: {}", names.nameOf(static_cast<int>(network->AdNetwork)));
  MainLoadingText->text = fmt::format("MAIN LOADING: {}", loadingBreak->mainLoading ? "ON" : "OFF");
}

void AdTestPanel::SetAdNetwork(int value) {
  // Checked before the cast, so a wrong button value leaves the current network in place.
  if (value < 0 || value > 3) {
    engine::log::errorf("AdTestPanel on '{}': there is no interstitial network {}", object().path(), value);
    return;
  }
  network->AdNetwork = static_cast<adscalling::AdType>(value);
}

void AdTestPanel::ToggleMainLoading() { loadingBreak->mainLoading = !loadingBreak->mainLoading; }

void TapsOpen::Tap() {
  const double now = engine().time().realTime;
  times_.push_back(now);
  // Taps at 0, 1, 2, 2.5 and 3.5 s do not open it: at 3.5 the first has expired, leaving four.
  times_.erase(std::remove_if(times_.begin(), times_.end(), [&](double t) { return now - t > seconds; }), times_.end());
  if (static_cast<int>(times_.size()) < taps) return;
  times_.clear();
  Target->setActive(true);
}

STOPLINE_REGISTER_SCRIPT(AdTestPanel)
STOPLINE_REGISTER_SCRIPT(TapsOpen)

}  // namespace stopline
