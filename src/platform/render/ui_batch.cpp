/*
 * Turns panels, images and text into textured quads and draws them with few GL calls. Between
 * begin() and flush(), rect(), frame(), image() and text() all end in quad(), which picks a batch
 * for each quad and stores its corners in order of arrival. flush() has arrange() copy them batch
 * by batch into a second array, uploads that and makes one draw a batch. init() must have
 * succeeded first, and a quad that finds no room is counted, not drawn.
 */
#include "platform/render/ui_batch.h"

#include <algorithm>
#include <vector>

#include "platform/render/gl_util.h"
#include "platform/render/shaders.h"

namespace drift::gfx {

namespace {
// Written into every vertex rather than set per draw, so outlined and ordinary text share the
// kText batches.
constexpr int kModeImage = 0, kModeText = 1, kModeOutlined = 2, kModePlain = 3;

}  // namespace

bool UiBatch::init(GLuint atlas, ProgramCache* programs, std::string& error) {
  atlas_ = atlas;
  // In the order of Kind, since a batch's kind indexes the program built here.
  const char* fragments[kKinds] = {shaders::kUiPlainFragment, shaders::kUiImageFragment,
                                   shaders::kUiFragment};
  for (int k = 0; k < kKinds; ++k) {
    programs_[k] = buildProgram("ui", shaders::kUiVertex, fragments[k], error, programs);
    if (!programs_[k]) return false;
    screenLocs_[k] = glGetUniformLocation(programs_[k], "u_screen");
    texLocs_[k] = glGetUniformLocation(programs_[k], "u_tex");
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  // The array object stays bound while the index buffer and attributes are set, so it remembers
  // both and flush() need bind no index buffer.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(vertices_)), nullptr,
               GL_DYNAMIC_DRAW);
  // Every quad has the same four-corner layout, so the indices are made once for kMaxQuads and
  // never change.
  std::vector<unsigned int> indices(static_cast<std::size_t>(kMaxQuads) * 6);
  fillQuadIndices(indices.data(), kMaxQuads);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)), indices.data(),
               GL_STATIC_DRAW);
  // The offsets below follow Vertex: position at 0, texture place at 8, colour bytes at 16, mode
  // at 20, soft at 24. A change to that struct must be made here too.
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
  glBindVertexArray(0);
  return true;
}

// Each name is tested and zeroed, so this also suits an init() that stopped halfway, and a second
// call. The atlas is not deleted here.
void UiBatch::release() {
  for (GLuint& p : programs_) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vao_ = vbo_ = ibo_ = 0;
}

void UiBatch::begin(int w, int h) {
  width_ = w > 0 ? w : 1;
  height_ = h > 0 ? h : 1;
  quads_ = batchCount_ = dropped_ = 0;
}

