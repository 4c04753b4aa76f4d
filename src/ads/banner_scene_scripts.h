#pragma once
// Banners that come and go with a panel: each script shows or hides its banners when its own
// object is switched on or off.
//
// The four scripts are one family: BannerSceneScript does the work, each member is a table of
// what it does on each side.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class AdsManager;

struct BannerSceneKind {
  using Step = void (AdsManager::*)();
  std::vector<Step> onShow;  // when the object is switched on, in order
  std::vector<Step> onHide;  // when it is switched off, in order
  bool hidesMap = false;     // after the shows: the game scene's map overlay goes
};

class BannerSceneScript : public engine::Script {
 public:
  void onActivate() override;
  void onDeactivate() override;

 protected:
  explicit BannerSceneScript(const BannerSceneKind& kind) : kind_(kind) {}

 private:
  const BannerSceneKind& kind_;
};

class LeftRightBottomBanners : public BannerSceneScript {
 public:
  static const BannerSceneKind Kind;
  LeftRightBottomBanners() : BannerSceneScript(Kind) {}
  static void describe(engine::TypeBuilder<LeftRightBottomBanners>&) {}
};

class OnlyEnablingBottomBannersLeftRight : public BannerSceneScript {
 public:
  static const BannerSceneKind Kind;
  OnlyEnablingBottomBannersLeftRight() : BannerSceneScript(Kind) {}
  static void describe(engine::TypeBuilder<OnlyEnablingBottomBannersLeftRight>&) {}
};

class OnlyDisablingBottomBanners : public BannerSceneScript {
 public:
  static const BannerSceneKind Kind;
  OnlyDisablingBottomBanners() : BannerSceneScript(Kind) {}
  static void describe(engine::TypeBuilder<OnlyDisablingBottomBanners>&) {}
};

class RectangleBannerLeftBottom : public BannerSceneScript {
 public:
  static const BannerSceneKind Kind;
  RectangleBannerLeftBottom() : BannerSceneScript(Kind) {}
  static void describe(engine::TypeBuilder<RectangleBannerLeftBottom>&) {}
};

}  // namespace stopline
