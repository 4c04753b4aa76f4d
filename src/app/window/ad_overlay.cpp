/*
 * Draws the SDK's banners and full-screen test ad through an ImGui draw list, keeps the clock of
 * the full-screen ad and decides which presses the ads take. AdPresenter::update moves the clock
 * on, pays the reward and may close the ad; view turns the SDK's state and that clock into a
 * snapshot that drawing, hit testing and closing work from. Drawing and pressing also share
 * closeButton and canvasOrigin, so a change to either moves the picture and its hit area together.
 */
#include "app/window/ad_overlay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "imgui.h"

namespace stopline::window {
namespace {

std::string formatTitle(adsdk::AdFormat format) {
  switch (format) {
    case adsdk::AdFormat::Interstitial: return "Interstitial";
    case adsdk::AdFormat::Rewarded: return "Rewarded video";
    case adsdk::AdFormat::RewardedInterstitial: return "Rewarded interstitial";
    case adsdk::AdFormat::AppOpen: return "App open";
    case adsdk::AdFormat::Banner: return "Banner";
  }
  return "Ad";
}

// An ad is known by its format and unit id alone. A second ad of the same unit starts a fresh
// countdown only if the state was cleared in between, by a close or by an update that found no ad.
bool sameAd(const adsdk::ShowingAd& a, const adsdk::ShowingAd& b) {
  return a.format == b.format && a.adUnitId == b.adUnitId;
}

// The size, at most `pixels`, at which every line of `text` fits `width` (an ad-unit id has no
// space to wrap at).
float fittingPixels(const Fonts& fonts, const std::string& text, float pixels, float width) {
  const ImFont* font = fonts.forSize(pixels);
  float widest = 0;
  // The <= gives empty text, or the empty line after a final newline, one pass of width 0; end + 1
  // then passes the size and ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    widest = std::max(widest, font->CalcTextSizeA(pixels, FLT_MAX, 0, line.c_str()).x);
    start = end + 1;
  }
  // Text width grows in step with the size, so one division is enough: 26 pixels with a widest
  // line of 400 in a width of 300 gives 19.5. Testing widest > 0 avoids a division by zero when
  // the text is empty and the width negative.
  return widest > width && widest > 0 ? pixels * width / widest : pixels;
}

}  // namespace

adsdk::ScreenMetrics screenMetricsFor(int width, int height) {
  adsdk::ScreenMetrics m;
  m.widthPx = width;
  m.heightPx = height;
  // The floor of 0.05 keeps the density at 0.1 or more however small the window is. A scale of 0.5
  // gives a density of 1.
  m.density = 2.0 * std::max(0.05f, engine::UiLayout::forScreen(width, height).scale);
  return m;
}

// ---- AdPresenter -----------------------------------------------------------------------------

void AdPresenter::update(adsdk::AdSdk& sdk, double realSeconds) {
  const auto showing = sdk.showing();
  if (!showing) {
    current_.reset();
    shownFor_ = 0;
    return;
  }
  // The update that first sees an ad starts it at zero without adding that frame's time. A
  // negative frame time counts as none, so the countdown never runs backwards.
  if (!current_ || !sameAd(*current_, *showing)) shownFor_ = 0;
  else shownFor_ += std::max(0.0, realSeconds);
  current_ = showing;
  // `showing` is a copy taken before the payment, so current_ is read again afterwards, and the
  // auto-close test below goes by the clock instead of showing->rewardEarned.
  if (showing->rewardable && !showing->rewardEarned && shownFor_ >= settings_.rewardCountdown) {
    sdk.earnReward();
    current_ = sdk.showing();
  }
  // Both limits must have passed: with auto-close after 2 s and a countdown of 5 s, an
  // interstitial closes at 2 and a rewarded ad at 5, after the payment above. If closeAd returns
  // false the clock is kept and the next update tries again.
  if (settings_.autoCloseAfter && shownFor_ >= *settings_.autoCloseAfter) {
    const bool mayClose = !showing->rewardable || shownFor_ >= settings_.rewardCountdown;
    if (mayClose && sdk.closeAd()) {
      current_.reset();
      shownFor_ = 0;
    }
  }
}

std::optional<AdPresenter::View> AdPresenter::view(const adsdk::AdSdk& sdk) const {
  const auto showing = sdk.showing();
  if (!showing) return std::nullopt;
  View v;
  v.format = showing->format;
  v.adUnitId = showing->adUnitId;
  v.rewardable = showing->rewardable;
  v.rewardEarned = showing->rewardEarned;
  // The clock belongs to the ad of the last update. When the SDK already shows a different one,
  // that ad still has its whole countdown to run.
  const double shown = current_ && sameAd(*current_, *showing) ? shownFor_ : 0;
  v.secondsLeft = v.rewardable ? std::max(0.0, settings_.rewardCountdown - shown) : 0;
  v.closable = !v.rewardable || v.rewardEarned || v.secondsLeft <= 0;
  return v;
}

