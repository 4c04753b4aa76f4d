/*
 * Loads and shows the game's full-screen ads and pays out what a rewarded one earns. onCreate
 * settles on one manager that outlives scene changes and starts the SDK; the first loads begin
 * when that initialization completes. After that a slot holds a requested ad, a show method
 * presents it, and the ad's closing event asks for the next. The interstitial and both rewarded
 * formats share isAdAlreadyShowing, which holds back the app-open ad when the app returns to the
 * foreground. Both rewarded formats end in grantReward, which acts on the reward code stored in
 * the preferences.
 */
#include "ads/ads_manager.h"

#include "core/coins.h"
#include "menu/car_showroom.h"
#include "menu/vehicle_showroom.h"

#include "platform/engine/errors.h"

#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

namespace stopline {

using adsdk::AdRequest;

engine::Ref<AdsManager> AdsManager::instance;

// Throws instead of returning null, so callers can chain straight onto the result. A caller that
// has to carry on without a manager wraps the call in a guard, as the ads loading panel does.
AdsManager& AdsManager::live() {
  if (!instance) throw engine::MissingReference("AdsManager.instance");
  return *instance;
}

AdsManager::~AdsManager() {
  // The banners belong to their slots: they leave the screen with the manager.
  for (auto* slot : {&bannerViewTop, &bannerViewBottom, &bannerViewTopLeft, &bannerViewTopRight,
                     &bannerViewBottomLeft, &bannerViewBottomRight})
    if (*slot) (*slot)->destroy();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void AdsManager::onCreate() {
  if (instance && instance.get() != this) {
    // The manager of an earlier scene goes on serving; this copy removes itself.
    engine().destroy(object());
    // Leaves before the SDK is touched, so a duplicate neither initializes it again nor requests
    // ads of its own.
    return;
  }
  instance = engine::Ref<AdsManager>(this);
  // Has to come before initialize: the completion handler starts loads that use these ids.
  checkForAdIds();
  engine().keepAcrossScenes(object());

  // Decided once, here. A service registered after this point is not picked up by this manager,
  // because sdk() checks the flag first.
  if (!engine().service<adsdk::AdSdk>()) noSdk_ = true;
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;
  // No ad is requested in onCreate itself; the first loads wait for this callback.
  ads->initialize(handler(&AdsManager::onInitializationComp));
}

// Fills in a test id for each full-screen format whose setting was left empty, so those loads have
// an id to ask with even when ShowTestAds is off.
void AdsManager::checkForAdIds() {
  // The banner ids stay as they are: the banner shows fall back to the test id themselves.
  if (admobInterstitialIds.empty()) admobInterstitialIds = kTestInterstitialId;
  if (admobRewardedInterstitialID.empty()) admobRewardedInterstitialID = kTestRewardedInterstitialId;
  if (admobRewardedVideoID.empty()) admobRewardedVideoID = kTestRewardedVideoId;
  if (appOpenAdID.empty()) appOpenAdID = kTestAppOpenId;
}

// Fills the slots ahead of time, so that a show call finds an ad ready instead of starting a load
// the player would have to wait for.
void AdsManager::onInitializationComp(const adsdk::InitStatus&) {
  LoadVideoAD();
  loadAdmobRewardedInterstitial();
  loadAdMobInterstital0();
  LoadAppOpenAd();
  // Read once for the subscription: a flag switched on later does not subscribe. Switched off
  // later, it still takes effect, because OnAppStateChanged tests it again.
  if (showAppOpenAd) {
    LoadAppOpenAd();
    // For the whole run; the handle makes it a no-op once this manager is gone.
    if (adsdk::AdSdk* ads = sdk()) ads->appStateChanged() += handler(&AdsManager::OnAppStateChanged);
  }
}

// The one way the loads reach the SDK. Returns null when there is none, and callers then give up
// quietly; the error is logged on the first such call and not repeated for this manager.
adsdk::AdSdk* AdsManager::sdk() {
  adsdk::AdSdk* ads = noSdk_ ? nullptr : engine().service<adsdk::AdSdk>();
  if (!ads && !reportedNoSdk_) {
    reportedNoSdk_ = true;
    engine::log::error("AdsManager: there is no ad SDK; no ad will be loaded or shown");
  }
  return ads;
}

// Exactly 1 means removed. The interstitial and app-open shows ask this; the rewarded shows do
// not, so a player without ads can still earn rewards.
bool AdsManager::adsRemoved() const { return engine().prefs().getInt("RemoveAds") == 1; }

// ShowTestAds overrides the configured id, even a filled one. The id is chosen at load time, so
// changing the flag does not affect an ad already held.
std::string AdsManager::requestId(const std::string& setting, const char* testId) const {
  return ShowTestAds ? std::string(testId) : setting;
}

// ---------------------------------------------------------------------------------------------
// Interstitial

void AdsManager::loadAdMobInterstital0() {
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;
  // Test mode makes a new ad on every call, replacing even a loaded one. Otherwise a loaded ad is
  // kept, and a new one is made when the slot is empty or its ad is not loaded.
  if (ShowTestAds) {
    interstitialAd0 = adsdk::InterstitialAd::create(*ads, kTestInterstitialId);
    interstitialAd0->load(AdRequest{});
  } else if ((!interstitialAd0 || !interstitialAd0->isLoaded()) && !admobInterstitialIds.empty()) {
    interstitialAd0 = adsdk::InterstitialAd::create(*ads, admobInterstitialIds);
    interstitialAd0->load(AdRequest{});
  }
  // Also when the ad was kept: an ad kept across several loads carries one registration per
  // load, and its close then reloads that many times.
  if (interstitialAd0) {
    interstitialAd0->onClosed += handler(&AdsManager::InterstitialAD_OnAdClosed0);
    interstitialAd0->onImpressionRecorded += handler(&AdsManager::InterstitialAd0_OnAdDidRecordImpression);
  }
}

// An empty slot ends the call without requesting anything; the slot is first filled when SDK
// initialization completes.
void AdsManager::showAdmobInterstitial() {
  if (adsRemoved() || !interstitialAd0) return;
  if (interstitialAd0->isLoaded()) {
    interstitialAd0->show();
    loadAdMobInterstital0();
  } else {
    // Asks the SDK to show the ad just requested; it is not loaded yet, so nothing appears.
    loadAdMobInterstital0();
    if (interstitialAd0) interstitialAd0->show();
  }
  loadAdMobInterstital0();
}

void AdsManager::showOtherThenAdmobInterstitial() { showAdmobInterstitial(); }

// Stricter than showAdmobInterstitial: when the ad is not loaded it does nothing at all, not even
// a new request.
void AdsManager::showAdmobInterstitialThenOther() {
  if (adsRemoved() || !interstitialAd0 || !interstitialAd0->isLoaded()) return;
  interstitialAd0->show();
  loadAdMobInterstital0();
}

// The second ad network has no implementation.
void AdsManager::showOther() {}

// Refills the slot and lowers the flag raised by the impression handler, so the app-open ad may
// appear again on a return to the foreground.
void AdsManager::InterstitialAD_OnAdClosed0() {
  loadAdMobInterstital0();
  isAdAlreadyShowing = false;
}

void AdsManager::InterstitialAd0_OnAdDidRecordImpression() { isAdAlreadyShowing = true; }

// ---------------------------------------------------------------------------------------------
// Rewarded video

void AdsManager::LoadVideoAD() {
  // A loaded ad is kept, which makes repeated calls harmless to it and avoids registering the
  // handlers on it a second time. An ad that is not loaded is replaced by a new one.
  if (videoAD && videoAD->isLoaded()) return;
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;
  videoAD = adsdk::RewardedAd::create(*ads, requestId(admobRewardedVideoID, kTestRewardedVideoId));
  // The handlers are attached before load, so an event raised during the request already finds
  // them.
  videoAD->onUserEarnedReward += handler(&AdsManager::VideoAD_OnAdRewarded);
  videoAD->onClosed += handler(&AdsManager::VideoAD_OnAdClosed);
  videoAD->onImpressionRecorded += handler(&AdsManager::VideoAD_OnAdDidRecordImpression);
  videoAD->load(AdRequest{});
}

// With nothing loaded, this call only starts a load; the player has to ask again once it has
// finished.
void AdsManager::ShowAdmobRewardedVideoAd() {
  if (videoAD && videoAD->isLoaded())
    videoAD->show();
  else
    LoadVideoAD();
}

// Not a pure query: when the slot holds an ad that is not loaded, it also requests a new one. An
// empty slot gives false without a request.
bool AdsManager::CheckIfAdmobRewardedVideoIsReady() {
  if (videoAD && videoAD->isLoaded()) return true;
  if (videoAD) LoadVideoAD();
  return false;
}

void AdsManager::VideoAD_OnAdRewarded(const adsdk::Reward&) { grantReward(); }

void AdsManager::VideoAD_OnAdClosed() {
  isAdAlreadyShowing = false;
  LoadVideoAD();
}

void AdsManager::VideoAD_OnAdDidRecordImpression() { isAdAlreadyShowing = true; }

// What an earned rewarded ad grants, by the code the last reward button stored: coins (1) pay
// 100; a skipped level (2) counts as won for the mode in play (its level opens the next one and
// is the one played next); an unlocked level (3) opens the mode's next level (the list's
// unlock button sits on that level); an unlocked car (5) makes the vehicle on show in the
// showroom that is up the player's, as if bought. The fuel code (4) grants nothing: the game
// has no fuel.
void AdsManager::grantReward() {
  auto& prefs = engine().prefs();
  // Pairs the preference holding a mode's current level with the one holding how far its levels
  // are unlocked. The rows are in levelType order, starting at 1, so reordering them would pay
  // rewards into the wrong mode.
  struct Mode {
    const char* currentLevelKey;
    const char* unlockKey;
  };
  static const Mode kModes[] = {{"busnextbutton", "UnlockLevel1"},
                                {"busparkingnextbutton", "UnlockLevel2"},
                                {"nextbutton", "UnlockLevel3"},
                                {"nextbuttonparking", "UnlockLevel4"}};
  const long long type = prefs.getInt("RewardType");
  if (type == 1) {
    addCoins(prefs, 100);
    return;
  }
  // Looks for the bus showroom, then the taxi one, then CarShowroom, and unlocks in the first
  // found. With none of them present, nothing is granted.
  if (type == 5) {
    if (auto* bus = engine().findFirst<BusDataAssetChanger>())
      bus->unlockShownByAd();
    else if (auto* taxi = engine().findFirst<TaxiDataAssetChanger>())
      taxi->unlockShownByAd();
    else if (auto* variants = engine().findFirst<CarShowroom>())
      variants->unlockShownByAd();
    return;
  }
  const long long levelType = prefs.getInt("levelType");
  // Also guards the array index below: levelType 1 to 4 becomes row 0 to 3, and anything else
  // grants nothing.
  if ((type != 2 && type != 3) || levelType < 1 || levelType > 4) return;
  const Mode& m = kModes[levelType - 1];
  // The unlock value is raised but never lowered. With current level 3 and unlock 3, both become
  // 4; with current level 3 and unlock 7, the current level becomes 4 and unlock stays 7.
  if (type == 2) {
    const long long next = prefs.getInt(m.currentLevelKey) + 1;
    if (prefs.getInt(m.unlockKey) < next) prefs.setInt(m.unlockKey, next);
    prefs.setInt(m.currentLevelKey, next);
  } else {
    // Counts from the unlock value, not from the level being played: 4 becomes 5 even if the
    // player is replaying level 2.
    prefs.setInt(m.unlockKey, prefs.getInt(m.unlockKey) + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Rewarded interstitial

void AdsManager::loadAdmobRewardedInterstitial() {
  // Unlike the interstitial and the video, this format has no object to hold while loading: the ad
  // arrives in adLoadCallback, and the slot keeps its old content until then.
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;
  adsdk::RewardedInterstitialAd::load(*ads, requestId(admobRewardedInterstitialID, kTestRewardedInterstitialId),
                                      AdRequest{}, handler(&AdsManager::adLoadCallback));
}

void AdsManager::adLoadCallback(std::shared_ptr<adsdk::RewardedInterstitialAd> ad,
                                std::optional<adsdk::AdError> error) {
  // A failed load is dropped: the slot keeps the ad it held.
  if (error || !ad) return;
  // The handlers go on here because each successful load delivers the ad through this callback.
  rewardedInterstitialAD = std::move(ad);
  rewardedInterstitialAD->onPaid += handler(&AdsManager::RewardedInterstitialAD_OnPaidEvent);
  rewardedInterstitialAD->onDismissed += handler(&AdsManager::RewardedInterstitialAD_OnAdDidDismissFullScreenContent);
  rewardedInterstitialAD->onFailedToPresent +=
      handler(&AdsManager::RewardedInterstitialAD_OnAdFailedToPresentFullScreenContent);
  rewardedInterstitialAD->onPresented += handler(&AdsManager::RewardedInterstitialAD_OnAdDidPresentFullScreenContent);
}

void AdsManager::ShowAdmobRewardedInterstitial() {
  if (!rewardedInterstitialAD) return;
  rewardedInterstitialAD->show(handler(&AdsManager::userEarnedRewardCallback));
}

// A filled slot counts as loaded, since adLoadCallback stores an ad only after a load without
// error.
bool AdsManager::checkIfAdmobRewardedInterstitialIsLoaded() { return rewardedInterstitialAD != nullptr; }

// The reward buttons reach the rewarded interstitial on nearly every device, so it pays what
// the rewarded video pays: a coins button earns its 100 coins whichever format played.
void AdsManager::userEarnedRewardCallback(const adsdk::Reward&) { grantReward(); }

void AdsManager::RewardedInterstitialAD_OnPaidEvent(const adsdk::AdValue&) {}

// The dismissal starts the next load; the ad just shown stays in the slot until adLoadCallback
// replaces it.
void AdsManager::RewardedInterstitialAD_OnAdDidDismissFullScreenContent() {
  isAdAlreadyShowing = false;
  loadAdmobRewardedInterstitial();
}

// Leaves isAdAlreadyShowing alone, because that flag is raised by the presented event.
void AdsManager::RewardedInterstitialAD_OnAdFailedToPresentFullScreenContent(const adsdk::AdError&) {
  loadAdmobRewardedInterstitial();
}

void AdsManager::RewardedInterstitialAD_OnAdDidPresentFullScreenContent() { isAdAlreadyShowing = true; }

// Picks the format by device figures alone: both must be above 2 for the rewarded interstitial. If
// that ad has not loaded yet, nothing is shown; the video is not tried in its place.
void AdsManager::rewardshow() {
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;
  const adsdk::DeviceInfo& device = ads->deviceInfo();
  if (device.graphicsMemoryMb > 2 && device.systemMemoryMb > 2)
    ShowAdmobRewardedInterstitial();
  else
    ShowAdmobRewardedVideoAd();
}

// ---------------------------------------------------------------------------------------------
// App-open

void AdsManager::LoadAppOpenAd() {
  adsdk::AdSdk* ads = sdk();
  if (!ads) return;
  // The callback holds a handle, not this, because the load may finish after the manager has been
  // destroyed.
  engine::Ref<AdsManager> self(this);
  adsdk::AppOpenAd::load(*ads, requestId(appOpenAdID, kTestAppOpenId), screenOrientationForAppOpenAd,
                         AdRequest{},
                         [self](std::shared_ptr<adsdk::AppOpenAd> ad, std::optional<adsdk::AdError> error) {
                           AdsManager* manager = self.get();
                           if (!manager) return;
                           // A failed load leaves the slot as it was and does not retry; the next
                           // attempt comes from a later show or load call.
                           if (error) {
                             engine::log::errorf("Failed to load the ad. (reason: {})", error->message());
                             return;
                           }
                           manager->thisAppOpenAd = std::move(ad);
                         });
}

void AdsManager::ShowAdmobAppOpenAd() {
  if (adsRemoved()) return;
  if (!thisAppOpenAd) {
    LoadAppOpenAd();
    // The load completes later, so normally there is still nothing to show.
    if (!thisAppOpenAd) return;
  }
  // The flag is raised by the presented handler and lowered on dismissal, so a call made while the
  // ad is up does not show it again.
  if (isShowingAppOpenAd) return;
  thisAppOpenAd->onDismissed += handler(&AdsManager::HandleAdDidDismissFullScreenContentForAppOpenAd);
  thisAppOpenAd->onFailedToPresent += handler(&AdsManager::HandleAdFailedToPresentFullScreenContentForAppOpenAd);
  thisAppOpenAd->onPresented += handler(&AdsManager::HandleAdDidPresentFullScreenContentForAppOpenAd);
  thisAppOpenAd->onImpressionRecorded += handler(&AdsManager::HandleAdDidRecordImpressionForAppOpenAd);
  thisAppOpenAd->onPaid += handler(&AdsManager::HandlePaidEventForAppOpenAd);
  thisAppOpenAd->show();
  // Paired with ShowBannersForAppOpenAd, which both the dismissed and the failed handler call, so
  // the banners return whichever way the ad ends.
  HideBannersForAppOpenAd();
}

void AdsManager::Showadmobinsplash() { ShowAdmobAppOpenAd(); }

// Acts on the change to the foreground. The isAdAlreadyShowing test keeps an app-open ad from
// landing on top of an interstitial or rewarded ad that is still up.
void AdsManager::OnAppStateChanged(adsdk::AppState state) {
  if (state == adsdk::AppState::Foreground && showAppOpenAd && !isAdAlreadyShowing) ShowAdmobAppOpenAd();
}

void AdsManager::HandleAdDidPresentFullScreenContentForAppOpenAd() {
  engine::log::info("Displayed app open ad");
  isShowingAppOpenAd = true;
}

void AdsManager::HandleAdDidRecordImpressionForAppOpenAd() { engine::log::info("Recorded ad impression"); }

void AdsManager::HandlePaidEventForAppOpenAd(const adsdk::AdValue& value) {
  engine::log::infof("Received paid event. (currency: {}, value: {}", value.currencyCode, value.valueMicros);
}

// Empties the slot before asking for the next ad, so a used ad is not shown twice. A show call
// that comes before the new load finishes finds the slot empty and returns.
void AdsManager::HandleAdDidDismissFullScreenContentForAppOpenAd() {
  engine::log::info("Closed app open ad");
  thisAppOpenAd.reset();
  isShowingAppOpenAd = false;
  LoadAppOpenAd();
  ShowBannersForAppOpenAd();
}

void AdsManager::HandleAdFailedToPresentFullScreenContentForAppOpenAd(const adsdk::AdError& error) {
  engine::log::errorf("Failed to present the ad (reason: {})", error.message());
  // isShowingAppOpenAd stays as it is: a failure comes instead of the presentation.
  thisAppOpenAd.reset();
  // The failed ad has been dropped, so a fresh one is requested for the next return to the
  // foreground.
  LoadAppOpenAd();
  ShowBannersForAppOpenAd();
}

// ---------------------------------------------------------------------------------------------
// Registration

void AdsManager::describe(engine::TypeBuilder<AdsManager>& t) {
  // Binds settings by name to members, so a name here has to match the one used in the scene data.
  // The last two are running state rather than configuration.
  t.field("screenOrientationForAppOpenAd", &AdsManager::screenOrientationForAppOpenAd)
      .field("showAppOpenAd", &AdsManager::showAppOpenAd)
      .field("admobBannerIds", &AdsManager::admobBannerIds)
      .field("admobBannerLargeId", &AdsManager::admobBannerLargeId)
      .field("admobInterstitialIds", &AdsManager::admobInterstitialIds)
      .field("admobRewardedInterstitialID", &AdsManager::admobRewardedInterstitialID)
      .field("admobRewardedVideoID", &AdsManager::admobRewardedVideoID)
      .field("appOpenAdID", &AdsManager::appOpenAdID)
      .field("ShowTestAds", &AdsManager::ShowTestAds)
      .field("isAdAlreadyShowing", &AdsManager::isAdAlreadyShowing)
      .field("isShowingAppOpenAd", &AdsManager::isShowingAppOpenAd);

  // Operations that buttons and other scripts can call by name. The reward granting and the ad
  // event handlers are not registered, so they cannot be triggered this way.
  t.op("showAdmobInterstitial", &AdsManager::showAdmobInterstitial)
      .op("showAdmobInterstitialThenOther", &AdsManager::showAdmobInterstitialThenOther)
      .op("showOtherThenAdmobInterstitial", &AdsManager::showOtherThenAdmobInterstitial)
      .op("showOther", &AdsManager::showOther)
      .op("ShowAdmobRewardedVideoAd", &AdsManager::ShowAdmobRewardedVideoAd)
      .op("CheckIfAdmobRewardedVideoIsReady", &AdsManager::CheckIfAdmobRewardedVideoIsReady)
      .op("ShowAdmobRewardedInterstitial", &AdsManager::ShowAdmobRewardedInterstitial)
      .op("checkIfAdmobRewardedInterstitialIsLoaded", &AdsManager::checkIfAdmobRewardedInterstitialIsLoaded)
      .op("rewardshow", &AdsManager::rewardshow)
      .op("LoadAppOpenAd", &AdsManager::LoadAppOpenAd)
      .op("ShowAdmobAppOpenAd", &AdsManager::ShowAdmobAppOpenAd)
      .op("Showadmobinsplash", &AdsManager::Showadmobinsplash);

  // The banner operations: four show families (standard, smart, rectangle, adaptive) with six
  // positions each, then one hide per position and one for all.
  t.op("showAdMobBannerTop", &AdsManager::showAdMobBannerTop)
      .op("showAdMobBannerBottom", &AdsManager::showAdMobBannerBottom)
      .op("showAdMobBannerTopLeft", &AdsManager::showAdMobBannerTopLeft)
      .op("showAdMobBannerTopRight", &AdsManager::showAdMobBannerTopRight)
      .op("showAdMobBannerBottomLeft", &AdsManager::showAdMobBannerBottomLeft)
      .op("showAdMobBannerBottomRight", &AdsManager::showAdMobBannerBottomRight)
      .op("showAdMobSmartBannerTop", &AdsManager::showAdMobSmartBannerTop)
      .op("showAdMobSmartBannerBottom", &AdsManager::showAdMobSmartBannerBottom)
      .op("showAdMobSmartBannerTopLeft", &AdsManager::showAdMobSmartBannerTopLeft)
      .op("showAdMobSmartBannerTopRight", &AdsManager::showAdMobSmartBannerTopRight)
      .op("showAdMobSmartBannerBottomLeft", &AdsManager::showAdMobSmartBannerBottomLeft)
      .op("showAdMobSmartBannerBottomRight", &AdsManager::showAdMobSmartBannerBottomRight)
      .op("showAdMobRectangleBannerTop", &AdsManager::showAdMobRectangleBannerTop)
      .op("showAdMobRectangleBannerBottom", &AdsManager::showAdMobRectangleBannerBottom)
      .op("showAdMobRectangleBannerTopLeft", &AdsManager::showAdMobRectangleBannerTopLeft)
      .op("showAdMobRectangleBannerTopRight", &AdsManager::showAdMobRectangleBannerTopRight)
      .op("showAdMobRectangleBannerBottomLeft", &AdsManager::showAdMobRectangleBannerBottomLeft)
      .op("showAdMobRectangleBannerBottomRight", &AdsManager::showAdMobRectangleBannerBottomRight)
      .op("showAdmobAdpativeBannerTop", &AdsManager::showAdmobAdpativeBannerTop)
      .op("showAdmobAdpativeBannerBottom", &AdsManager::showAdmobAdpativeBannerBottom)
      .op("showAdmobAdpativeBannerTopLeft", &AdsManager::showAdmobAdpativeBannerTopLeft)
      .op("showAdmobAdpativeBannerTopRight", &AdsManager::showAdmobAdpativeBannerTopRight)
      .op("showAdmobAdpativeBannerBottomLeft", &AdsManager::showAdmobAdpativeBannerBottomLeft)
      .op("showAdmobAdpativeBannerBottomRight", &AdsManager::showAdmobAdpativeBannerBottomRight)
      .op("hideAdmobTopBanner", &AdsManager::hideAdmobTopBanner)
      .op("hideAdmobBottomBanner", &AdsManager::hideAdmobBottomBanner)
      .op("hideAdmobTopLeftBanner", &AdsManager::hideAdmobTopLeftBanner)
      .op("hideAdmobTopRightBanner", &AdsManager::hideAdmobTopRightBanner)
      .op("hideAdmobBottomLeftBanner", &AdsManager::hideAdmobBottomLeftBanner)
      .op("hideAdmobBottomRightBanner", &AdsManager::hideAdmobBottomRightBanner)
      .op("hideAllAdmobBanners", &AdsManager::hideAllAdmobBanners);
}

STOPLINE_REGISTER_SCRIPT(AdsManager)

}  // namespace stopline
