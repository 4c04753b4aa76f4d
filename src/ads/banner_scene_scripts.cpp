/*
 * Ties banners to a scene object being switched on and off. Four static tables of AdsManager
 * member pointers choose the steps, and one shared base runs them on the live manager.
 */
#include "ads/banner_scene_scripts.h"

#include "ads/ads_manager.h"
#include "game/game_play_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace stopline {

using M = AdsManager;

const BannerSceneKind LeftRightBottomBanners::Kind{
    {&M::showAdMobBannerBottomLeft, &M::showAdMobBannerBottomRight},
    {&M::hideAdmobBottomLeftBanner, &M::hideAdmobBottomRightBanner}};
// The empty hide list means these banners stay up after the object is switched off.
const BannerSceneKind OnlyEnablingBottomBannersLeftRight::Kind{
    {&M::showAdMobBannerBottomLeft, &M::showAdMobBannerBottomRight}, {}};
const BannerSceneKind OnlyDisablingBottomBanners::Kind{
    {}, {&M::hideAdmobBottomLeftBanner, &M::hideAdmobBottomRightBanner}};
// The map overlay stays off after the rectangle goes.
const BannerSceneKind RectangleBannerLeftBottom::Kind{
    {&M::showAdMobRectangleBannerBottomLeft}, {&M::hideAdmobBottomLeftBanner}, true};


void BannerSceneScript::onActivate() {
  // The manager is looked up once per step, so an empty list never needs one. When it is missing,
  // the first step throws and the map overlay below is left as it was.
  for (auto step : kind_.onShow) (AdsManager::live().*step)();
  if (kind_.hidesMap) {
    GamePlayManager::live().MapCanvas->setActive(false);
  }
}

void BannerSceneScript::onDeactivate() {
  for (auto step : kind_.onHide) (AdsManager::live().*step)();
}

STOPLINE_REGISTER_SCRIPT(LeftRightBottomBanners)
STOPLINE_REGISTER_SCRIPT(OnlyEnablingBottomBannersLeftRight)
STOPLINE_REGISTER_SCRIPT(OnlyDisablingBottomBanners)
STOPLINE_REGISTER_SCRIPT(RectangleBannerLeftBottom)

}  // namespace stopline
