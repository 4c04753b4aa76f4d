#include "core/splash.h"

#include "ads/ads_manager.h"
#include "platform/engine/log.h"

namespace stopline {

// The start-up must reach the main menu whatever the ads do: without an ad manager its step
// is skipped with one error line, and an ad call that fails is logged and passed over.
bool splash::adManagerThere(const char* what) const {
  if (AdsManager::instance) return true;
  engine::log::errorf("splash: there is no ad manager, skipping the {}", what);
  return false;
}

void splash::onActivate() {
  invoke("ads", 6, [this] { ads(); });
}

void splash::ads() {
  if (adManagerThere("app-open ad"))
    engine().guard(this, "ads", [] { AdsManager::instance->ShowAdmobAppOpenAd(); });
  startSequence("Scene", Scene());
}

engine::Sequence splash::Scene() {
  co_await engine::waitSeconds(1);
  if (adManagerThere("top-left and top-right banners")) {
    engine().guard(this, "sequence Scene", [] { AdsManager::instance->showAdMobBannerTopLeft(); });
    engine().guard(this, "sequence Scene", [] { AdsManager::instance->showAdMobBannerTopRight(); });
  }
  co_await engine::waitSeconds(0.5);
  load_ = engine().loadSceneInBackground(1);
  while (true) {
    // The first check runs in the frame the load starts.
    if (!load_ || load_->isDone()) co_return;
    LoadingSlider->setValue(load_->progress());
    co_await engine::nextFrame();
  }
}

STOPLINE_REGISTER_SCRIPT(splash)

}  // namespace stopline
