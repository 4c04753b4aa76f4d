/*
 * Turns ImGui's draw lists into GL calls, with one program that only interpolates vertex colours
 * and another that also samples a texture. For each list, render refills one vertex and one index
 * buffer, then walks the commands in order, since callbacks change the GL state or the dimming for
 * the draws after them. Commands on the font atlas are split into runs, so that solid fills need
 * no texture fetch. The GL objects are built by the first render that has lists to draw, so a GL
 * context and an ImGui context must be current by then.
 */
#include "app/window/ui_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "imgui.h"

namespace stopline::window {
namespace {

// Pixels (top-left origin) to clip space by a scale and an offset; the colour as ImGui's
// blending gives it, then the dimming layer over it when one is on (its opacity 0 otherwise).
const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec4 uTransform;
out vec4 vColour;
#ifdef TEXTURED
out vec2 vUv;
#endif
void main() {
  vColour = aColour;
#ifdef TEXTURED
  vUv = aUv;
#endif
  gl_Position = vec4(aPosition * uTransform.xy + uTransform.zw, 0.0, 1.0);
}
)";

// Dimming each source colour before blending gives the same result as dimming the finished
// picture, as long as what lies below is already dimmed: both steps are linear. Under black at
// opacity 0.6, a channel of 1.0 becomes 0.4. Alpha is left alone, so coverage does not change.
const char* kFragment = R"(
in vec4 vColour;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
uniform vec4 uDim;
layout(location = 0) out vec4 fragColour;
void main() {
#ifdef TEXTURED
  vec4 c = vColour * texture(uTexture, vUv);
#else
  vec4 c = vColour;
#endif
  fragColour = vec4(mix(c.rgb, uDim.rgb, uDim.a), c.a);
}
)";

constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

// Exact comparison is enough: ImGui copies the white pixel's coordinates unchanged into solid
// fills. A near miss only takes the textured path.
bool sameUv(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// A marker, not work to run: render compares a command's callback with this address and reads its
// user data as four floats (red, green, blue, opacity), or null to end the dimming. Those floats
// must live until render has run.
void dimBelow(const ImDrawList*, const ImDrawCmd*) {}

UiRenderer::~UiRenderer() {
  if (plain_.id) glDeleteProgram(plain_.id);
  if (textured_.id) glDeleteProgram(textured_.id);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertices_) glDeleteBuffers(1, &vertices_);
  if (indices_) glDeleteBuffers(1, &indices_);
}

// On failure, a program already made stays in its member for the destructor to delete.
bool UiRenderer::build() {
  auto make = [](const char* name, const char* defines, Program& p) {
    p.id = buildProgram(name, shaderSource(defines, kVertex).c_str(), shaderSource(defines, kFragment).c_str());
    if (!p.id) return false;
    p.transform = glGetUniformLocation(p.id, "uTransform");
    p.dim = glGetUniformLocation(p.id, "uDim");
    // The plain program has no such uniform, so its location is -1, which setState checks for.
    p.texture = glGetUniformLocation(p.id, "uTexture");
    return true;
  };
  if (!make("UI fill", "", plain_) || !make("UI texture", "#define TEXTURED\n", textured_)) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertices_);
  glGenBuffers(1, &indices_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  // The vertex array records this binding, so render only has to bind the vertex array to reach
  // the index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  setVertexOffset(0);
  glBindVertexArray(0);
  return true;
}

// Where the attributes start in the vertex buffer: ImGui splits a list of more vertices than
// its indices can reach into commands with a vertex offset. (WebGL has no base vertex.)
void UiRenderer::setVertexOffset(unsigned first) {
  // A byte offset passed as a pointer. With ImGui's default 20-byte vertex, a first vertex of 1000
  // puts the uv at 1000 * 20 + 8 = 20008. The vertex array and vertex buffer must be bound when
  // this runs.
  const auto at = [first](std::size_t member) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(ImDrawVert) + member);
  };
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), at(offsetof(ImDrawVert, col)));
}

