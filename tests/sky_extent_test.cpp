#include "platform/render/sky_extent.h"

#include <gtest/gtest.h>

#include "platform/render/lighting.h"
#include "platform/render/view.h"

namespace drift::gfx {
namespace {

// The rise of the ray through pixel (px, py)'s centre, the way the sky shader reckons it.
float pixelRise(const Mat4& inv, int px, int py, int w, int h) {
  const float x = (static_cast<float>(px) + 0.5f) / static_cast<float>(w) * 2 - 1;
  const float y = (static_cast<float>(py) + 0.5f) / static_cast<float>(h) * 2 - 1;
  auto height = [&](float z) {
    const float wc = inv.at(3, 0) * x + inv.at(3, 1) * y + inv.at(3, 2) * z + inv.at(3, 3);
    return (inv.at(1, 0) * x + inv.at(1, 1) * y + inv.at(1, 2) * z + inv.at(1, 3)) / wc;
  };
  return height(1) - height(-1);
}

TEST(SkyExtentTest, HoldsEveryPixelAboveTheHorizonAndLittleBelow) {
  constexpr int w = 422, h = 195;  // the phone's shape, small enough to check every pixel
  struct Case {
    const char* name;
    Vec3 euler;   // pitch (down), yaw, roll in degrees
    float share;  // of the picture's rows the box should span, roughly
  } cases[] = {
      {"level", {0, 30, 0}, 0.5f},          {"chase camera", {12, 200, 0}, 0.25f},
      {"rolled", {8, 0, 25}, -1},           {"upside down", {0, 0, 180}, 0.5f},
      {"looking up", {-70, 0, 0}, 1.0f},    {"straight down", {90, 0, 0}, 0.0f},
      {"steeply down", {60, 45, 10}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const View v = makeView({0, 2, 0}, Quat::euler(c.euler), nullptr, w, h);
    const Mat4 inv = inverted(v.viewProj);
    const PixelBox box = skyExtent(inv, w, h);
    int above = 0, boxBelow = 0, outside = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        const bool sky = pixelRise(inv, px, py, w, h) > 0;
        const bool in =
            px >= box.x && px < box.x + box.width && py >= box.y && py < box.y + box.height;
        above += sky;
        boxBelow += in && !sky;
        outside += sky && !in;
      }
    EXPECT_EQ(outside, 0) << "pixels showing sky outside the box";
    EXPECT_EQ(box.empty(), above == 0);
    if (c.share >= 0) {
      EXPECT_NEAR(static_cast<float>(box.height) / h, c.share, 0.1f);
    }
    // A straight horizon leaves the box a triangle's worth below it at most, besides the spare.
    if (c.euler.z == 0 || c.euler.z == 180) {
      EXPECT_LE(boxBelow, 3 * (w + h));
    }
  }
}

TEST(SkyExtentTest, TheSunsGlowStaysAboveTheHorizon) {
  // Below the horizon the clear colour stands for the sky, which holds while the disc's glow
  // there is under half a step of an 8-bit colour.
  EXPECT_LT(sunGlowAtHorizon(kSunDir), 0.5f / 255);
  EXPECT_GT(sunGlowAtHorizon({1, 0.05f, 0}), 0.5f / 255);  // a sun that low would show
}

}  // namespace
}  // namespace drift::gfx
