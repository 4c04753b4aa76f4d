/*
 * Converts ad enums to and from their text names and works out banner sizes in density-independent
 * pixels. Both directions of a conversion read the same table, so they agree. A size is fixed when
 * the AdSize is made, except for Smart, which is worked out from the screen in resolve().
 */
#include "platform/adsdk/ad_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/adsdk/ad_sdk.h"

namespace stopline::adsdk {
namespace {

template <typename Enum, size_t N>
using NameTable = std::array<std::pair<Enum, std::string_view>, N>;

// A count raised without a new entry still compiles: the spare slot is value-initialised, and its
// empty name would match an empty input.
constexpr NameTable<AdFormat, kAdFormatCount> kFormatNames{{
    {AdFormat::Interstitial, "interstitial"},
    {AdFormat::Rewarded, "rewarded"},
    {AdFormat::RewardedInterstitial, "rewarded-interstitial"},
    {AdFormat::AppOpen, "app-open"},
    {AdFormat::Banner, "banner"},
}};

constexpr NameTable<AdPosition, kAdPositionCount> kPositionNames{{
    {AdPosition::Top, "top"},
    {AdPosition::Bottom, "bottom"},
    {AdPosition::TopLeft, "top-left"},
    {AdPosition::TopRight, "top-right"},
    {AdPosition::BottomLeft, "bottom-left"},
    {AdPosition::BottomRight, "bottom-right"},
}};

constexpr NameTable<AdSizeKind, 4> kSizeNames{{
    {AdSizeKind::Standard, "standard"},
    {AdSizeKind::Smart, "smart"},
    {AdSizeKind::MediumRectangle, "medium-rectangle"},
    {AdSizeKind::Adaptive, "adaptive"},
}};

template <typename Enum, size_t N>
std::string_view nameOf(const NameTable<Enum, N>& table, Enum value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return "?";
}

// The match is exact and case-sensitive; the "?" that nameOf gives for an unknown value does not
// parse back.
template <typename Enum, size_t N>
std::optional<Enum> parse(const NameTable<Enum, N>& table, std::string_view name) {
  for (const auto& [v, n] : table)
    if (n == name) return v;
  return std::nullopt;
}

}  // namespace

std::string_view toString(AdFormat format) { return nameOf(kFormatNames, format); }
std::optional<AdFormat> parseAdFormat(std::string_view name) { return parse(kFormatNames, name); }

std::string_view toString(AdPosition position) { return nameOf(kPositionNames, position); }
std::optional<AdPosition> parseAdPosition(std::string_view name) { return parse(kPositionNames, name); }

std::optional<AdPosition> adPositionFromCode(int code) {
  if (code < 0 || code >= kAdPositionCount) return std::nullopt;
  return static_cast<AdPosition>(code);
}

std::string_view toString(AdSizeKind kind) { return nameOf(kSizeNames, kind); }
std::optional<AdSizeKind> parseAdSizeKind(std::string_view name) { return parse(kSizeNames, name); }

// Rounds down, so 1080 px at density 2.625 is 411 dp; a density of zero or less returns the pixels
// unchanged.
int ScreenMetrics::widthDp() const {
  return density > 0 ? static_cast<int>(std::floor(widthPx / density)) : widthPx;
}
int ScreenMetrics::heightDp() const {
  return density > 0 ? static_cast<int>(std::floor(heightPx / density)) : heightPx;
}

AdSize AdSize::standard() { return AdSize(AdSizeKind::Standard, 320, 50); }
AdSize AdSize::mediumRectangle() { return AdSize(AdSizeKind::MediumRectangle, 300, 250); }
AdSize AdSize::smart() { return AdSize(AdSizeKind::Smart, kFullWidth, 0); }

AdSize AdSize::anchoredAdaptive(const ScreenMetrics& screen, int widthDp) {
  const int width = widthDp == kFullWidth ? screen.widthDp() : std::max(widthDp, 0);
  const int byWidth = static_cast<int>(std::lround(width * 50.0 / 320.0));
  // At 360 x 640 dp the width gives 56, below both caps. At 800 x 1200, 125 is cut to 90. At 300
  // high the 15 per cent cap falls under 50, and the minimum of 50 wins.
  const int capped = std::min({byWidth, 90, static_cast<int>(std::floor(screen.heightDp() * 0.15))});
  return AdSize(AdSizeKind::Adaptive, width, std::max(capped, 50));
}

AdSize AdSize::currentOrientationAnchoredAdaptive(const AdSdk& sdk, int widthDp) {
  return anchoredAdaptive(sdk.screen(), widthDp);
}

// Only Smart follows the screen passed in: a height of 400 dp gives 32, 401 gives 50, 721 gives
// 90. An adaptive size keeps the values it was made with, so a rotated screen needs a new one.
SizeDp AdSize::resolve(const ScreenMetrics& screen) const {
  if (kind_ != AdSizeKind::Smart) return {widthDp_, heightDp_};
  const int h = screen.heightDp();
  return {screen.widthDp(), h <= 400 ? 32 : h <= 720 ? 50 : 90};
}

}  // namespace stopline::adsdk
