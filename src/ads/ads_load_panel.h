#pragma once
// The ads loading panel's break: when the panel is switched on, every banner goes; a second
// later an interstitial and the rectangle banner at the bottom left; a second after that the
// panel of the scene it started in (the main menu's or the game scene's) is closed.
#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class AdsLoadPanel : public engine::Script {
 public:
  void onActivate() override;

  static void describe(engine::TypeBuilder<AdsLoadPanel>&) {}

 private:
  engine::Sequence adBreak();
};

}  // namespace stopline
