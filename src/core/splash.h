#pragma once
// The splash scene's start-up sequence: 6 s after the splash shows, the app-open ad; 1 s later
// the two top banners; 0.5 s after that the main menu loads in the background behind the
// loading bar and replaces the splash once it is in.
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"

namespace stopline {

class splash : public engine::Script {
 public:
  engine::Ref<engine::Slider> LoadingSlider;
  engine::ObjectRef loadingAdsPanel;  // placed in the scene; the sequence does not use it

  void onActivate() override;
  void onFrame() override {}

  void ads();
  engine::Sequence Scene();

  static void describe(engine::TypeBuilder<splash>& t) {
    t.field("LoadingSlider", &splash::LoadingSlider)
        .field("loadingAdsPanel", &splash::loadingAdsPanel)
        .op("ads", &splash::ads);
  }

 private:
  // True when the ad manager is there; otherwise logs that `what` is skipped.
  bool adManagerThere(const char* what) const;
  // The main menu's background load, kept by the sequence between frames.
  std::shared_ptr<engine::SceneLoad> load_;
};

}  // namespace stopline
