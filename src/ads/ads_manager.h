#pragma once
// The ad manager: the one place that talks to the ad SDK. It starts the SDK, keeps one loaded
// ad of each full-screen format ready (interstitial, rewarded video, rewarded interstitial,
// app-open), shows them when the game asks, reloads them after use, shows the app-open ad when
// the app comes back to the foreground, and owns the six banner slots.
//
// One manager lives for the whole run: the first one marks its object to survive scene changes
// and becomes `instance`; a later copy removes its own object. Everything else in the game
// calls `AdsManager::instance->...`.
//
// The stored flag "RemoveAds" = 1 switches the interstitial, app-open and banner shows off;
// loads, hides and the rewarded formats are not affected.
//
// Every SDK callback reaches the manager on the main thread through the engine's queue. The
// handlers attached to ads and to the SDK hold a handle of the manager, never the manager
// itself nor the ad they are attached to, so they do nothing once the manager is gone.
//
// The manager reaches the ad SDK as the engine's `adsdk::AdSdk` service. When there is none at
// creation it logs one error and every operation does nothing (the readiness queries say no).
#include <memory>
#include <optional>
#include <string>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class AdsManager : public engine::Script {
 public:
  // The ad network's published test ad-unit ids, one per format.
  static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kTestRewardedVideoId = "ca-app-pub-3940256099942544/5224354917";
  static constexpr const char* kTestRewardedInterstitialId = "ca-app-pub-3940256099942544/5354046379";
  static constexpr const char* kTestAppOpenId = "ca-app-pub-3940256099942544/3419835294";

  // The live manager; reads empty once it is destroyed.
  static engine::Ref<AdsManager> instance;
  // The live manager for a script's step: throws the missing-reference error (the step stops
  // there, with one error line) when there is none.
  static AdsManager& live();

  ~AdsManager() override;

  // ---- banner slots, one per screen position; the slot owns the view it holds ----
  std::shared_ptr<adsdk::BannerView> bannerViewTop;
  std::shared_ptr<adsdk::BannerView> bannerViewBottom;
  std::shared_ptr<adsdk::BannerView> bannerViewTopLeft;
  std::shared_ptr<adsdk::BannerView> bannerViewTopRight;
  std::shared_ptr<adsdk::BannerView> bannerViewBottomLeft;
  std::shared_ptr<adsdk::BannerView> bannerViewBottomRight;

  // ---- full-screen slots ----
  std::shared_ptr<adsdk::InterstitialAd> interstitialAd0;
  std::shared_ptr<adsdk::RewardedInterstitialAd> rewardedInterstitialAD;  // set by a successful load only
  std::shared_ptr<adsdk::RewardedAd> videoAD;
  std::shared_ptr<adsdk::AppOpenAd> thisAppOpenAd;  // empty while none is loaded

  // ---- settings (scene data) ----
  int screenOrientationForAppOpenAd = 3;  // landscape left
  bool showAppOpenAd = false;
  std::string admobBannerIds;      // standard, smart and adaptive banners
  std::string admobBannerLargeId;  // medium rectangles
  std::string admobInterstitialIds;
  std::string admobRewardedInterstitialID;
  std::string admobRewardedVideoID;
  std::string appOpenAdID;
  bool ShowTestAds = false;  // every request uses the test id of its format

  // ---- runtime flags ----
  // An interstitial, rewarded video or rewarded interstitial is on screen: no foreground app-open.
  bool isAdAlreadyShowing = false;
  // An app-open ad is on screen: no second one.
  bool isShowingAppOpenAd = false;

  void onCreate() override;

  // ---- interstitial ----
  void showAdmobInterstitial();
  void showAdmobInterstitialThenOther();
  void showOtherThenAdmobInterstitial();
  void showOther();

  // ---- rewarded formats ----
  void ShowAdmobRewardedVideoAd();
  bool CheckIfAdmobRewardedVideoIsReady();
  void ShowAdmobRewardedInterstitial();
  bool checkIfAdmobRewardedInterstitialIsLoaded();
  // The rewarded format the device's memory allows: the rewarded interstitial when both the
  // graphics and the system memory report more than 2 MB, the rewarded video otherwise.
  void rewardshow();

  // ---- app-open ----
  void LoadAppOpenAd();
  void ShowAdmobAppOpenAd();
  void Showadmobinsplash();

  // ---- banners: one show per size and position ----
  void showAdMobBannerTop();
  void showAdMobBannerBottom();
  void showAdMobBannerTopLeft();
  void showAdMobBannerTopRight();
  void showAdMobBannerBottomLeft();
  void showAdMobBannerBottomRight();
  void showAdMobSmartBannerTop();
  void showAdMobSmartBannerBottom();
  void showAdMobSmartBannerTopLeft();
  void showAdMobSmartBannerTopRight();
  void showAdMobSmartBannerBottomLeft();
  void showAdMobSmartBannerBottomRight();
  void showAdMobRectangleBannerTop();
  void showAdMobRectangleBannerBottom();
  void showAdMobRectangleBannerTopLeft();
  void showAdMobRectangleBannerTopRight();
  void showAdMobRectangleBannerBottomLeft();
  void showAdMobRectangleBannerBottomRight();
  void showAdmobAdpativeBannerTop();
  void showAdmobAdpativeBannerBottom();
  void showAdmobAdpativeBannerTopLeft();
  void showAdmobAdpativeBannerTopRight();
  void showAdmobAdpativeBannerBottomLeft();
  void showAdmobAdpativeBannerBottomRight();

  void hideAdmobTopBanner();
  void hideAdmobBottomBanner();
  void hideAdmobTopLeftBanner();
  void hideAdmobTopRightBanner();
  void hideAdmobBottomLeftBanner();
  void hideAdmobBottomRightBanner();
  void hideAllAdmobBanners();

  // ---- inside the manager (the SDK's callbacks and the steps the operations share) ----
  void checkForAdIds();
  void onInitializationComp(const adsdk::InitStatus& status);
  void OnAppStateChanged(adsdk::AppState state);
  void loadAdMobInterstital0();
  void LoadVideoAD();
  void loadAdmobRewardedInterstitial();
  void adLoadCallback(std::shared_ptr<adsdk::RewardedInterstitialAd> ad, std::optional<adsdk::AdError> error);
  void userEarnedRewardCallback(const adsdk::Reward& reward);
  void HideBannersForAppOpenAd();
  void ShowBannersForAppOpenAd();
  // A banner of that size at that position, from the standard banner id.
  void showAdmobBanner(adsdk::AdSizeKind size, adsdk::AdPosition position);
  // A banner of that size at that position, from the medium-rectangle id.
  void showAdmobBannerRectangle(adsdk::AdSizeKind size, adsdk::AdPosition position);

  void InterstitialAD_OnAdClosed0();
  void InterstitialAd0_OnAdDidRecordImpression();

  void VideoAD_OnAdRewarded(const adsdk::Reward& reward);
  void VideoAD_OnAdClosed();
  void VideoAD_OnAdDidRecordImpression();

  void RewardedInterstitialAD_OnPaidEvent(const adsdk::AdValue& value);
  void RewardedInterstitialAD_OnAdDidDismissFullScreenContent();
  void RewardedInterstitialAD_OnAdFailedToPresentFullScreenContent(const adsdk::AdError& error);
  void RewardedInterstitialAD_OnAdDidPresentFullScreenContent();

  void HandleAdDidDismissFullScreenContentForAppOpenAd();
  void HandleAdFailedToPresentFullScreenContentForAppOpenAd(const adsdk::AdError& error);
  void HandleAdDidPresentFullScreenContentForAppOpenAd();
  void HandleAdDidRecordImpressionForAppOpenAd();
  void HandlePaidEventForAppOpenAd(const adsdk::AdValue& value);

  static void describe(engine::TypeBuilder<AdsManager>& t);

 private:
  // The ad SDK, or null (with one error line per manager) when there is none.
  adsdk::AdSdk* sdk();
  // "RemoveAds" = 1: the non-rewarded shows do nothing.
  bool adsRemoved() const;
  // The id a full-screen request of that format uses.
  std::string requestId(const std::string& setting, const char* testId) const;
  // The reward of both rewarded formats, by the stored reward code.
  void grantReward();
  // Steps 2 to 5 of every banner show.
  void placeBanner(adsdk::AdSizeKind size, adsdk::AdPosition position, const std::string& idSetting);
  std::shared_ptr<adsdk::BannerView>& bannerSlot(adsdk::AdPosition position);
  static void hideBanner(std::shared_ptr<adsdk::BannerView>& slot);

  // A callable for an SDK event or callback that runs `method` on this manager while the
  // manager exists, and does nothing after.
  template <typename... Args>
  auto handler(void (AdsManager::*method)(Args...)) {
    engine::Ref<AdsManager> self(this);
    return [self, method](Args... args) {
      if (AdsManager* manager = self.get()) (manager->*method)(std::forward<Args>(args)...);
    };
  }

  bool noSdk_ = false;  // there was no ad SDK when the manager was created
  bool reportedNoSdk_ = false;
};

}  // namespace stopline
