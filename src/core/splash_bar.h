#pragma once
// A timed loading bar: it fills over LoadingTime seconds of game time and then either swaps
// two panels or loads a scene in the background (the scene named after NextScen).
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

class Splash : public engine::Script {
 public:
  // The enumerators are scene names: the scene is loaded by the enumerator's name.
  enum class all_Scen { GameScene = 0, MainMenu = 1 };

  float LoadingTime = 0;   // seconds; set in the scene, above 0
  float CurrentTime = 0;   // seconds so far
  engine::Ref<engine::Slider> loadingSlider;
  all_Scen NextScen = all_Scen::GameScene;
  bool IsNextPanel = false;
  engine::ObjectRef NextPanal;
  engine::ObjectRef PreviousPanal;
  bool showAd_int = false;      // set in the scene; the bar does not use it
  bool showAd_MitRect = false;  // set in the scene; the bar does not use it
  bool isLoading = false;

  void onFirstFrame() override {}
  void onFrame() override;

  static void describe(engine::TypeBuilder<Splash>& t) {
    t.field("LoadingTime", &Splash::LoadingTime)
        .field("CurrentTime", &Splash::CurrentTime)
        .field("loadingSlider", &Splash::loadingSlider)
        .field("NextScen", &Splash::NextScen)
        .field("IsNextPanel", &Splash::IsNextPanel)
        .field("NextPanal", &Splash::NextPanal)
        .field("PreviousPanal", &Splash::PreviousPanal)
        .field("showAd_int", &Splash::showAd_int)
        .field("showAd_MitRect", &Splash::showAd_MitRect)
        .field("isLoading", &Splash::isLoading);
  }
};

}  // namespace stopline

STOPLINE_ENUM(stopline::Splash::all_Scen, "GameScene", "MainMenu")
