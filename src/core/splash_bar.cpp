#include "core/splash_bar.h"

#include "platform/engine/engine.h"

namespace stopline {

void Splash::onFrame() {
  if (isLoading) return;
  // The bar shows the time before this frame's step, so it reads 0 on the first frame and
  // never quite 1 before the end action. A LoadingTime of 0 shows a full bar.
  loadingSlider->setValue(LoadingTime > 0 ? CurrentTime / LoadingTime : 1.0f);
  CurrentTime += engine().time().deltaTime;
  if (CurrentTime < LoadingTime) return;
  if (IsNextPanel) {
    NextPanal->setActive(true);
    PreviousPanal->setActive(false);
    object().setActive(false);
  } else {
    engine().loadSceneInBackground(engine::EnumTraits<all_Scen>::info().nameOf(static_cast<int>(NextScen)));
  }
  isLoading = true;  // the end action runs once
}

STOPLINE_REGISTER_SCRIPT(Splash)

}  // namespace stopline
