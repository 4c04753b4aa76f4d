#pragma once
// Side views for judging the vehicle's position: a vehicle driving into a volume tagged
// "rawimageon" switches on a camera looking at one side of it and shows its picture on the HUD
// for 3 s of real time (a pause by the time scale does not shorten it).
//
// The four scripts are one family: SideViewCamera does the work, each member is a table of
// the switching order and the camera it shows. BackCamRawImage also runs the privacy panel.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"
#include "platform/engine/ui.h"

namespace stopline {

struct SideViewKind {
  enum class Camera { Forward, Back, Left, Right };
  // The four cameras switched on (true) or off, in this order; then the render image on.
  std::array<std::pair<Camera, bool>, 4> switching;
  Camera shown;
};

class SideViewCamera : public engine::Script {
 public:
  engine::ObjectRef ForwardCam, BackCam, LeftCam, RightCam;
  engine::ObjectRef RawImage;

  void onTriggerEnter(engine::Object& other) override;

 protected:
  explicit SideViewCamera(const SideViewKind& kind) : kind_(kind) {}

  template <typename T>
  static void describeCameras(engine::TypeBuilder<T>& t, bool backFirst) {
    using B = SideViewCamera;
    t.reactsTo("rawimageon");
    if (backFirst) t.field("BackCam", static_cast<engine::ObjectRef T::*>(&B::BackCam));
    t.field("ForwardCam", static_cast<engine::ObjectRef T::*>(&B::ForwardCam));
    if (!backFirst) t.field("BackCam", static_cast<engine::ObjectRef T::*>(&B::BackCam));
    t.field("LeftCam", static_cast<engine::ObjectRef T::*>(&B::LeftCam))
        .field("RightCam", static_cast<engine::ObjectRef T::*>(&B::RightCam))
        .field("RawImage", static_cast<engine::ObjectRef T::*>(&B::RawImage));
  }

 private:
  engine::ObjectRef& camera(SideViewKind::Camera c);
  engine::Sequence view(engine::ObjectRef shown);
  const SideViewKind& kind_;
};

class FrontCam : public SideViewCamera {
 public:
  static const SideViewKind Kind;
  FrontCam() : SideViewCamera(Kind) {}
  static void describe(engine::TypeBuilder<FrontCam>& t) { describeCameras(t, false); }
};

class LeftCamRawImage : public SideViewCamera {
 public:
  static const SideViewKind Kind;
  LeftCamRawImage() : SideViewCamera(Kind) {}
  static void describe(engine::TypeBuilder<LeftCamRawImage>& t) { describeCameras(t, false); }
};

class RightCamRawImage : public SideViewCamera {
 public:
  static const SideViewKind Kind;
  RightCamRawImage() : SideViewCamera(Kind) {}
  static void describe(engine::TypeBuilder<RightCamRawImage>& t) { describeCameras(t, false); }
};

// The back view, and the privacy consent panel shown on the way to the main menu: accept
// records the consent and loads the main menu 3 s later behind the loading panel, unless the
// player has pressed anything since; close only swaps the privacy panel for the loading panel.
class BackCamRawImage : public SideViewCamera {
 public:
  enum class all_Scen { GameScene = 0, MainMenu = 1 };
  static const SideViewKind Kind;
  BackCamRawImage() : SideViewCamera(Kind) {}

  engine::ObjectRef Loading_Panel;
  engine::ObjectRef Privacy_Panel;
  // A timed loading bar's settings, placed in the scene; the panel does not use them.
  engine::Ref<engine::Slider> LoadingSldr, loadingSlider;
  float LoadingTime = 0;
  float CurrentTime = 0;
  all_Scen NextScen = all_Scen::GameScene;
  bool IsNextPanel = false, showAd_int = false, showAd_MitRect = false;
  engine::ObjectRef NextPanal, PreviousPanal;

  void onActivate() override;
  void OnClickAccept();
  void Cross();

  static void describe(engine::TypeBuilder<BackCamRawImage>& t);

 private:
  engine::Sequence LoadYourScene();
  bool isLoading_ = false;
  std::uint64_t pressesAtAccept_ = 0;  // the UI events run when accept was pressed
  std::shared_ptr<engine::SceneLoad> async_;  // the main menu on its way after accept
};

}  // namespace stopline

STOPLINE_ENUM(stopline::BackCamRawImage::all_Scen, "GameScene", "MainMenu")
