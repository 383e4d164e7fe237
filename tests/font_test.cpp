// The text faces' bake: both faces at once, each in its own band of the shared atlas.
#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <string>

namespace drift::gfx {
namespace {

constexpr int kWidth = 1024, kHeight = 512;
const std::string kFonts = std::string(DRIFT_TEST_ASSETS) + "/fonts/";

struct Baked {
  GlyphAtlas atlas;
  Font regular, bold;
  std::string error;
  bool ok = false;
};

void bake(Baked& b, const std::string& regularFile, const std::string& boldFile) {
  b.atlas.width = kWidth;
  b.atlas.height = kHeight;
  FaceBake faces;
  faces.start(b.atlas, {FaceBake::Face{kFonts + regularFile, &b.regular, 0, kHeight / 2},
                        FaceBake::Face{kFonts + boldFile, &b.bold, kHeight / 2, kHeight}});
  b.ok = faces.finish(b.error);
}

// Every glyph that draws lies inside its face's band, and the band holds something.
void expectInBand(const Font& font, std::uint32_t code, int top, int bottom) {
  const Glyph& g = font.glyph(code);
  EXPECT_TRUE(g.present) << code;
  if (g.u1 <= g.u0) return;  // blank, like the space
  EXPECT_GE(g.v0 * kHeight, top) << code;
  EXPECT_LE(g.v1 * kHeight, bottom) << code;
  EXPECT_GT(g.u0, 0.0f) << code;
  EXPECT_LT(g.u1, 1.0f) << code;
}

TEST(FaceBake, BothFacesBakeEveryPrintableCharacterIntoTheirOwnBand) {
  Baked b;
  bake(b, "DejaVuSans.ttf", "DejaVuSans-Bold.ttf");
  ASSERT_TRUE(b.ok) << b.error;
  for (std::uint32_t c = 33; c < 127; ++c) {
    expectInBand(b.regular, c, 0, kHeight / 2);
    expectInBand(b.bold, c, kHeight / 2, kHeight);
    EXPECT_GT(b.regular.glyph(c).advance, 0) << c;
  }
  for (std::uint32_t c : {0x2605u, 0x2192u, 0x011Eu}) {  // ★ → Ğ
    expectInBand(b.regular, c, 0, kHeight / 2);
    expectInBand(b.bold, c, kHeight / 2, kHeight);
  }
  // The bold face is wider, so the faces really are the two files.
  EXPECT_GT(b.bold.measure("DRIFTING!", 40), b.regular.measure("DRIFTING!", 40));
  // Past ASCII only the extras are baked; the rest draws as the question mark.
  EXPECT_EQ(&b.regular.glyph(0xE9), &b.regular.glyph('?'));
  EXPECT_EQ(&b.regular.glyph(0x4E00), &b.regular.glyph('?'));

  // Some pixels of each band are ink (a distance field is 128 and up inside a glyph).
  auto inkIn = [&](int top, int bottom) {
    int ink = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (b.atlas.pixels[static_cast<std::size_t>(y * kWidth + x)] >= 128) ++ink;
    return ink;
  };
  EXPECT_GT(inkIn(0, kHeight / 2), 1000);
  EXPECT_GT(inkIn(kHeight / 2, kHeight), 1000);
}

TEST(FaceBake, AMissingFaceFailsTheBakeWithItsName) {
  for (const auto& [regular, bold] :
       {std::pair{"none.ttf", "DejaVuSans-Bold.ttf"}, std::pair{"DejaVuSans.ttf", "none.ttf"}}) {
    Baked b;
    bake(b, regular, bold);
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.error.find("none.ttf"), std::string::npos) << b.error;
  }
}

TEST(FaceBake, ABandTooSmallFailsRatherThanSpillingIntoTheNext) {
  GlyphAtlas atlas;
  atlas.width = kWidth;
  atlas.height = 64;
  atlas.pixels.assign(static_cast<std::size_t>(kWidth * 64), 0);
  Font font;
  std::string error;
  EXPECT_FALSE(font.load(kFonts + "DejaVuSans.ttf", atlas, AtlasBand(0, 32), error));
  EXPECT_NE(error.find("atlas full"), std::string::npos) << error;
  for (int y = 32; y < 64; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(atlas.pixels[static_cast<std::size_t>(y * kWidth + x)], 0) << x << "," << y;
}

}  // namespace
}  // namespace drift::gfx
