#include "app/window/ui_painter.h"

#include <cmath>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/window/gl.h"
#include "app/window/start_up.h"
#include "app/window/ui_renderer.h"
#include "imgui.h"

namespace stopline::window {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Fills that cover what is below them are drawn without blending: a software renderer then
// skips shading what they hide, a whole tile at a time. The draw list switches blending off
// before them and on again after, by callbacks the GL backend runs in the list's order.
void blendOff(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }
void blendOn(const ImDrawList*, const ImDrawCmd*) { glEnable(GL_BLEND); }

ImTextureID toImTexture(GLuint texture) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)); }

// Splits text into lines that fit `width` at `pixels`, breaking at spaces (a word longer than
// the width stays whole) and at newlines.
std::vector<std::string> wrapLines(const ImFont& font, float pixels, std::string_view text, float width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t pos = 0;
    while (pos <= paragraph.size()) {
      std::size_t space = paragraph.find(' ', pos);
      if (space == std::string_view::npos) space = paragraph.size();
      std::string word(paragraph.substr(pos, space - pos));
      std::string candidate = line.empty() ? word : line + " " + word;
      const float w = font.CalcTextSizeA(pixels, FLT_MAX, 0, candidate.c_str()).x;
      if (!line.empty() && width > 0 && w > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      pos = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

unsigned packColour(const engine::Colour& c, float alphaScale) {
  return IM_COL32(static_cast<int>(clamp01(c.r) * 255 + 0.5f), static_cast<int>(clamp01(c.g) * 255 + 0.5f),
                  static_cast<int>(clamp01(c.b) * 255 + 0.5f), static_cast<int>(clamp01(c.a * alphaScale) * 255 + 0.5f));
}

engine::Colour buttonTint(const engine::Colour& c, UiPointer::Look look) {
  switch (look) {
    case UiPointer::Look::Normal: return c;
    case UiPointer::Look::Hover: return {c.r + (1 - c.r) * 0.18f, c.g + (1 - c.g) * 0.18f, c.b + (1 - c.b) * 0.18f, c.a};
    case UiPointer::Look::Pressed: return {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
    case UiPointer::Look::Disabled: return {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a * 0.5f};
  }
  return c;
}

// The characters a scene's texts may use: Latin-1, and the punctuation, arrows and shapes of
// typeset text ("…", "–", "“ ”", "€", "→", "◀ ▶"). A character the atlas lacks draws as "?".
const ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1 Supplement
    0x2000, 0x206F,  // General Punctuation
    0x20A0, 0x20CF,  // Currency Symbols
    0x2190, 0x21FF,  // Arrows
    0x25A0, 0x25FF,  // Geometric Shapes
    0,
};

Fonts::Fonts() = default;

Fonts::~Fonts() {
  if (building_.valid()) building_.wait();
}

void Fonts::startLoading(const char* path) {
  if (building_.valid()) building_.wait();
  fonts_.clear();
  atlas_ = std::make_unique<ImFontAtlas>();
  const std::string file = path;
  // Only this atlas is touched until atlas() hands it over: no ImGui context exists yet, and
  // the game's thread reads the fonts only after waiting for the building.
  building_ = std::async(kStartUpLaunch, [this, file] {
    ImFontAtlas& fonts = *atlas_;
    // As tall as its glyphs need, not the next power of two: the texture is made, cleared and
    // uploaded once at start, in the first frame.
    fonts.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    if (std::filesystem::exists(file)) {
      for (float size : {18.0f, 36.0f, 72.0f}) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        if (ImFont* f = fonts.AddFontFromFileTTF(file.c_str(), size, &config, kGlyphRanges)) fonts_.emplace_back(size, f);
      }
    }
    if (fonts_.empty()) {
      std::fprintf(stderr, "./play: cannot read the font %s; using the built-in one\n", file.c_str());
      fonts_.emplace_back(13.0f, fonts.AddFontDefault());
    }
    // The glyphs drawn, in the form the GL back-end uploads.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    fonts.GetTexDataAsRGBA32(&pixels, &width, &height);
  });
}

ImFontAtlas* Fonts::atlas() {
  if (building_.valid()) building_.get();
  return atlas_.get();
}

ImFont* Fonts::forSize(float pixels) const {
  for (const auto& [size, font] : fonts_)
    if (size >= pixels) return font;
  return fonts_.back().second;
}

void drawText(ImDrawList& list, const Fonts& fonts, std::string_view text, float pixels, unsigned colour, float x,
              float y, float width, float height, HAlign h, VAlign v) {
  if (text.empty() || pixels <= 0.5f) return;
  ImFont* font = fonts.forSize(pixels);
  const auto lines = wrapLines(*font, pixels, text, width);
  const float lineHeight = pixels * 1.15f;
  const float total = lineHeight * static_cast<float>(lines.size());
  float top = v == VAlign::Middle ? y + (height - total) / 2 : y;
  for (const auto& line : lines) {
    const float w = font->CalcTextSizeA(pixels, FLT_MAX, 0, line.c_str()).x;
    float left = x;
    if (h == HAlign::Centre) left = x + (width - w) / 2;
    if (h == HAlign::Right) left = x + width - w;
    list.AddText(font, pixels, ImVec2(left, top + (lineHeight - pixels) / 2), colour, line.c_str());
    top += lineHeight;
  }
}

namespace {

std::optional<std::size_t> screenDimAt(const std::vector<UiItem>& items, int screenWidth, int screenHeight) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const UiItem& item = items[i];
    if (!fillsScreen(item, screenWidth, screenHeight)) continue;
    const unsigned alpha = packColour(item.image->color) >> IM_COL32_A_SHIFT & 0xff;
    if (alpha != 0 && alpha != 0xff) return i;
  }
  return std::nullopt;
}

// The colour as drawing blends it: to the 8 bits of a vertex colour.
engine::Colour asDrawn(const engine::Colour& colour) {
  const unsigned c = packColour(colour);
  auto channel = [c](int shift) { return static_cast<float>(c >> shift & 0xff) / 255; };
  return engine::Colour{channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT), channel(IM_COL32_A_SHIFT)};
}

}  // namespace

