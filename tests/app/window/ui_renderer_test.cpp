// The UI drawn in this process into an offscreen framebuffer (under a display: xvfb-run with
// Mesa's software renderer in ./test): fills, text and images show as ImGui means them, plain
// fills without the texture program; what is drawn dimmed below a screen-wide layer shows as
// under that layer drawn over it, and so does the painter's UI under a panel's dimming.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/gl.h"
#include "app/window/gl_textures.h"
#include "app/window/input.h"
#include "app/window/offscreen.h"
#include "app/window/ui_painter.h"
#include "app/window/ui_renderer.h"
#include "app/window/ui_scene.h"
#include "gl_test_window.h"
#include "imgui.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace stopline::window {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

using Pixels = std::vector<unsigned char>;
using Drawing = std::function<void(ImDrawList&)>;

class UiRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = gl_.open("UI test", kWidth, kHeight); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(gl_.target().ok());
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no settings file left behind
    io.Fonts->AddFontDefault();
    unsigned char* atlas = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&atlas, &w, &h);
    fontTexture_ = texture(w, h, atlas);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTexture_)));
    const unsigned char yellow[] = {255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255};
    yellow_ = texture(2, 2, yellow);
    engine::engine().reset();
  }

  void TearDown() override {
    engine::engine().reset();
    ui_.reset();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    for (GLuint t : {fontTexture_, yellow_})
      if (t) glDeleteTextures(1, &t);
    gl_.close();
  }

  static GLuint texture(int w, int h, const unsigned char* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }
  ImTextureID yellow() const { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(yellow_)); }

  // One UI frame over a grey screen, read back (row 0 at the top).
  Pixels draw(const Drawing& drawing) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    drawing(*ImGui::GetBackgroundDrawList());
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, gl_.target().framebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_->render(*ImGui::GetDrawData(), kWidth, kHeight);
    Pixels pixels = gl_.read();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
  }

  static Rgb at(const Pixels& p, int x, int y) {
    const unsigned char* c = &p[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
    return {c[0], c[1], c[2]};
  }
  static int worstDifference(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (i % 4 != 3) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
  }

  GlTestWindow gl_;
  GLuint fontTexture_ = 0, yellow_ = 0;
  std::unique_ptr<UiRenderer> ui_ = std::make_unique<UiRenderer>();
};

#define EXPECT_RGB_NEAR(got, r_, g_, b_, within)            \
  do {                                                      \
    const Rgb c_ = (got);                                   \
    EXPECT_NEAR(c_.r, r_, within) << c_.r << " " << c_.g << " " << c_.b; \
    EXPECT_NEAR(c_.g, g_, within) << c_.r << " " << c_.g << " " << c_.b; \
    EXPECT_NEAR(c_.b, b_, within) << c_.r << " " << c_.g << " " << c_.b; \
  } while (0)

