/*
 * Bakes font faces into a shared atlas of signed distance fields, and measures and decodes text
 * against them. FaceBake::start() clears the atlas and runs one Font::load() per face, on threads
 * where it can; finish() waits for them and reports a failure. Each load() places its glyphs
 * through its own AtlasBand, so the threads share the pixels without a lock as long as the bands
 * do not overlap. Afterwards glyph(), kerning() and measure() only read the tables that load()
 * filled.
 */
#include "platform/render/font.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace drift::gfx {

namespace {

// Characters baked besides printable ASCII. load() asserts that their number equals kExtraCount,
// so both change together.
constexpr std::uint32_t kExtraCodes[] = {
    0x011E, 0x011F, 0x0130, 0x0131, 0x015E, 0x015F,  // Ğ ğ İ ı Ş ş
    0x2013, 0x2014, 0x2022, 0x2026,                  // – — • …
    0x2190, 0x2191, 0x2192, 0x2193,                  // ← ↑ → ↓
    0x25B2, 0x25B6, 0x25BC, 0x25C0,                  // ▲ ▶ ▼ ◀
    0x2605, 0x2606,                                  // ★ ☆
};

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // Refuses an empty file as well as a failed ftell, which gives -1.
  if (size <= 0) {
    std::fclose(f);
    return false;
  }
  out.resize(static_cast<std::size_t>(size));
  const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

}  // namespace

// Fills the band in rows from left to right, leaving one texel between neighbours so that
// filtering does not mix them. In an atlas 64 wide, a glyph 24 wide at penX 40 would need 65, so
// it starts a new row. On false, x and y are left alone.
bool AtlasBand::allocate(int width, int w, int h, int& x, int& y) {
  if (penX + w + 1 > width) {
    penX = 1;
    penY += rowHeight + 1;
    rowHeight = 0;
  }
  if (penY + h + 1 > bottom || w + 2 > width) return false;
  x = penX;
  y = penY;
  penX += w + 1;
  if (h > rowHeight) rowHeight = h;
  return true;
}

bool Font::load(const std::string& path, GlyphAtlas& atlas, AtlasBand band, std::string& error) {
  static_assert(sizeof(kExtraCodes) / sizeof(kExtraCodes[0]) == kExtraCount);
  // stb_truetype keeps a pointer into this buffer, so it has to live until the baking and kerning
  // below are done.
  std::vector<unsigned char> data;
  if (!readFile(path, data)) {
    error = "cannot read font " + path;
    return false;
  }
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    error = "not a font: " + path;
    return false;
  }
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = static_cast<float>(ascent) * scale;
  // descent is negative below the baseline, so subtracting it adds to the height.
  lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;

  auto bake = [&](std::uint32_t code, Glyph& g) -> bool {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(code));
    // Index 0 is the face's missing-glyph shape. The space is let through regardless, so that it
    // has an advance.
    if (index == 0 && code != ' ') return true;  // not in this face: stays absent
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale;
    g.present = true;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The outline sits at value 128, and the field falls to 0 kPadding texels outside it.
    unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, index, kPadding, 128, 128.0f / kPadding,
                                           &w, &h, &xoff, &yoff);
    if (!sdf) return true;  // blank, like the space
    int x = 0, y = 0;
    if (!band.allocate(atlas.width, w, h, x, y)) {
      stbtt_FreeSDF(sdf, nullptr);
      error = "glyph atlas full while baking " + path;
      return false;
    }
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        atlas.pixels[static_cast<std::size_t>((y + row) * atlas.width + x + col)] =
            sdf[row * w + col];
    stbtt_FreeSDF(sdf, nullptr);
    // The quad's corners are in pixels at kBakeSize, relative to the pen on the baseline.
    g.x0 = static_cast<float>(xoff);
    g.y0 = static_cast<float>(yoff);
    g.x1 = static_cast<float>(xoff + w);
    g.y1 = static_cast<float>(yoff + h);
    const float aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
    g.u0 = static_cast<float>(x) / aw;
    g.v0 = static_cast<float>(y) / ah;
    g.u1 = static_cast<float>(x + w) / aw;
    g.v1 = static_cast<float>(y + h) / ah;
    return true;
  };

  for (std::uint32_t c = 32; c < 127; ++c)
    if (!bake(c, direct_[c])) return false;
  for (std::size_t i = 0; i < kExtraCount; ++i) {
    extraCodes_[i] = kExtraCodes[i];
    if (!bake(kExtraCodes[i], extra_[i])) return false;
  }
  for (int a = 0; a < 95; ++a)
    for (int b = 0; b < 95; ++b) {
      const float k = static_cast<float>(stbtt_GetCodepointKernAdvance(&info, a + 32, b + 32));
      // Kept in quarter pixels at bake size to fit a byte: -1.3 px becomes -5 and reads back as
      // -1.25. The range is about 32 px either way.
      kern_[static_cast<std::size_t>(a * 95 + b)] =
          static_cast<std::int8_t>(std::lround(k * scale * 4));
    }
  return true;
}

