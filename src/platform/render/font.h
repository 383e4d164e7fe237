#pragma once
// Text faces baked once into a shared distance-field atlas with stb_truetype, so one bake draws
// crisp text at every size. Glyph metrics are kept in atlas pixels at the bake size; drawing
// scales them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drift::gfx {

struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad from the pen on the baseline, y down
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  bool present = false;
};

// One-channel atlas that several faces share.
struct GlyphAtlas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  int penX = 1, penY = 1, rowHeight = 0;  // shelf packing
  // Reserves a w × h block; false when the atlas is full.
  bool allocate(int w, int h, int& x, int& y);
};

class Font {
 public:
  static constexpr float kBakeSize = 40;  // pixels from ascender to descender
  static constexpr int kPadding = 5;      // distance-field reach, in atlas pixels

  // Reads the face and bakes its glyphs into `atlas`; false with `error` set.
  bool load(const std::string& path, GlyphAtlas& atlas, std::string& error);

  // A glyph of the face, or the face's question mark when it has none.
  const Glyph& glyph(std::uint32_t codepoint) const;
  // Kerning between two printable ASCII characters, in bake pixels.
  float kerning(std::uint32_t a, std::uint32_t b) const;
  float ascent() const { return ascent_; }
  float lineHeight() const { return lineHeight_; }

  // Width of one line of `text` (UTF-8, no line breaks) at `pixelSize`.
  float measure(std::string_view text, float pixelSize) const;

 private:
  static constexpr std::uint32_t kDirect = 256;
  std::array<Glyph, kDirect> direct_{};
  // The few glyphs past Latin-1 the game writes (Turkish letters, arrows, stars, dashes).
  static constexpr std::size_t kExtraCount = 20;
  std::array<std::uint32_t, kExtraCount> extraCodes_{};
  std::array<Glyph, kExtraCount> extra_{};
  std::array<std::int8_t, 95 * 95> kern_{};
  float ascent_ = 0, lineHeight_ = 0;
};

// Decodes one UTF-8 character at `i` and moves past it; bad bytes read as '?'.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i);

}  // namespace drift::gfx