TEST_F(UiRendererTest, FillsTextAndImagesShowAsImGuiMeansThemAndFillsSampleNoTexture) {
  const ImVec2 textAt(10, 110);
  const char* text = "HOA";
  const Pixels p = draw([&](ImDrawList& list) {
    list.AddRectFilled(ImVec2(10, 10), ImVec2(60, 40), IM_COL32(255, 0, 0, 255));
    list.AddRectFilled(ImVec2(70, 10), ImVec2(120, 40), IM_COL32(0, 0, 255, 128), 8);  // rounded, smoothed edges
    list.AddCircleFilled(ImVec2(150, 25), 15, IM_COL32(0, 255, 0, 255));
    list.AddImage(yellow(), ImVec2(180, 10), ImVec2(220, 40));
    list.AddImage(yellow(), ImVec2(230, 10), ImVec2(270, 40), ImVec2(0, 0), ImVec2(1, 1), IM_COL32(128, 128, 128, 255));
    list.AddRectFilled(ImVec2(0, 100), ImVec2(kWidth, 160), IM_COL32(0, 0, 0, 255));
    list.AddText(nullptr, 39, textAt, IM_COL32(255, 255, 255, 255), text);
    list.AddRectFilled(ImVec2(280, 10), ImVec2(310, 40), IM_COL32(250, 250, 250, 255));  // after the text, in its command
  });
  EXPECT_RGB_NEAR(at(p, 35, 25), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(at(p, 95, 25), 50, 50, 178, 1);  // half of the blue over the grey
  EXPECT_RGB_NEAR(at(p, 150, 25), 0, 255, 0, 0);
  EXPECT_RGB_NEAR(at(p, 200, 25), 255, 255, 0, 0);
  EXPECT_RGB_NEAR(at(p, 250, 25), 128, 128, 0, 1);
  EXPECT_RGB_NEAR(at(p, 295, 25), 250, 250, 250, 0);
  // The text is glyphs, not blocks: inside each letter's quad some pixels are lit and some
  // are not (the letters here have holes).
  const float scale = 39 / ImGui::GetFont()->FontSize;
  float pen = textAt.x;
  for (const char* ch = text; *ch; ++ch) {
    SCOPED_TRACE(*ch);
    const ImFontGlyph& g = *ImGui::GetFont()->FindGlyph(static_cast<ImWchar>(*ch));
    int lit = 0, dark = 0, pixels = 0;
    for (int y = static_cast<int>(textAt.y + g.Y0 * scale) + 1; y < static_cast<int>(textAt.y + g.Y1 * scale) - 1; ++y)
      for (int x = static_cast<int>(pen + g.X0 * scale) + 1; x < static_cast<int>(pen + g.X1 * scale) - 1; ++x) {
        const Rgb c = at(p, x, y);
        ++pixels;
        if (c.r > 150 && c.g > 150 && c.b > 150) ++lit;
        if (c.r < 60 && c.g < 60 && c.b < 60) ++dark;
      }
    EXPECT_GT(lit * 10, pixels) << lit << " of " << pixels;
    EXPECT_GT(dark * 10, pixels) << dark << " of " << pixels;
    pen += g.AdvanceX * scale;
  }
  EXPECT_GT(ui_->lastFrame().plainDraws, 0);
  EXPECT_GT(ui_->lastFrame().texturedDraws, 0);

  // Fills alone, even rounded and smoothed, take only the program that samples no texture.
  draw([](ImDrawList& list) {
    list.AddRectFilled(ImVec2(10, 10), ImVec2(60, 40), IM_COL32(255, 0, 0, 255));
    list.AddRectFilled(ImVec2(70, 10), ImVec2(120, 40), IM_COL32(0, 0, 255, 128), 8);
    list.AddCircleFilled(ImVec2(150, 25), 15, IM_COL32(0, 255, 0, 255));
  });
  EXPECT_GT(ui_->lastFrame().plainTriangles, 0);
  EXPECT_EQ(ui_->lastFrame().texturedDraws, 0);
}

// Drawn dimmed below the layer over a screen the layer already dims, every kind of element
// shows as under the layer drawn over it; what follows the layer's end is not dimmed.
TEST_F(UiRendererTest, WhatIsDrawnDimmedBelowALayerShowsAsUnderTheLayerDrawnOverIt) {
  const unsigned dimColour = IM_COL32(5, 8, 13, 179);
  float dim[4] = {5 / 255.0f, 8 / 255.0f, 13 / 255.0f, 179 / 255.0f};  // the same, as dimBelow takes it
  struct Case {
    const char* name;
    Drawing element;
  } cases[] = {
      {"an opaque fill", [](ImDrawList& l) { l.AddRectFilled(ImVec2(20, 20), ImVec2(200, 120), IM_COL32(230, 40, 40, 255)); }},
      {"a see-through rounded fill",
       [](ImDrawList& l) { l.AddRectFilled(ImVec2(20, 20), ImVec2(200, 120), IM_COL32(40, 200, 240, 120), 10); }},
      {"text", [](ImDrawList& l) { l.AddText(nullptr, 39, ImVec2(20, 40), IM_COL32(250, 220, 60, 255), "LIVES 3"); }},
      {"an image", [this](ImDrawList& l) { l.AddImage(yellow(), ImVec2(20, 20), ImVec2(200, 120), ImVec2(0, 0), ImVec2(1, 1), IM_COL32(200, 200, 255, 200)); }},
  };
  auto topElement = [](ImDrawList& l) { l.AddRectFilled(ImVec2(220, 60), ImVec2(300, 160), IM_COL32(30, 30, 40, 255)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels layered = draw([&](ImDrawList& l) {
      c.element(l);
      l.AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), dimColour);
      topElement(l);
    });
    const Pixels dimmedBelow = draw([&](ImDrawList& l) {
      l.AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), dimColour);  // what the 3D view shows dimmed
      l.AddCallback(dimBelow, dim);
      c.element(l);
      l.AddCallback(dimBelow, nullptr);
      topElement(l);
    });
    EXPECT_LE(worstDifference(layered, dimmedBelow), 2);
  }
}

