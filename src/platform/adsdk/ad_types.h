#pragma once
// Plain values of the ad SDK stand-in: formats, positions, sizes, errors, rewards, settings,
// and the names the scenario files and the runner use for them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace stopline::adsdk {

class AdSdk;

// ---------------------------------------------------------------------------------------------
// Names

enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen, Banner };
inline constexpr int kAdFormatCount = 5;

// "interstitial", "rewarded", "rewarded-interstitial", "app-open", "banner".
std::string_view toString(AdFormat format);
std::optional<AdFormat> parseAdFormat(std::string_view name);

// Screen positions with the codes the game passes when it creates a banner view.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5 };
inline constexpr int kAdPositionCount = 6;

// "top", "bottom", "top-left", "top-right", "bottom-left", "bottom-right".
std::string_view toString(AdPosition position);
std::optional<AdPosition> parseAdPosition(std::string_view name);
// Codes 0..5; anything else is empty.
std::optional<AdPosition> adPositionFromCode(int code);

enum class AdSizeKind { Standard, Smart, MediumRectangle, Adaptive };

// "standard", "smart", "medium-rectangle", "adaptive".
std::string_view toString(AdSizeKind kind);
std::optional<AdSizeKind> parseAdSizeKind(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Screen and device

// The screen as the device reports it. Density is pixels per dp; the screen's size in dp is the
// pixel size divided by it, rounded down (as the platform reports it).
struct ScreenMetrics {
  int widthPx = 1920;
  int heightPx = 1080;
  double density = 2.0;

  int widthDp() const;
  int heightDp() const;
  bool landscape() const { return widthPx >= heightPx; }
};

// What the device's memory queries report, in megabytes.
struct DeviceInfo {
  int graphicsMemoryMb = 1024;
  int systemMemoryMb = 4096;
};

struct SizeDp {
  int width = 0;
  int height = 0;
  bool operator==(const SizeDp&) const = default;
};

// A banner size.
//  - standard: 320x50 dp; medium rectangle: 300x250 dp.
//  - smart: the full screen width, and a height that follows the screen's height in dp:
//    32 dp up to 400 dp, 50 dp up to 720 dp, 90 dp above. Resolved against the screen each time
//    the banner is laid out, so a smart banner follows a change of screen size.
//  - anchored adaptive: fixed when the size is made. Width as asked (full screen width by
//    default); height width * 50 / 320 rounded, but at most 90 dp and at most 15% of the screen
//    height, and never under 50 dp (the lower bound wins on very short screens).
class AdSize {
 public:
  static constexpr int kFullWidth = -1;

  static AdSize standard();
  static AdSize mediumRectangle();
  static AdSize smart();
  // Anchored adaptive for the orientation the screen has now.
  static AdSize anchoredAdaptive(const ScreenMetrics& screen, int widthDp = kFullWidth);
  static AdSize currentOrientationAnchoredAdaptive(const AdSdk& sdk, int widthDp = kFullWidth);

  AdSizeKind kind() const { return kind_; }
  std::string_view name() const { return toString(kind_); }
  // The size in dp on that screen.
  SizeDp resolve(const ScreenMetrics& screen) const;

 private:
  AdSize(AdSizeKind kind, int widthDp, int heightDp) : kind_(kind), widthDp_(widthDp), heightDp_(heightDp) {}

  AdSizeKind kind_;
  int widthDp_;   // kFullWidth for smart
  int heightDp_;  // 0 for smart: follows the screen
};

// ---------------------------------------------------------------------------------------------
// Requests, results, errors

// An ad request. The game sends a default one with nothing added; targeting is not simulated.
struct AdRequest {};

enum class AdErrorCode {
  Internal,
  InvalidRequest,      // e.g. an empty ad-unit id
  NoFill,              // the network had no ad to serve
  AlreadyUsed,         // a full-screen ad object that was shown is spent
  NotReady,            // show before the ad loaded
  AppNotInForeground,  // show while the app is in the background
  AnotherAdShowing,    // show while another full-screen ad is on screen
  PresentationFailed,  // the ad could not be put on screen
};

class AdError {
 public:
  AdError(AdErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  AdErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }
  std::string_view domain() const { return "com.stopline.ads"; }

 private:
  AdErrorCode code_;
  std::string message_;
};

// The reward a rewarded format grants when the player watches it through.
struct Reward {
  std::string type = "Reward";
  double amount = 10;
};

// The estimated earnings of an impression, reported by the paid event.
struct AdValue {
  std::string currencyCode = "USD";
  int64_t valueMicros = 1000;
};

// Initialisation result: one adapter per mediated network; the stand-in has one.
struct AdapterStatus {
  enum class State { NotReady, Ready };
  State state = State::Ready;
  std::string description;
  int latencyMs = 0;
};

struct InitStatus {
  std::map<std::string, AdapterStatus> adapters;
};

enum class AppState { Background = 0, Foreground = 1 };

// ---------------------------------------------------------------------------------------------
// The simulated network

enum class NetworkClock {
  Real,    // requests complete loadSeconds of real time after they were made
  Driven,  // requests complete when AdSdk::advance() has moved the network's clock past them
};

struct NetworkSettings {
  bool fill = true;          // false: every ad load fails with "No fill."
  double loadSeconds = 0.5;  // how long a load takes; negative counts as 0
  NetworkClock clock = NetworkClock::Real;
};

}  // namespace stopline::adsdk
