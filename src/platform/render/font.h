#pragma once
// Text faces baked once into a shared distance-field atlas with stb_truetype, so one bake draws
// crisp text at every size. Glyph metrics are kept in atlas pixels at the bake size; drawing
// scales them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace drift::gfx {

struct Glyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad from the pen on the baseline, y down
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float advance = 0;
  bool present = false;
};

// One-channel atlas that several faces share, each baking into its own band of rows so that
// faces can bake at once on separate threads.
struct GlyphAtlas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// Shelf packing inside rows [top, bottom) of an atlas.
struct AtlasBand {
  int top = 0, bottom = 0;
  int penX = 1, penY = 1, rowHeight = 0;
  AtlasBand(int firstRow, int endRow) : top(firstRow), bottom(endRow), penY(firstRow + 1) {}
  // Reserves a w × h block of an atlas `width` wide; false when the band is full.
  bool allocate(int width, int w, int h, int& x, int& y);
};

class Font {
 public:
  static constexpr float kBakeSize = 40;  // pixels from ascender to descender
  static constexpr int kPadding = 5;      // distance-field reach, in atlas pixels

  // Reads the face and bakes its glyphs into `band` of `atlas`, whose pixels are already
  // allocated; false with `error` set. Safe beside another face's load into another band.
  bool load(const std::string& path, GlyphAtlas& atlas, AtlasBand band, std::string& error);

  // A glyph of the face, or the face's question mark when it has none.
  const Glyph& glyph(std::uint32_t codepoint) const;
  // Kerning between two printable ASCII characters, in bake pixels.
  float kerning(std::uint32_t a, std::uint32_t b) const;
  float ascent() const { return ascent_; }
  float lineHeight() const { return lineHeight_; }

  // Width of one line of `text` (UTF-8, no line breaks) at `pixelSize`.
  float measure(std::string_view text, float pixelSize) const;

 private:
  // Printable ASCII is all the game's texts use, so that is what is baked; the rest of Latin-1
  // draws as the question mark.
  static constexpr std::uint32_t kDirect = 128;
  std::array<Glyph, kDirect> direct_{};
  // The few glyphs past ASCII the game may write (Turkish letters, arrows, stars, dashes).
  static constexpr std::size_t kExtraCount = 20;
  std::array<std::uint32_t, kExtraCount> extraCodes_{};
  std::array<Glyph, kExtraCount> extra_{};
  std::array<std::int8_t, 95 * 95> kern_{};
  float ascent_ = 0, lineHeight_ = 0;
};

// Bakes faces into bands of one atlas, each face on its own thread, so that the bake runs
// while the window and the GL context are being made. finish() waits for them.
class FaceBake {
 public:
  struct Face {
    std::string path;
    Font* font = nullptr;
    int top = 0, bottom = 0;  // the face's band of atlas rows
  };
  static constexpr int kFaces = 2;

  FaceBake() = default;
  FaceBake(const FaceBake&) = delete;
  FaceBake& operator=(const FaceBake&) = delete;
  ~FaceBake();

  // `atlas` gets its pixels here; it and the fonts must stay put until finish().
  void start(GlyphAtlas& atlas, const std::array<Face, kFaces>& faces);
  bool started() const { return started_; }
  // Waits for the bake; false with the first face's error when one failed.
  bool finish(std::string& error);

 private:
  std::array<std::thread, kFaces> threads_;
  std::array<std::string, kFaces> errors_;
  std::array<bool, kFaces> ok_{};
  bool started_ = false;
};

// Decodes one UTF-8 character at `i` and moves past it; bad bytes read as '?'.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i);

}  // namespace drift::gfx