bool AdPresenter::close(adsdk::AdSdk& sdk) {
  const auto v = view(sdk);
  if (!v || !v->closable) return false;
  // The countdown can be over with the reward not yet earned, for instance when it is 0 seconds
  // long and × is pressed before the first update. The reward is then paid before the ad goes.
  if (v->rewardable && !v->rewardEarned) sdk.earnReward();
  const bool closed = sdk.closeAd();
  current_.reset();
  shownFor_ = 0;
  return closed;
}

// ---- AdOverlay -------------------------------------------------------------------------------

TopLeftRect AdOverlay::closeButton(int width, int height) {
  const float scale = engine::UiLayout::forScreen(width, height).scale;
  // The lower limits keep the button usable in a small window: a scale of 0.25 would give 21
  // pixels and gives 28. At scale 1 and a width of 1920 the button runs from x = 1812 to 1896.
  const float size = std::max(28.0f, 84 * scale);
  const float margin = std::max(8.0f, 24 * scale);
  return {static_cast<float>(width) - margin - size, margin, size, size};
}

// The top-left corner of the game's canvas in the window: banners are placed within it.
static ImVec2 canvasOrigin(int width, int height) {
  const engine::UiLayout layout = engine::UiLayout::forScreen(width, height);
  // The canvas is centred vertically: a window 200 pixels taller than the scaled canvas puts the
  // origin at y = 100.
  return ImVec2(layout.offsetX, (static_cast<float>(height) - engine::kCanvasHeight * layout.scale) / 2);
}