const Glyph& Font::glyph(std::uint32_t code) const {
  if (code < kDirect) {
    if (direct_[code].present) return direct_[code];
  } else {
    for (std::size_t i = 0; i < kExtraCount; ++i)
      if (extraCodes_[i] == code && extra_[i].present) return extra_[i];
  }
  // Characters that were not baked, or that the face lacks, show as a question mark.
  return direct_['?'];
}

float Font::kerning(std::uint32_t a, std::uint32_t b) const {
  if (a < 32 || a > 126 || b < 32 || b > 126) return 0;
  // Row a, column b of a 95 by 95 table, less the offset of 32: the pair A, V (65, 86) is entry 33
  // * 95 + 54 = 3189.
  return static_cast<float>(kern_[(a - 32) * 95 + (b - 32)]) * 0.25f;
}

float Font::measure(std::string_view text, float pixelSize) const {
  const float s = pixelSize / kBakeSize;
  float width = 0;
  // Code 0 lies outside the kerned range, so the first character gets no kerning.
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t c = nextCodepoint(text, i);
    width += (glyph(c).advance + kerning(previous, c)) * s;
    previous = c;
  }
  return width;
}

FaceBake::~FaceBake() {
  // Destroying a std::thread that is still joinable ends the program, and the bakes write into
  // this object.
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void FaceBake::start(GlyphAtlas& atlas, const std::array<Face, kFaces>& faces) {
  started_ = true;
  // Sized before any thread starts, since a later resize could move the pixels while they are
  // being written. The atlas is held by reference, so it must stay in place until finish().
  atlas.pixels.assign(static_cast<std::size_t>(atlas.width * atlas.height), 0);
  for (int i = 0; i < kFaces; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ok_[k] = false;
    errors_[k].clear();
    auto bake = [this, &atlas, face = faces[k], k] {
      ok_[k] = face.font->load(face.path, atlas, AtlasBand(face.top, face.bottom), errors_[k]);
    };
    try {
      threads_[k] = std::thread(bake);
    } catch (const std::system_error&) {
      bake();  // no thread to be had: bake here, only slower
    }
  }
}

bool FaceBake::finish(std::string& error) {
  // Joining comes first: only then are ok_ and errors_ settled and readable from this thread.
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  started_ = false;
  for (int i = 0; i < kFaces; ++i)
    if (!ok_[static_cast<std::size_t>(i)]) {
      // If several faces failed, the first in order is the one reported.
      error = errors_[static_cast<std::size_t>(i)];
      return false;
    }
  return true;
}

// Decodes the UTF-8 character at i and moves i past it; i must be inside s. The bytes C4 9F give
// (4 << 6) | 0x1F = 0x11F, the letter ğ.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The low six bits of a continuation byte, or -1 if it is of another kind or past the end.
  auto cont = [&](std::size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    const int c1 = cont(1);
    if (c1 >= 0) {
      i += 2;
      return (static_cast<std::uint32_t>(b0 & 0x1F) << 6) | static_cast<std::uint32_t>(c1);
    }
  } else if ((b0 & 0xF0) == 0xE0) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
    if (c2 >= 0) {
      i += 3;
      return (static_cast<std::uint32_t>(b0 & 0x0F) << 12) | (static_cast<std::uint32_t>(c1) << 6) |
             static_cast<std::uint32_t>(c2);
    }
  } else if ((b0 & 0xF8) == 0xF0) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
    if (c3 >= 0) {
      i += 4;
      return (static_cast<std::uint32_t>(b0 & 0x07) << 18) |
             (static_cast<std::uint32_t>(c1) << 12) | (static_cast<std::uint32_t>(c2) << 6) |
             static_cast<std::uint32_t>(c3);
    }
  }
  // A stray or cut-off sequence uses up just one byte, so loops over the text still advance and
  // decoding resumes at the next byte. E2 80 at the end of a string gives two question marks.
  ++i;
  return '?';
}

}  // namespace drift::gfx