std::optional<engine::Colour> screenDim(const std::vector<UiItem>& items, int screenWidth, int screenHeight) {
  const std::optional<std::size_t> at = screenDimAt(items, screenWidth, screenHeight);
  if (!at) return std::nullopt;
  return asDrawn(items[*at].image->color);
}

void UiPainter::draw(ImDrawList& list, const engine::Engine& /*engine*/, const std::vector<UiItem>& items,
                     const UiPointer& pointer, int screenWidth, int screenHeight, bool dimLaidOver) {
  const float scale = engine::UiLayout::forScreen(screenWidth, screenHeight).scale;
  blending_ = true;
  // What is under the layer is drawn over the dimmed 3D view: dimmed the same way, it shows
  // as it would under the layer drawn over it.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::size_t dimAt = dimLaidOver ? screenDimAt(items, screenWidth, screenHeight).value_or(kNone) : kNone;
  if (dimAt != kNone && dimAt > 0) {
    const engine::Colour c = asDrawn(items[dimAt].image->color);
    dim_ = {c.r, c.g, c.b, c.a};
    list.AddCallback(dimBelow, dim_.data());
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == dimAt) {
      if (i > 0) list.AddCallback(dimBelow, nullptr);
      drawItem(list, items[i], pointer, scale, screenHeight, /*withImage=*/false);
    } else {
      drawItem(list, items[i], pointer, scale, screenHeight);
    }
  }
  setBlending(list, true);
}

void UiPainter::setBlending(ImDrawList& list, bool on) {
  if (on == blending_) return;
  list.AddCallback(on ? blendOn : blendOff, nullptr);
  blending_ = on;
}