void AdOverlay::draw(ImDrawList& list, const adsdk::AdSdk& sdk, const AdPresenter& presenter, int width, int height) const {
  const float scale = std::max(0.05f, engine::UiLayout::forScreen(width, height).scale);
  const ImVec2 origin = canvasOrigin(width, height);
  for (const auto& b : sdk.banners()) {
    // press makes the same test, so a banner that is not drawn takes no presses either.
    if (!b.visible || !b.loaded) continue;
    const float x = origin.x + static_cast<float>(b.rect.x), y = origin.y + static_cast<float>(b.rect.y);
    const float w = static_cast<float>(b.rect.width), h = static_cast<float>(b.rect.height);
    const float border = std::max(1.0f, 3 * scale);
    list.AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), packColour(kBannerFill));
    // ImGui centres a stroke on its path; moving the path in by half the border keeps the whole
    // line inside the banner.
    list.AddRect(ImVec2(x + border / 2, y + border / 2), ImVec2(x + w - border / 2, y + h - border / 2),
                 packColour(kBannerBorder), 0, 0, border);
    // The "Test Ad" badge at the top-left corner, then what this banner is.
    const float badgeH = std::min(h * 0.45f, 34 * scale);
    const float badgeW = badgeH * 3.2f;
    list.AddRectFilled(ImVec2(x + border, y + border), ImVec2(x + border + badgeW, y + border + badgeH), packColour(kTestAdStripe));
    drawText(list, fonts_, "Test Ad", badgeH * 0.7f, packColour({0.1f, 0.1f, 0.1f, 1}), x + border, y + border, badgeW,
             badgeH, HAlign::Centre, VAlign::Middle);
    // What it is: beside the badge on a strip of a banner, under it on a taller one; never wider
    // than the banner.
    const std::string line = fmt::format("Test banner {}x{}\n{}", b.sizeDp.width, b.sizeDp.height, b.adUnitId);
    // At scale 1 a banner 100 pixels high has a badge 34 high and counts as a strip, since 100 is
    // not above 102. Its text then starts after the badge, and tw leaves out the badge and three
    // borders.
    const bool tall = h > 3 * badgeH;
    const float tx = tall ? x + 2 * border : x + badgeW + 2 * border;
    const float ty = tall ? y + border + badgeH : y + border;
    const float tw = tall ? w - 4 * border : w - badgeW - 3 * border;
    const float th = tall ? h - badgeH - 2 * border : h - 2 * border;
    drawText(list, fonts_, line, fittingPixels(fonts_, line, std::min(h * 0.28f, 26 * scale), tw),
             packColour({0.2f, 0.2f, 0.25f, 1}), tx, ty, tw, th, HAlign::Centre, VAlign::Middle);
  }

  const auto view = presenter.view(sdk);
  if (!view) return;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  list.AddRectFilled(ImVec2(0, 0), ImVec2(W, H), packColour(kFullScreenFill));
  // A yellow "Test Ad" stripe across the top.
  const float stripe = std::max(24.0f, 90 * scale);
  list.AddRectFilled(ImVec2(0, 0), ImVec2(W, stripe), packColour(kTestAdStripe));
  drawText(list, fonts_, "Test Ad", stripe * 0.6f, packColour({0.1f, 0.1f, 0.1f, 1}), 0, 0, W, stripe, HAlign::Centre, VAlign::Middle);
  // The card in the middle.
  const float cw = W * 0.6f, ch = H * 0.5f;
  // Half a stripe of extra offset centres the card in the space below the stripe: with H = 1080
  // and a stripe of 90, cy is 315, leaving 225 pixels above and below.
  const float cx = (W - cw) / 2, cy = (H - ch) / 2 + stripe / 2;
  list.AddRectFilled(ImVec2(cx, cy), ImVec2(cx + cw, cy + ch), packColour({0.18f, 0.2f, 0.26f, 1}), 16 * scale);
  list.AddRect(ImVec2(cx, cy), ImVec2(cx + cw, cy + ch), packColour(kTestAdStripe), 16 * scale, 0, std::max(1.0f, 4 * scale));
  const unsigned white = packColour({1, 1, 1, 1}), grey = packColour({0.75f, 0.78f, 0.85f, 1});
  drawText(list, fonts_, formatTitle(view->format) + " test ad", 64 * scale, white, cx, cy + ch * 0.08f, cw, ch * 0.22f,
           HAlign::Centre, VAlign::Middle);
  drawText(list, fonts_, "Ad unit: " + view->adUnitId, 34 * scale, grey, cx, cy + ch * 0.34f, cw, ch * 0.16f, HAlign::Centre,
           VAlign::Middle);
  std::string status;
  // Rounding up means 4.2 s left reads as 5, and 0 cannot appear while time remains. The number in
  // the corner is rounded the same way, so the two agree.
  if (view->rewardable)
    status = view->rewardEarned ? "Reward granted - you may close the ad"
                                : fmt::format("Reward in {} s", static_cast<int>(std::ceil(view->secondsLeft)));
  else
    status = "This is a test ad. Close it to go back to the game.";
  drawText(list, fonts_, status, 40 * scale, view->rewardable && !view->rewardEarned ? packColour(kTestAdStripe) : white, cx,
           cy + ch * 0.58f, cw, ch * 0.2f, HAlign::Centre, VAlign::Middle);

  // Top right: × once it may close, the countdown before.
  const TopLeftRect c = closeButton(width, height);
  const ImVec2 centre(c.x + c.width / 2, c.y + c.height / 2);
  const float radius = c.width / 2;
  list.AddCircleFilled(centre, radius, packColour({0.05f, 0.05f, 0.05f, 0.85f}), 32);
  list.AddCircle(centre, radius, white, 32, std::max(1.0f, 3 * scale));
  if (view->closable) {
    const float d = radius * 0.45f, t = std::max(2.0f, 6 * scale);
    list.AddLine(ImVec2(centre.x - d, centre.y - d), ImVec2(centre.x + d, centre.y + d), white, t);
    list.AddLine(ImVec2(centre.x - d, centre.y + d), ImVec2(centre.x + d, centre.y - d), white, t);
  } else {
    drawText(list, fonts_, std::to_string(static_cast<int>(std::ceil(view->secondsLeft))), radius, white, c.x, c.y, c.width,
             c.height, HAlign::Centre, VAlign::Middle);
  }
}

bool AdOverlay::press(float x, float y, adsdk::AdSdk& sdk, AdPresenter& presenter, int width, int height) const {
  if (presenter.view(sdk)) {
    const TopLeftRect c = closeButton(width, height);
    // The hit area is the whole square around the drawn circle. A press before the ad may close
    // reaches close too, which refuses it; either way the press is taken.
    if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) presenter.close(sdk);
    return true;
  }
  // Banner rectangles are relative to the canvas, so the point is moved into the canvas's
  // coordinates. The close button above is in window coordinates and has to be tested before this
  // shift.
  const ImVec2 origin = canvasOrigin(width, height);
  x -= origin.x;
  y -= origin.y;
  for (const auto& b : sdk.banners())
    if (b.visible && b.loaded && x >= b.rect.x && x < b.rect.x + b.rect.width && y >= b.rect.y && y < b.rect.y + b.rect.height)
      return true;
  return false;
}

}  // namespace stopline::window