void UiBatch::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   Color c, int mode, GLuint texture, float soft) {
  // Dropping here keeps the writes inside the arrays, whose size is fixed.
  if (quads_ >= kMaxQuads) {
    ++dropped_;
    return;
  }
  // The latest batch this quad may join: one of its kind and texture (a plain panel reads no
  // texture) with nothing gathered since under the quad; else a new one.
  const Kind kind = mode == kModePlain ? kPlain : mode == kModeImage ? kImage : kText;
  // A rectangle of negative size has its corners swapped; the overlap tests need them in order,
  // while the vertices below keep the order given.
  const float qx0 = std::min(x0, x1), qx1 = std::max(x0, x1);
  const float qy0 = std::min(y0, y1), qy1 = std::max(y0, y1);
  int join = -1;
  // Walks back from the newest batch. Take a panel, its label, then a second panel: clear of the
  // label, it passes the text batch and joins the first panel's; over the label, the walk stops
  // and it gets a new batch. The kind is tested before the overlap because quads within a batch
  // keep their order anyway.
  for (int b = batchCount_ - 1; b >= 0; --b) {
    const Batch& x = batches_[static_cast<std::size_t>(b)];
    if (x.kind == kind && (kind == kPlain || x.texture == texture)) {
      join = b;
      break;
    }
    // Strict comparisons, so boxes that only share an edge do not overlap. The box is round the
    // whole batch, so a gap between its quads counts as covered: that may cost a draw, never the
    // order.
    if (x.x0 < qx1 && qx0 < x.x1 && x.y0 < qy1 && qy0 < x.y1) break;
  }
  if (join < 0) {
    // With the batches used up, only quads that need a new one are lost; others still join.
    if (batchCount_ == kMaxBatches) {
      ++dropped_;
      return;
    }
    join = batchCount_++;
    batches_[static_cast<std::size_t>(join)] = {
        kind, kind == kPlain ? atlas_ : texture, 0, 0, qx0, qy0, qx1, qy1};
  }
  Batch& batch = batches_[static_cast<std::size_t>(join)];
  ++batch.count;
  batch.x0 = std::min(batch.x0, qx0);
  batch.y0 = std::min(batch.y0, qy0);
  batch.x1 = std::max(batch.x1, qx1);
  batch.y1 = std::max(batch.y1, qy1);
  batchOf_[static_cast<std::size_t>(quads_)] = static_cast<std::uint16_t>(join);
  const std::uint8_t r = unitByte(c.r), g = unitByte(c.g), b = unitByte(c.b), a = unitByte(c.a);
  const auto m = static_cast<float>(mode);
  Vertex* v = &gathered_[static_cast<std::size_t>(quads_) * 4];
  v[0] = {x0, y0, u0, v0, r, g, b, a, m, soft};
  v[1] = {x1, y0, u1, v0, r, g, b, a, m, soft};
  v[2] = {x1, y1, u1, v1, r, g, b, a, m, soft};
  v[3] = {x0, y1, u0, v1, r, g, b, a, m, soft};
  ++quads_;
}

void UiBatch::rect(Rect r, Color c) {
  quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 0, 0, c, kModePlain, 0);
}

void UiBatch::frame(Rect r, float t, Color c) {
  rect({r.x, r.y, r.width, t}, c);
  rect({r.x, r.y + r.height - t, r.width, t}, c);
  // The sides stop short of the top and bottom strips, so a translucent colour is not laid twice
  // at the corners. For a height of 40 and t of 2 they are 36 high.
  rect({r.x, r.y + t, t, r.height - 2 * t}, c);
  rect({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, c);
}

void UiBatch::image(Rect r, GLuint texture, Color c, bool flipV) {
  quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, flipV ? 1.0f : 0.0f, 1, flipV ? 0.0f : 1.0f, c,
       kModeImage, texture);
}