void UiPainter::drawItem(ImDrawList& list, const UiItem& item, const UiPointer& pointer, float scale, int screenHeight,
                         bool withImage) {
  const TopLeftRect r = toTopLeft(item.rect, screenHeight);
  const ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
  const std::optional<UiPointer::Look> look =
      item.button ? std::optional(pointer.look(*item.button)) : std::nullopt;
  auto tinted = [&](const engine::Colour& c) { return look ? buttonTint(c, *look) : c; };

  auto drawTextured = [&](const engine::Texture* texture, const engine::Colour& colour) {
    const unsigned col = packColour(tinted(colour));
    GLuint id = texture ? textures_.textureFor(*texture) : 0;
    auto* rect = item.object ? item.object->getComponent<engine::UIRect>() : nullptr;
    if (id && rect && rect->rotation != 0) {
      // Turned about its centre (a steering wheel): the corners go round, counter-clockwise on
      // the canvas, which is clockwise on a screen whose y points down.
      const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, hw = (b.x - a.x) / 2, hh = (b.y - a.y) / 2;
      const float rad = rect->rotation * 3.14159265f / 180, c = std::cos(rad), sn = std::sin(rad);
      auto corner = [&](float x, float y) { return ImVec2(cx + x * c + y * sn, cy - x * sn + y * c); };
      list.AddImageQuad(toImTexture(id), corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh),
                        ImVec2(0, 1), ImVec2(1, 1), ImVec2(1, 0), ImVec2(0, 0), col);
    } else if (id)
      list.AddImage(toImTexture(id), a, b, ImVec2(0, 1), ImVec2(1, 0), col);
    else if (texture && texture->renderTarget)
      list.AddRectFilled(a, b, packColour({0, 0, 0, colour.a}));  // nothing drawn into it yet
    else {
      // A plain, opaque fill hides what is under it.
      setBlending(list, (col >> IM_COL32_A_SHIFT & 0xff) != 0xff);
      list.AddRectFilled(a, b, col);
      setBlending(list, true);
    }
  };
  if (item.image && withImage) drawTextured(item.image->texture.get(), item.image->color);
  if (item.rawImage) drawTextured(item.rawImage->texture.get(), item.rawImage->color);
  if (item.button && !item.image && !item.rawImage) {
    list.AddRectFilled(a, b, packColour(tinted({0.92f, 0.92f, 0.92f, 1})), 6 * scale);
    list.AddRect(a, b, packColour({0.35f, 0.35f, 0.35f, 1}), 6 * scale, 0, std::max(1.0f, 2 * scale));
  }
  if (item.slider) {
    // A slider the player can drag has a knob; one that only shows a value (a loading bar) is
    // just its track, filled up to the value.
    const engine::Slider& s = *item.slider;
    const float span = s.maxValue - s.minValue;
    const float t = span != 0 ? clamp01((s.value() - s.minValue) / span) : 0;
    const float trackH = std::max(4.0f, r.height * (s.interactable ? 0.28f : 0.6f));
    const float cy = r.y + r.height / 2;
    const float knob = s.interactable ? std::max(6.0f, std::min(r.height * 0.48f, 40 * scale)) : 0.0f;
    const float left = r.x + knob * 0.5f, right = r.x + r.width - knob * 0.5f;
    const float at = left + (right - left) * t;
    list.AddRectFilled(ImVec2(left, cy - trackH / 2), ImVec2(right, cy + trackH / 2), packColour({0.18f, 0.2f, 0.24f, 0.9f}), trackH / 2);
    if (at > left)
      list.AddRectFilled(ImVec2(left, cy - trackH / 2), ImVec2(at, cy + trackH / 2), packColour({0.25f, 0.62f, 1.0f, 1}), trackH / 2);
    if (s.interactable) {
      const engine::Colour knobColour = pointer.dragging(s) ? engine::Colour{0.85f, 0.9f, 1, 1} : engine::Colour{1, 1, 1, 1};
      list.AddCircleFilled(ImVec2(at, cy), knob, packColour(knobColour), 32);
      list.AddCircle(ImVec2(at, cy), knob, packColour({0.2f, 0.3f, 0.45f, 1}), 32, std::max(1.0f, 2 * scale));
    }
  }
  if (item.text) {
    const engine::Text& text = *item.text;
    const HAlign h = text.align == engine::Text::Align::Left ? HAlign::Left
                     : text.align == engine::Text::Align::Right ? HAlign::Right
                                                                 : HAlign::Centre;
    drawText(list, fonts_, text.text, static_cast<float>(text.fontSize) * scale, packColour(text.color), r.x, r.y,
             r.width, r.height, h, VAlign::Middle);
  }
}

void UiPainter::drawLabels(ImDrawList& list, const engine::Gui& gui) {
  for (const engine::GuiLabel& label : gui.labels()) {
    using Align = engine::GuiStyle::Align;
    const Align align = label.style.align;
    const HAlign h = (align == Align::MiddleCenter || align == Align::UpperCenter) ? HAlign::Centre : HAlign::Left;
    const VAlign v = (align == Align::MiddleLeft || align == Align::MiddleCenter) ? VAlign::Middle : VAlign::Top;
    const float pixels = label.style.fontSize > 0 ? static_cast<float>(label.style.fontSize) : 14.0f;
    drawText(list, fonts_, label.text, pixels, packColour(label.style.colour), label.rect.x, label.rect.y,
             label.rect.width, label.rect.height, h, v);
  }
}

}  // namespace stopline::window
