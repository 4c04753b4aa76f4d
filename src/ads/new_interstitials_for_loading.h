#pragma once
// The ad break of a loading panel: when the panel is switched on it counts 3, 2, 1 on its
// label (the text at child 0 of child 1 of the panel), shows an interstitial at "1" and closes
// the panel a second later, 3 s of game time in all. The game's other scripts switch the
// panel on and leave closing it to this script.
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class NewInterstitialsForLoading : public engine::Script {
 public:
  void onActivate() override;

  static void describe(engine::TypeBuilder<NewInterstitialsForLoading>&) {}

 private:
  engine::Sequence countdown();
};

}  // namespace stopline
