#pragma once
// The ads on screen, drawn over the game: the ad SDK stand-in's banner views at their
// positions and sizes, and its full-screen test ad over everything.
//
// Banners: the SDK lays them out in screen pixels from its screen metrics; the window gives it
// the window's size and a density of 2 pixels per dp at the 1920 × 1080 reference (scaled with
// the canvas), so a 320 × 50 banner covers the same part of the screen as on a phone. A banner
// shows once its ad has loaded: a light card with a "Test Ad" badge, its size and ad-unit id.
// Presses on a banner are swallowed (a test ad leads nowhere).
//
// Full-screen ads: a dark page labelled "Test Ad" with the format and the ad-unit id. A
// non-rewarded ad can be closed at once (the × at the top right). A rewarded or rewarded
// interstitial ad counts down first; at zero the player earns the reward and the × appears.
// While a full-screen ad is on screen, every press goes to it and none to the game.
#include <optional>
#include <string>

#include "app/window/ui_painter.h"
#include "platform/adsdk/ad_sdk.h"

struct ImDrawList;

namespace stopline::window {

// Colours of the test ads (the screenshot tests look for them).
inline constexpr engine::Colour kBannerFill{0.97f, 0.97f, 0.96f, 1};
inline constexpr engine::Colour kBannerBorder{0.10f, 0.45f, 0.91f, 1};
inline constexpr engine::Colour kFullScreenFill{0.09f, 0.10f, 0.13f, 1};
inline constexpr engine::Colour kTestAdStripe{1.0f, 0.80f, 0.0f, 1};

// The SDK's screen metrics for a window of that size.
adsdk::ScreenMetrics screenMetricsFor(int width, int height);

// The full-screen ad's state as the player sees it: how long it has been up, the countdown.
class AdPresenter {
 public:
  struct Settings {
    double rewardCountdown = 5;            // seconds before a rewarded format pays and can close
    std::optional<double> autoCloseAfter;  // close every full-screen ad after that long on screen
  };
  struct View {
    adsdk::AdFormat format = adsdk::AdFormat::Interstitial;
    std::string adUnitId;
    bool rewardable = false;
    bool rewardEarned = false;
    double secondsLeft = 0;  // of the countdown
    bool closable = false;
  };

  AdPresenter() = default;
  explicit AdPresenter(Settings settings) : settings_(settings) {}

  // Each engine frame, before it runs: moves the countdown on by the frame's real time, pays the
  // reward at its end, and closes the ad when auto-close says so.
  void update(adsdk::AdSdk& sdk, double realSeconds);
  std::optional<View> view(const adsdk::AdSdk& sdk) const;
  // The player presses ×: closes the ad when it may be closed.
  bool close(adsdk::AdSdk& sdk);

 private:
  Settings settings_;
  std::optional<adsdk::ShowingAd> current_;
  double shownFor_ = 0;
};

// Draws the banners and the full-screen ad; hit tests presses on them.
class AdOverlay {
 public:
  AdOverlay(const Fonts& fonts) : fonts_(fonts) {}
  void draw(ImDrawList& list, const adsdk::AdSdk& sdk, const AdPresenter& presenter, int width, int height) const;
  // A press at a point (top-left origin, pixels): true when the ads take it (a full-screen ad
  // is up, or the point is on a banner); presses on × close the ad.
  bool press(float x, float y, adsdk::AdSdk& sdk, AdPresenter& presenter, int width, int height) const;
  // The close button of the full-screen ad (top-left origin).
  static TopLeftRect closeButton(int width, int height);

 private:
  const Fonts& fonts_;
};

}  // namespace stopline::window
