#pragma once
// Screen-space drawing for the GUI pass, the UI, the ads and the overlay: quads in pixels from
// the top-left, gathered into preallocated arrays and drawn at the end of the frame in batches
// of one kind of quad (plain, image, text: each its own shader) and one texture. A quad joins
// an earlier batch of its kind when nothing gathered after that batch lies under it, so a
// screen of labels on panels takes a draw for the panels and one for the text, not one each,
// and whatever overlaps is still drawn in the order it came.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/gui.h"
#include "core/material_library.h"
#include "platform/render/font.h"

namespace drift::gfx {

class ProgramCache;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class UiBatch {
 public:
  static constexpr int kMaxQuads = 2048;  // the busiest screen, the garage, draws under 200
  static constexpr int kMaxBatches = 512;
  static constexpr int kMaxLines = 64;

  // Needs a current context; `atlas` is the glyph atlas texture that text reads.
  bool init(GLuint atlas, ProgramCache* programs, std::string& error);
  void release();

  void begin(int screenWidth, int screenHeight);
  // A plain panel.
  void rect(Rect r, Color c);
  // A border `thickness` pixels wide inside `r`.
  void frame(Rect r, float thickness, Color c);
  // A texture stretched over `r`, times `c`. `flipV` for pictures rendered by GL, whose first
  // row is the bottom one.
  void image(Rect r, GLuint texture, Color c, bool flipV);
  // Text in `box`: lines split at '\n' and, with `wrap`, at spaces to fit the box's width.
  void text(const Font& font, std::string_view s, Rect box, float pixelSize, HAlign h, VAlign v,
            Color c, bool outline, bool wrap);
  // Draws everything gathered since begin(), in order.
  void flush();

  int quadCount() const { return quads_; }
  int droppedQuads() const { return dropped_; }
  // The batches gathered so far: the draws flush() will make.
  int batchCount() const { return batchCount_; }
  // Puts the quads gathered so far in drawing order (flush() does it first); then the i-th
  // quad drawn.
  void arrange();
  Rect drawnQuad(int i) const;

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
    float mode;
    float soft;  // text: how far the distance field runs over a pixel, times its soft edge
  };
  enum Kind { kPlain, kImage, kText, kKinds };
  struct Batch {
    Kind kind;
    GLuint texture;
    int first, count;
    float x0, y0, x1, y1;  // round all of its quads
  };
  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c,
            int mode, GLuint texture, float soft = 0);

  GLuint programs_[kKinds] = {0, 0, 0}, vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
  GLint screenLocs_[kKinds] = {-1, -1, -1}, texLocs_[kKinds] = {-1, -1, -1};
  int width_ = 1, height_ = 1;
  std::array<Vertex, kMaxQuads * 4> gathered_{};  // in the order they came
  std::array<std::uint16_t, kMaxQuads> batchOf_{};
  std::array<Vertex, kMaxQuads * 4> vertices_{};  // in drawing order, batch by batch
  std::array<Batch, kMaxBatches> batches_{};
  int quads_ = 0, batchCount_ = 0, dropped_ = 0;
  struct Line {
    std::size_t start, end;
    float width;
  };
  std::array<Line, kMaxLines> lines_{};
};

}  // namespace drift::gfx
