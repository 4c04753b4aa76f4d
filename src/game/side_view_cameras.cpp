#include "game/side_view_cameras.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

namespace stopline {

using Cam = SideViewKind::Camera;

const SideViewKind FrontCam::Kind{
    {{{Cam::Forward, true}, {Cam::Back, false}, {Cam::Right, false}, {Cam::Left, false}}}, Cam::Forward};
const SideViewKind BackCamRawImage::Kind{
    {{{Cam::Back, true}, {Cam::Forward, false}, {Cam::Left, false}, {Cam::Right, false}}}, Cam::Back};
const SideViewKind LeftCamRawImage::Kind{
    {{{Cam::Back, false}, {Cam::Right, false}, {Cam::Left, true}, {Cam::Forward, false}}}, Cam::Left};
const SideViewKind RightCamRawImage::Kind{
    {{{Cam::Left, false}, {Cam::Back, false}, {Cam::Right, true}, {Cam::Forward, false}}}, Cam::Right};

engine::ObjectRef& SideViewCamera::camera(Cam c) {
  switch (c) {
    case Cam::Forward: return ForwardCam;
    case Cam::Back: return BackCam;
    case Cam::Left: return LeftCam;
    case Cam::Right: return RightCam;
  }
  return ForwardCam;
}

void SideViewCamera::onTriggerEnter(engine::Object& other) {
  if (other.tag() != "rawimageon") return;
  for (auto& [which, on] : kind_.switching) camera(which)->setActive(on);
  RawImage->setActive(true);
  startSequence("view", view(camera(kind_.shown)));
}

// Each view switches off what it showed when its own 3 s are over, even under a later view.
engine::Sequence SideViewCamera::view(engine::ObjectRef shown) {
  co_await engine::waitRealSeconds(3);
  RawImage->setActive(false);
  shown->setActive(false);
}

void BackCamRawImage::onActivate() {
  CurrentTime = 0;
  isLoading_ = false;
}

void BackCamRawImage::OnClickAccept() {
  Privacy_Panel->setActive(false);
  Loading_Panel->setActive(true);
  engine().prefs().setInt("privacy", 1);
  pressesAtAccept_ = engine().uiEventsRun();
  startSequence("LoadYourScene", LoadYourScene());
}

// The menu comes afresh 3 s after the consent, unless the player has pressed or moved anything
// since: the panel sits over the live menu, and a reload then would throw away what they did
// (a level on its way, a panel opened, a choice made).
engine::Sequence BackCamRawImage::LoadYourScene() {
  co_await engine::waitSeconds(3);
  if (engine().uiEventsRun() != pressesAtAccept_) {
    engine::log::info("The player went on after accepting: the main menu is not loaded afresh");
    co_return;
  }
  async_ = engine().loadSceneInBackground("MainMenu");  // let in as soon as it is loaded
}

void BackCamRawImage::Cross() {
  Loading_Panel->setActive(true);
  Privacy_Panel->setActive(false);
}

void BackCamRawImage::describe(engine::TypeBuilder<BackCamRawImage>& t) {
  describeCameras(t, true);
  t.field("Loading_Panel", &BackCamRawImage::Loading_Panel)
      .field("Privacy_Panel", &BackCamRawImage::Privacy_Panel)
      .field("LoadingSldr", &BackCamRawImage::LoadingSldr)
      .field("loadingSlider", &BackCamRawImage::loadingSlider)
      .field("LoadingTime", &BackCamRawImage::LoadingTime)
      .field("CurrentTime", &BackCamRawImage::CurrentTime)
      .field("NextScen", &BackCamRawImage::NextScen)
      .field("IsNextPanel", &BackCamRawImage::IsNextPanel)
      .field("showAd_int", &BackCamRawImage::showAd_int)
      .field("showAd_MitRect", &BackCamRawImage::showAd_MitRect)
      .field("NextPanal", &BackCamRawImage::NextPanal)
      .field("PreviousPanal", &BackCamRawImage::PreviousPanal)
      .op("OnClickAccept", &BackCamRawImage::OnClickAccept)
      .op("Cross", &BackCamRawImage::Cross);
}

STOPLINE_REGISTER_SCRIPT(FrontCam)
STOPLINE_REGISTER_SCRIPT(BackCamRawImage)
STOPLINE_REGISTER_SCRIPT(LeftCamRawImage)
STOPLINE_REGISTER_SCRIPT(RightCamRawImage)

}  // namespace stopline