void UiRenderer::render(const ImDrawData& data, int framebufferWidth, int framebufferHeight) {
  stats_ = {};
  if (framebufferWidth <= 0 || framebufferHeight <= 0 || data.CmdListsCount == 0) return;
  // A failed build is remembered, so shaders are not compiled again every frame.
  if (!built_ && !failed_) {
    built_ = build();
    failed_ = !built_;
  }
  if (!built_) return;
  const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  const ImTextureID atlas = fonts.TexID;
  const ImVec2 white = fonts.TexUvWhitePixel;
  const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;

  const float left = origin.x, right = origin.x + data.DisplaySize.x;
  const float top = origin.y, bottom = origin.y + data.DisplaySize.y;
  GLuint current = 0;
  auto use = [&current](const Program& p) {
    if (current != p.id) glUseProgram(p.id);
    current = p.id;
  };
  // Uniforms belong to a program, so both get the value; a run may use either.
  auto setDim = [&](const float* dim) {
    for (const Program* p : {&plain_, &textured_}) {
      use(*p);
      if (dim) glUniform4f(p->dim, dim[0], dim[1], dim[2], dim[3]);
      else glUniform4f(p->dim, 0, 0, 0, 0);
    }
  };
  // ImGui's own state for its lists: blended (alpha kept as coverage), no depth, cut to each
  // command's clip rect.
  auto setState = [&] {
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    for (const Program* p : {&plain_, &textured_}) {
      use(*p);
      // Top-left pixels to clip space: for an 800 by 600 display at origin 0, y is scaled by
      // -1/300 and offset by 1, so 0 maps to 1 and 600 to -1.
      glUniform4f(p->transform, 2 / (right - left), 2 / (top - bottom), -(right + left) / (right - left),
                  -(top + bottom) / (top - bottom));
      if (p->texture >= 0) glUniform1i(p->texture, 0);
    }
    setDim(nullptr);
    glBindVertexArray(vao_);
  };
  setState();

  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                 list.VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                 list.IdxBuffer.Data, GL_STREAM_DRAW);
    unsigned vertexOffset = 0;
    setVertexOffset(0);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // Tested before the general callback case because this is a special value, not a function
      // that can be called.
      if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        setState();
        continue;
      }
      if (cmd.UserCallback == dimBelow) {
        setDim(static_cast<const float*>(cmd.UserCallbackData));
        continue;
      }
      if (cmd.UserCallback) {
        cmd.UserCallback(&list, &cmd);
        continue;
      }
      const float x0 = std::max(0.0f, (cmd.ClipRect.x - origin.x) * scale.x);
      const float y0 = std::max(0.0f, (cmd.ClipRect.y - origin.y) * scale.y);
      const float x1 = std::min(static_cast<float>(framebufferWidth), (cmd.ClipRect.z - origin.x) * scale.x);
      const float y1 = std::min(static_cast<float>(framebufferHeight), (cmd.ClipRect.w - origin.y) * scale.y);
      // An empty command must stop here: plainAt(0) below reads three indices.
      if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
      // GL counts scissor rows from the bottom: in a framebuffer 600 high, a clip from 100 to 250
      // starts at row 350.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(framebufferHeight) - y1),
                static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
      if (cmd.VtxOffset != vertexOffset) {
        vertexOffset = cmd.VtxOffset;
        setVertexOffset(vertexOffset);
      }
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
      auto draw = [&](bool plain, unsigned firstIndex, unsigned count) {
        use(plain ? plain_ : textured_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), kIndexType,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(firstIndex) * sizeof(ImDrawIdx)));
        (plain ? stats_.plainDraws : stats_.texturedDraws) += 1;
        (plain ? stats_.plainTriangles : stats_.texturedTriangles) += count / 3;
      };
      if (cmd.TextureId != atlas) {
        draw(false, cmd.IdxOffset, cmd.ElemCount);
        continue;
      }
      // On the atlas: runs of triangles wholly on its white pixel, and runs of the others.
      const ImDrawIdx* index = list.IdxBuffer.Data + cmd.IdxOffset;
      // Indices count from the command's vertex offset, so the lookup starts there too.
      const ImDrawVert* vertex = list.VtxBuffer.Data + cmd.VtxOffset;
      auto plainAt = [&](unsigned t) {
        return sameUv(vertex[index[t]].uv, white) && sameUv(vertex[index[t + 1]].uv, white) &&
               sameUv(vertex[index[t + 2]].uv, white);
      };
      unsigned runStart = 0;
      bool runPlain = plainAt(0);
      // Runs keep the triangles' order, which blending depends on. With two plain triangles and
      // then two textured, t = 6 draws the first six indices as plain, and the call after the loop
      // draws the other six.
      for (unsigned t = 3; t < cmd.ElemCount; t += 3) {
        const bool plain = plainAt(t);
        if (plain == runPlain) continue;
        draw(runPlain, cmd.IdxOffset + runStart, t - runStart);
        runStart = t;
        runPlain = plain;
      }
      draw(runPlain, cmd.IdxOffset + runStart, cmd.ElemCount - runStart);
    }
  }
  // Left as the 3D view expects to find it.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace stopline::window
