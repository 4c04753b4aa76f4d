#pragma once
// The main menu's loading screen break: four banners at once (every other one hidden first),
// an interstitial of the chosen network a second later in real time, and a second after that
// the loading screen and this script's object go, taking the banners with them, unless
// `mainLoading` keeps the screen up.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class mainmenumanager : public engine::Script {
 public:
  engine::ObjectRef loadingScreen;
  bool mainLoading = false;

  void onActivate() override;
  void onDeactivate() override;

  static void describe(engine::TypeBuilder<mainmenumanager>& t) {
    t.field("loadingScreen", &mainmenumanager::loadingScreen).field("mainLoading", &mainmenumanager::mainLoading);
  }

 private:
  engine::Sequence adBreak();
};

}  // namespace stopline
