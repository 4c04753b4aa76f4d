#pragma once
// Draws ImGui's draw lists (the UI painter's elements, the labels, the ad overlay) with two GL
// programs: one for plain-colour triangles, which samples no texture, and one for textured
// ones. ImGui draws a plain fill from the font atlas's white pixel, so each of its draw
// commands on the atlas is split into runs of triangles that use only that pixel (fills,
// their smoothed edges) and runs that do not (text, the atlas's smoothed lines). With a
// software GL a fill's pixels then cost no texture lookup, and a large fill (a panel's card)
// a good part less.
//
// The font atlas is the ImGui GL backend's (it uploads it when a frame starts); only the
// drawing is done here. A list may hold two kinds of callbacks besides its own: the painter's
// blending switches (plain GL calls, run in the list's order) and `dimBelow`, which this
// renderer reads itself.
#include "app/window/gl.h"

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;

namespace stopline::window {

// A draw list's callback: what follows in the list is drawn as if a layer of the colour its
// data points at (four floats, red, green, blue, opacity) lay over it; a null data ends that.
// The painter puts it round the elements under a screen-wide dimming layer that was laid
// over the 3D view already (SceneRenderer), so nothing needs blending over the whole screen.
// Only this renderer reads it: elsewhere it does nothing.
void dimBelow(const ImDrawList* list, const ImDrawCmd* command);

// What the last render drew, for tests and measures.
struct UiFrameStats {
  int plainDraws = 0;     // draws with the program that samples no texture
  int texturedDraws = 0;  // draws with the one that does
  long plainTriangles = 0, texturedTriangles = 0;
};

class UiRenderer {
 public:
  UiRenderer() = default;
  ~UiRenderer();  // the GL context must still be current
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws `data` into the bound framebuffer of that size (its programs are built on the first
  // call). The font atlas's texture and white pixel are read from ImGui's current context.
  void render(const ImDrawData& data, int framebufferWidth, int framebufferHeight);
  const UiFrameStats& lastFrame() const { return stats_; }

 private:
  struct Program {
    GLuint id = 0;
    GLint transform = -1, dim = -1, texture = -1;
  };
  bool build();
  void setVertexOffset(unsigned first);

  Program plain_, textured_;
  GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
  bool built_ = false, failed_ = false;
  UiFrameStats stats_;
};

}  // namespace stopline::window
