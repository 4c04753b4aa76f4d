// The real game binary draws frames to PNG files (--screenshot) under a display (xvfb-run with
// Mesa's software renderer in ./test). Each test also runs the same frames in this process,
// without a window, to know what the engine and the ad SDK say is on screen at that moment,
// and checks the picture against it: the full-screen test ad, the banners in the two top
// corners, the colours of the panels, the sky and ground behind them, and a clean exit.
//
// What depends on the game's scenes (marked "Scene:" below): the splash asks for the app-open
// ad at 6 s and for the top-left and top-right banners at 7 s, and the main menu is loaded at
// 7.5 s. Without a display, or without the binary (STOPLINE_TEST_BINARY) or its window options
// on the command line, the tests skip.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/window/ad_overlay.h"
#include "app/window/game_driver.h"
#include "app/window/png_file.h"
#include "app/window/scene_renderer.h"
#include "app/window/ui_painter.h"
#include "app/window/ui_scene.h"
#include "platform/engine/engine.h"

namespace stopline::window {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb expectedRgb(const engine::Colour& c) {
  const unsigned packed = packColour(c);
  return {static_cast<int>(packed & 0xff), static_cast<int>((packed >> 8) & 0xff), static_cast<int>((packed >> 16) & 0xff)};
}

Rgb pixel(const PngImage& png, int x, int y) {
  const unsigned char* p = png.at(x, y);
  return {p[0], p[1], p[2]};
}

bool near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string str(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its standard output and error.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    const char* binary = std::getenv("STOPLINE_TEST_BINARY");
    if (!binary || !fs::exists(binary)) GTEST_SKIP() << "STOPLINE_TEST_BINARY does not name the game binary";
    binary_ = binary;
    // The command line must know the window's options (they come with the window front-end).
    const std::string help = capture(shellQuoted(binary_) + " --help");
    if (help.find("--screenshot") == std::string::npos)
      GTEST_SKIP() << "this binary's command line has no --screenshot option yet";
    dir_ = fs::temp_directory_path() / ("stopline-shot-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    session_.reset();
    engine::engine().reset();
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  // Runs the game binary to `at` seconds and reads its screenshot.
  PngImage shoot(double at, const std::vector<std::string>& extra = {}) {
    const fs::path png = dir_ / ("frame-" + std::to_string(at) + ".png");
    std::ostringstream cmd;
    // In a sanitizer build the binary runs without leak checks: SDL unloads the X11 libraries
    // at exit, and what they keep can then no longer be told apart from the game's own. The
    // game's code is leak-checked in this process (runHere) and by the other tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    cmd << "ASAN_OPTIONS=" << shellQuoted(std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0") << " "
        << shellQuoted(binary_) << " --width " << kWidth << " --height " << kHeight
        << " --prefs " << shellQuoted((dir_ / ("prefs-" + std::to_string(at) + ".db")).string()) << " --screenshot "
        << shellQuoted(png.string()) << " --at " << at;
    for (const auto& e : extra) cmd << " " << shellQuoted(e);
    cmd << " >" << shellQuoted((dir_ / "out.log").string()) << " 2>&1";
    const int status = std::system(cmd.str().c_str());
    std::ifstream log(dir_ / "out.log");
    std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game did not exit cleanly (status " << status
                                                                << "):\n" << output;
    PngImage image;
    EXPECT_TRUE(readPng(png, image)) << "no screenshot at " << png << "\n" << output;
    if (image.width) {
      EXPECT_EQ(image.width, kWidth);
      EXPECT_EQ(image.height, kHeight);
    }
    return image;
  }

  // The same frames in this process: what is on screen at `at`.
  void runHere(double at, std::optional<double> closeAdsAfter = std::nullopt) {
    WindowOptions o;
    o.screenshot = dir_ / "unused.png";
    o.at = at;
    o.closeAdsAfter = closeAdsAfter;
    o.prefsPath = dir_ / ("here-" + std::to_string(at) + ".db");
    session_ = app::bootGame(engine::engine(), bootOptionsFor(o));
    presenter_ = AdPresenter(AdPresenter::Settings{5.0, closeAdsAfter});
    runUntil(*session_, presenter_, kWidth, kHeight, at);
  }

  bool inBanner(float x, float y, float margin) const {
    for (const auto& b : session_->ads().banners())
      if (b.visible && b.loaded && x >= b.rect.x - margin && x < b.rect.x + b.rect.width + margin && y >= b.rect.y - margin &&
          y < b.rect.y + b.rect.height + margin)
        return true;
    return false;
  }

  bool nearLabel(float x, float y, float margin) const {
    for (const auto& l : session_->engine().gui().labels())
      if (x >= l.rect.x - margin && x < l.rect.x + l.rect.width + margin && y >= l.rect.y - margin &&
          y < l.rect.y + l.rect.height + margin)
        return true;
    return false;
  }

  // Where a text's letters may be drawn: its lines' estimated box in its rect, with a margin.
  static engine::Rect letterBox(const UiItem& t, float scale) {
    const float px = static_cast<float>(t.text->fontSize) * scale;
    std::size_t lines = 1, longest = 0, current = 0;
    for (char c : t.text->text) {
      if (c == '\n') {
        ++lines;
        current = 0;
      } else {
        longest = std::max(longest, ++current);
      }
    }
    float w = 0.62f * px * static_cast<float>(longest);
    if (t.rect.width > 0 && w > t.rect.width) {
      lines *= static_cast<std::size_t>(std::ceil(w / t.rect.width));
      w = t.rect.width;
    }
    const float h = 1.15f * px * static_cast<float>(lines);
    float x = t.rect.x + (t.rect.width - w) / 2;
    if (t.text->align == engine::Text::Align::Left) x = t.rect.x;
    if (t.text->align == engine::Text::Align::Right) x = t.rect.x + t.rect.width - w;
    const float margin = 4 + 0.15f * px;
    return {x - margin, t.rect.y + (t.rect.height - h) / 2 - margin, w + 2 * margin, h + 2 * margin};
  }

  // The panels: every element showing a plain, opaque colour (an image without a texture; a
  // button's in its look when nobody points at it) shows exactly that colour near its corners
  // and at its centre, wherever nothing covers it (a later element, a text's letters, a banner,
  // a GUI label). The backdrop: over a grid of points where no UI is, a camera drawing to the
  // screen shows the 3D view (sky, ground, the scene), not an empty frame. Returns how many
  // panel points were checked.
  int checkPanelsAndBackdrop(const PngImage& png) {
    const auto items = collectUi(session_->engine());
    const float scale = engine::UiLayout::forScreen(kWidth, kHeight).scale;
    std::vector<engine::Rect> letters;
    for (const auto& i : items)
      if (i.text && !i.text->text.empty()) letters.push_back(letterBox(i, scale));
    auto covered = [&](engine::Vec2 p, float xTop, float yTop) {
      if (inBanner(xTop, yTop, 4) || nearLabel(xTop, yTop, 24)) return true;
      for (const auto& l : letters)
        if (l.contains(p)) return true;
      return false;
    };

    int panelPoints = 0;
    for (const UiItem& item : items) {
      if (!item.image || item.image->texture || item.rawImage || item.slider) continue;
      engine::Colour colour = item.image->color;
      if (item.button) colour = buttonTint(colour, item.button->clickable() ? UiPointer::Look::Normal : UiPointer::Look::Disabled);
      if (colour.a < 1) continue;
      const engine::Rect& r = item.rect;
      if (r.width < 12 || r.height < 12) continue;
      const engine::Vec2 points[] = {{r.x + 5, r.y + 5}, {r.x + r.width - 5, r.y + 5}, {r.x + 5, r.y + r.height - 5},
                                     {r.x + r.width - 5, r.y + r.height - 5}, {r.x + r.width / 2, r.y + r.height / 2}};
      for (const engine::Vec2 p : points) {
        const int x = static_cast<int>(p.x), y = kHeight - 1 - static_cast<int>(p.y);  // the pixel holding p
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        const engine::Vec2 centre{static_cast<float>(x) + 0.5f, static_cast<float>(kHeight - y) - 0.5f};
        if (hitTest(items, centre).caught != item.object || covered(centre, static_cast<float>(x), static_cast<float>(y))) continue;
        const Rgb want = expectedRgb(colour), got = pixel(png, x, y);
        EXPECT_TRUE(near(got, want)) << item.object->path() << " at (" << x << ", " << y << "): want " << str(want)
                                     << ", got " << str(got);
        ++panelPoints;
      }
    }

    bool screenCamera = false;
    for (auto* c : camerasInDrawOrder(session_->engine())) screenCamera = screenCamera || !c->targetTexture;
    const Rgb emptyFrame = expectedRgb({0.05f, 0.05f, 0.06f, 1});
    int backdropPoints = 0, drawnBackdrop = 0;
    for (int gy = 0; gy < 18; ++gy)
      for (int gx = 0; gx < 32; ++gx) {
        const int x = (2 * gx + 1) * kWidth / 64, y = (2 * gy + 1) * kHeight / 36;  // top-left origin
        const engine::Vec2 p = fromTopLeft(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, kHeight);
        if (topmostAt(items, p) || inBanner(static_cast<float>(x), static_cast<float>(y), 4)) continue;
        ++backdropPoints;
        if (!near(pixel(png, x, y), emptyFrame, 2)) ++drawnBackdrop;
      }
    // A dark wall may match an empty frame here and there; a view that drew nothing matches it
    // everywhere.
    if (screenCamera && backdropPoints > 0) {
      EXPECT_GE(drawnBackdrop * 4, backdropPoints) << "no 3D view behind the UI: " << drawnBackdrop << " of "
                                                   << backdropPoints << " points show it";
    }
    return panelPoints;
  }

  void expectBannerInCorner(const PngImage& png, adsdk::AdPosition position) {
    const auto banner = session_->ads().bannerAt(position);
    ASSERT_TRUE(banner) << "Scene: the splash asks for the " << toString(position) << " banner at 7 s";
    ASSERT_TRUE(banner->loaded && banner->visible);
    const adsdk::ScreenRect r = banner->rect;
    EXPECT_EQ(r.y, 0);
    if (position == adsdk::AdPosition::TopLeft) {
      EXPECT_EQ(r.x, 0);
    } else {
      EXPECT_EQ(r.x + r.width, kWidth);
    }
    // A 320 × 50 banner at 1 pixel per dp on this window.
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 50);
    const Rgb fill = expectedRgb(kBannerFill);
    // Inside, near the lower corners (clear of the badge and the text): the banner's card.
    EXPECT_TRUE(near(pixel(png, r.x + 6, r.y + r.height - 6), fill)) << str(pixel(png, r.x + 6, r.y + r.height - 6));
    EXPECT_TRUE(near(pixel(png, r.x + r.width - 6, r.y + r.height - 6), fill));
    // The yellow "Test Ad" badge at its top-left corner.
    EXPECT_TRUE(near(pixel(png, r.x + 4, r.y + 4), expectedRgb(kTestAdStripe), 8)) << str(pixel(png, r.x + 4, r.y + 4));
    // Just below it, the game again.
    EXPECT_FALSE(near(pixel(png, r.x + r.width / 2, r.y + r.height + 4), fill));
  }

  std::string binary_;
  fs::path dir_;
  std::unique_ptr<app::GameSession> session_;
  AdPresenter presenter_;
};

TEST_F(ScreenshotTest, TheSplashShowsItsPanelsThenTheAppOpenTestAd) {
  {
    const PngImage png = shoot(3.0);
    ASSERT_GT(png.width, 0);
    runHere(3.0);
    EXPECT_FALSE(session_->ads().showing());
    const int points = checkPanelsAndBackdrop(png);
    EXPECT_GT(points, 0) << "Scene: the splash shows a plain background panel";
    session_.reset();
  }
  const PngImage png = shoot(6.5);
  ASSERT_GT(png.width, 0);
  runHere(6.5);
  const auto showing = session_->ads().showing();
  ASSERT_TRUE(showing) << "Scene: the splash shows the app-open ad at 6 s";
  EXPECT_EQ(showing->format, adsdk::AdFormat::AppOpen);
  // The dark page over everything, the yellow "Test Ad" stripe across the top, the close button.
  EXPECT_TRUE(near(pixel(png, kWidth / 12, kHeight * 3 / 5), expectedRgb(kFullScreenFill)));
  EXPECT_TRUE(near(pixel(png, kWidth - 10, kHeight - 10), expectedRgb(kFullScreenFill)));
  EXPECT_TRUE(near(pixel(png, kWidth / 20, 10), expectedRgb(kTestAdStripe)));
  const TopLeftRect close = AdOverlay::closeButton(kWidth, kHeight);
  EXPECT_FALSE(near(pixel(png, static_cast<int>(close.x + close.width / 2), static_cast<int>(close.y + close.height / 2)),
                    expectedRgb(kTestAdStripe)));
}

TEST_F(ScreenshotTest, TheMainMenuShowsItsPanelsUnderTheTwoTopBanners) {
  // The app-open ad is closed after half a second, as a player would.
  const PngImage png = shoot(8.5, {"--close-ads-after", "0.5"});
  ASSERT_GT(png.width, 0);
  runHere(8.5, 0.5);
  ASSERT_EQ(session_->engine().activeSceneName(), "MainMenu") << "Scene: the splash loads the main menu at 7.5 s";
  EXPECT_FALSE(session_->ads().showing());
  expectBannerInCorner(png, adsdk::AdPosition::TopLeft);
  expectBannerInCorner(png, adsdk::AdPosition::TopRight);
  EXPECT_GT(checkPanelsAndBackdrop(png), 0) << "Scene: the main menu's panel shows its buttons";
}

// A scenario played in the window: at real speed, with a screenshot step. The test town's bus
// is driven a little way by hand and then by the autopilot towards the stop.
TEST_F(ScreenshotTest, AScenarioPlaysOnScreenAndItsScreenshotStepWritesTheFrame) {
  const fs::path root = fs::path(STOPLINE_ASSETS_DIR).parent_path();
  const fs::path png = dir_ / "town.png";
  const fs::path scenario = dir_ / "town.yaml";
  std::ofstream(scenario) << "name: the test town on screen\nsteps:\n"
                             "  - drive: {throttle: 1, seconds: 1}\n"
                             "  - drive_to: {tag: gate, within: 20}\n"
                             "  - screenshot: " << png.string() << "\n";
  std::ostringstream cmd;
  const char* asan = std::getenv("ASAN_OPTIONS");
  cmd << "ASAN_OPTIONS=" << shellQuoted(std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0") << " "
      << shellQuoted(binary_) << " --width " << kWidth << " --height " << kHeight << " --dt 0.1 --scene "
      << shellQuoted((root / "tests" / "fixtures" / "drive_loop.yaml").string()) << " --scenario "
      << shellQuoted(scenario.string()) << " >" << shellQuoted((dir_ / "out.log").string()) << " 2>&1";
  const int status = std::system(cmd.str().c_str());
  std::ifstream log(dir_ / "out.log");
  std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ":\n" << output;
  PngImage image;
  ASSERT_TRUE(readPng(png, image)) << output;
  EXPECT_EQ(image.width, kWidth);
  // Scene: the follow camera looks at the blue bus from behind, in the middle of the view.
  int blue = 0;
  for (int y = kHeight / 2; y < kHeight; y += 4)
    for (int x = kWidth / 3; x < 2 * kWidth / 3; x += 4) {
      Rgb c = pixel(image, x, y);
      if (c.b > c.r + 40 && c.b > c.g + 20) ++blue;
    }
  EXPECT_GT(blue, 200) << "the bus is not in the middle of the view";
}

}  // namespace
}  // namespace stopline::window