void UiBatch::text(const Font& font, std::string_view s, Rect box, float pixelSize, HAlign h,
                   VAlign va, Color c, bool outline, bool wrap) {
  if (s.empty() || pixelSize <= 0) return;
  const float scale = pixelSize / Font::kBakeSize;
  // Lay the lines out first: where each starts and ends, and how wide it is.
  int count = 0;
  auto push = [&](std::size_t start, std::size_t end, float width) {
    // Lines past kMaxLines are left out, and out of the height used for alignment too.
    if (count < kMaxLines) lines_[static_cast<std::size_t>(count++)] = {start, end, width};
  };
  std::size_t lineStart = 0, lastSpace = std::string_view::npos;
  float width = 0, widthAtSpace = 0;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t next = i;
    const std::uint32_t cp = nextCodepoint(s, next);
    if (cp == '\n') {
      push(lineStart, i, width);
      lineStart = next;
      width = 0;
      lastSpace = std::string_view::npos;
      previous = 0;
      i = next;
      continue;
    }
    const float advance = (font.glyph(cp).advance + font.kerning(previous, cp)) * scale;
    // A space never starts a wrap, and a word wider than the box with no space before it runs over
    // the edge.
    if (wrap && cp != ' ' && width + advance > box.width && lastSpace != std::string_view::npos) {
      push(lineStart, lastSpace, widthAtSpace);
      lineStart = lastSpace + 1;
      lastSpace = std::string_view::npos;
      // The part of the word already walked now opens the new line, so its width is measured
      // afresh.
      width = font.measure(s.substr(lineStart, i - lineStart), pixelSize);
    }
    if (cp == ' ') {
      lastSpace = i;
      widthAtSpace = width;
    }
    width += advance;
    previous = cp;
    i = next;
  }
  // The last line has no break to end it; text ending in '\n' thus gets an empty line that still
  // adds height.
  push(lineStart, s.size(), width);

  const float lineHeight = font.lineHeight() * scale;
  const float total = lineHeight * static_cast<float>(count);
  float top = box.y;
  if (va == VAlign::Middle) top = box.y + (box.height - total) * 0.5f;
  if (va == VAlign::Bottom) top = box.y + box.height - total;
  const int mode = outline ? kModeOutlined : kModeText;
  // The field's edge one pixel soft at this size: what it changes by over a pixel, a little
  // more for a slant, as the screen's own derivatives would find, without their cost a pixel.
  const float perPixel = 128.0f / Font::kPadding / 255.0f / scale;
  // Twice the pixel size halves this, until the lower limit holds.
  const float soft = std::clamp(perPixel * 0.75f * 1.25f, 1e-3f, 0.25f);
  for (int l = 0; l < count; ++l) {
    const Line& line = lines_[static_cast<std::size_t>(l)];
    float pen = box.x;
    if (h == HAlign::Center) pen = box.x + (box.width - line.width) * 0.5f;
    if (h == HAlign::Right) pen = box.x + box.width - line.width;
    const float baseline = top + lineHeight * static_cast<float>(l) + font.ascent() * scale;
    previous = 0;
    for (std::size_t i = line.start; i < line.end;) {
      const std::uint32_t cp = nextCodepoint(s, i);
      const Glyph& g = font.glyph(cp);
      pen += font.kerning(previous, cp) * scale;
      // A glyph with no width in the atlas only moves the pen.
      if (g.u1 > g.u0)
        quad(pen + g.x0 * scale, baseline + g.y0 * scale, pen + g.x1 * scale,
             baseline + g.y1 * scale, g.u0, g.v0, g.u1, g.v1, c, mode, atlas_, soft);
      pen += g.advance * scale;
      previous = cp;
    }
  }
}

void UiBatch::arrange() {
  // Each quad to the next free place of its batch: in the order they came within a batch.
  std::array<int, kMaxBatches> next{};
  // A counting sort: batches of 3 and 2 quads start at 0 and 3, and each quad then takes its
  // batch's next place. The gathered array is left as it was, so this can run again after more
  // quads.
  int first = 0;
  for (int b = 0; b < batchCount_; ++b) {
    Batch& batch = batches_[static_cast<std::size_t>(b)];
    batch.first = next[static_cast<std::size_t>(b)] = first;
    first += batch.count;
  }
  for (int q = 0; q < quads_; ++q) {
    const int at = next[batchOf_[static_cast<std::size_t>(q)]]++;
    std::copy_n(&gathered_[static_cast<std::size_t>(q) * 4], 4,
                &vertices_[static_cast<std::size_t>(at) * 4]);
  }
}

// Reads the arranged array, so arrange() must follow the last quad added; `i` is not checked.
Rect UiBatch::drawnQuad(int i) const {
  const Vertex* v = &vertices_[static_cast<std::size_t>(i) * 4];
  return {v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y};
}

void UiBatch::flush() {
  if (quads_ == 0) return;
  arrange();
  // Uniforms belong to a program, so each of the three needs its own.
  for (int k = 0; k < kKinds; ++k) {
    glUseProgram(programs_[k]);
    glUniform2f(screenLocs_[k], static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(texLocs_[k], 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(static_cast<std::size_t>(quads_) * 4 * sizeof(Vertex)),
                  vertices_.data());
  for (int b = 0; b < batchCount_; ++b) {
    const Batch& batch = batches_[static_cast<std::size_t>(b)];
    glUseProgram(programs_[batch.kind]);
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    // The offset is in bytes: a batch whose first quad is 3 starts 18 indices in, at byte 72.
    glDrawElements(GL_TRIANGLES, batch.count * 6, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.first) * 6 *
                                           sizeof(unsigned int)));
  }
  glBindVertexArray(0);
  // The dropped count stays readable until the next begin().
  quads_ = batchCount_ = 0;
}

}  // namespace drift::gfx
