#pragma once
// Draws the UI elements (ui_scene.h) and the GUI pass's labels with Dear ImGui's draw lists,
// over the 3D view. Text is DejaVu Sans from the ImGui font atlas, sized by the element's
// fontSize × the canvas scale (labels: their own pixel size).
//
// Per element, in this order: its Image (colour, tinting its texture when it has one), its
// RawImage, its Slider (a track, the filled part up to the value, and a knob when the player
// can drag it), its Text. A Button
// tints the Image or RawImage of its own object by its look: lighter under the mouse, darker
// while pressed, greyed and half transparent when not interactable; a Button with no image of
// its own gets a plain light face so it can be seen.
#include <array>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/window/gl_textures.h"
#include "app/window/input.h"
#include "app/window/ui_scene.h"
#include "platform/engine/engine.h"

struct ImDrawList;
struct ImFont;
struct ImFontAtlas;

namespace stopline::window {

// The colour a button's image shows for a look.
engine::Colour buttonTint(const engine::Colour& colour, UiPointer::Look look);

// The fonts: DejaVu Sans at a few pixel sizes, the nearest larger one scaled to the size asked.
// Their glyphs are drawn into an atlas once, at start, on a thread of their own (it takes a
// while), so the window opens meanwhile; the ImGui context is made with the built atlas.
class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Starts building the atlas from the font file. Falls back to ImGui's built-in font when the
  // file cannot be read.
  void startLoading(const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // The built atlas (waits for it): what the ImGui context is created with. Null before
  // startLoading.
  ImFontAtlas* atlas();
  ImFont* forSize(float pixels) const;

 private:
  std::unique_ptr<ImFontAtlas> atlas_;
  std::vector<std::pair<float, ImFont*>> fonts_;  // written by the building, read once it is done
  std::future<void> building_;                     // joined before the atlas goes
};

// Writes text into a rect (top-left origin, pixels): wrapped at words to the rect's width,
// the lines aligned left, centred or right (horizontal) and top or middle (vertical).
enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Middle };
void drawText(ImDrawList& list, const Fonts& fonts, std::string_view text, float pixels, unsigned colour,
              float x, float y, float width, float height, HAlign h, VAlign v);

unsigned packColour(const engine::Colour& c, float alphaScale = 1);

// The layer that dims the whole screen under a panel, if the elements hold one: the first
// plain, see-through fill (not a button's) that covers the screen. Its colour is the one
// drawing it would blend, to the 8 bits of a vertex colour.
std::optional<engine::Colour> screenDim(const std::vector<UiItem>& items, int screenWidth, int screenHeight);

class UiPainter {
 public:
  UiPainter(const Fonts& fonts, GlTextures& textures) : fonts_(fonts), textures_(textures) {}
  // With `dimLaidOver` the screenDim layer is over the 3D view already (SceneRenderer): it is
  // not drawn, and the elements under it are drawn dimmed as it would have dimmed them.
  void draw(ImDrawList& list, const engine::Engine& engine, const std::vector<UiItem>& items, const UiPointer& pointer,
            int screenWidth, int screenHeight, bool dimLaidOver = false);
  void drawLabels(ImDrawList& list, const engine::Gui& gui);

 private:
  void drawItem(ImDrawList& list, const UiItem& item, const UiPointer& pointer, float scale, int screenHeight,
                bool withImage = true);
  // Switches the GL's blending for what the list draws next (opaque fills go unblended).
  void setBlending(ImDrawList& list, bool on);
  bool blending_ = true;
  std::array<float, 4> dim_{};  // the dimming the UI renderer applies below the layer (dimBelow)
  const Fonts& fonts_;
  GlTextures& textures_;
};

}  // namespace stopline::window