// The painter's elements: a HUD under a panel's screen-wide dimming, the panel's card over it.
class UiPainterDimTest : public UiRendererTest {
 protected:
  UiItem fill(const char* name, engine::Rect rect, engine::Colour colour) {
    engine::Object& o = engine::engine().createObject(name);
    auto& image = o.addComponent<engine::Image>();
    image.color = colour;
    UiItem item;
    item.object = &o;
    item.rect = rect;
    item.image = &image;
    return item;
  }
  Fonts fonts_;  // the elements have no text
  GlTextures textures_;
  UiPointer pointer_;
};

TEST_F(UiPainterDimTest, TheFirstPlainSeeThroughFillOverTheWholeScreenIsItsDimming) {
  const engine::Rect screen{0, 0, kWidth, kHeight};
  const engine::Colour dim{0.02f, 0.03f, 0.05f, 0.7f};
  UiItem button = fill("Face", screen, dim);
  engine::Button& b = button.object->addComponent<engine::Button>();
  button.button = &b;
  UiItem textured = fill("Picture", screen, dim);
  textured.image->texture = engine::ResRef<engine::Texture>(std::make_shared<engine::Texture>());
  struct Case {
    const char* name;
    std::vector<UiItem> items;
    bool found;
  } cases[] = {
      {"a see-through layer", {fill("Hud", {10, 10, 50, 50}, {1, 1, 1, 0.5f}), fill("Dim", screen, dim)}, true},
      {"the first of two", {fill("Dim", screen, dim), fill("Second", screen, {1, 1, 1, 0.5f})}, true},
      {"an opaque one", {fill("Opaque", screen, {0.1f, 0.1f, 0.1f, 1})}, false},
      {"one a pixel short", {fill("Short", {0, 0, kWidth - 1, kHeight}, dim)}, false},
      {"a button's face", {button}, false},
      {"a picture", {textured}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = screenDim(c.items, kWidth, kHeight);
    ASSERT_EQ(found.has_value(), c.found);
    if (!found) continue;
    EXPECT_NEAR(found->r, dim.r, 1.0f / 255);  // to the 8 bits drawn
    EXPECT_NEAR(found->g, dim.g, 1.0f / 255);
    EXPECT_NEAR(found->b, dim.b, 1.0f / 255);
    EXPECT_NEAR(found->a, dim.a, 1.0f / 255);
  }
}

TEST_F(UiPainterDimTest, WithTheDimmingOverTheViewAlreadyTheUiShowsAsWithTheLayerDrawn) {
  const std::vector<UiItem> items = {
      fill("Hud", {10, 120, 120, 50}, {0.1f, 0.12f, 0.16f, 0.6f}),
      fill("Button", {200, 130, 100, 40}, {0.75f, 0.2f, 0.15f, 1}),
      fill("Dim", {0, 0, kWidth, kHeight}, {0.02f, 0.03f, 0.05f, 0.7f}),
      fill("Card", {60, 20, 200, 100}, {0.1f, 0.11f, 0.15f, 1}),
      fill("Band", {60, 110, 200, 10}, {0.2f, 0.85f, 0.3f, 1}),
  };
  const engine::Colour dim = *screenDim(items, kWidth, kHeight);
  UiPainter painter(fonts_, textures_);
  const Pixels drawn = draw([&](ImDrawList& l) {
    painter.draw(l, engine::engine(), items, pointer_, kWidth, kHeight);
  });
  const Pixels laidOver = draw([&](ImDrawList& l) {
    l.AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), packColour(dim));  // the 3D view, dimmed
    painter.draw(l, engine::engine(), items, pointer_, kWidth, kHeight, /*dimLaidOver=*/true);
  });
  EXPECT_LE(worstDifference(drawn, laidOver), 2);
  // Not the same picture for want of the layer: the grey screen is dimmed in both.
  EXPECT_LT(at(drawn, 2, 2).r, 50);
}

}  // namespace
}  // namespace stopline::window
