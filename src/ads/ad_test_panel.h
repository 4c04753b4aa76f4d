#pragma once
// The ad test panel, for trying the whole ad layer in the window: it sets the interstitial
// network that the main menu's loading break uses, switches that break's `mainLoading`, and
// shows both; its other buttons call the `ADS` facade, one per ad operation.
//
// TapsOpen opens a panel after a run of quick taps on its button (five within 3 s of real
// time by default): a gesture a player does not make by chance, for a panel that is not theirs.
#include <vector>

#include "ads/adscalling.h"
#include "ads/mainmenumanager.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

class AdTestPanel : public engine::Script {
 public:
  engine::Ref<adscalling> network;            // whose AdNetwork the network buttons set
  engine::Ref<mainmenumanager> loadingBreak;  // whose mainLoading the toggle switches
  engine::Ref<engine::Text> NetworkText;      // "NETWORK: AdmobONLY"
  engine::Ref<engine::Text> MainLoadingText;  // "MAIN LOADING: OFF"

  // Every frame: the two texts show the settings as they are.
  void onFrame() override;

  // A network button: `value` is the `adscalling.AdType` value, 0 to 3.
  void SetAdNetwork(int value);
  void ToggleMainLoading();

  static void describe(engine::TypeBuilder<AdTestPanel>& t) {
    t.field("network", &AdTestPanel::network)
        .field("loadingBreak", &AdTestPanel::loadingBreak)
        .field("NetworkText", &AdTestPanel::NetworkText)
        .field("MainLoadingText", &AdTestPanel::MainLoadingText)
        .op("SetAdNetwork", &AdTestPanel::SetAdNetwork)
        .op("ToggleMainLoading", &AdTestPanel::ToggleMainLoading);
  }
};

class TapsOpen : public engine::Script {
 public:
  engine::ObjectRef Target;  // the panel opened
  int taps = 5;
  float seconds = 3;  // of real time, from the first tap of the run to the last

  void Tap();

  static void describe(engine::TypeBuilder<TapsOpen>& t) {
    t.field("Target", &TapsOpen::Target).field("taps", &TapsOpen::taps).field("seconds", &TapsOpen::seconds).op("Tap", &TapsOpen::Tap);
  }

 private:
  std::vector<double> times_;  // the real times of the taps of the run so far
};

}  // namespace stopline
