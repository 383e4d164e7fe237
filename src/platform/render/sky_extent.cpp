#include "platform/render/sky_extent.h"

#include <algorithm>
#include <cmath>

namespace drift::gfx {

namespace {

// The upward part of the ray through (x, y) in normalized device coordinates, as the sky's
// vertex shader works it out: from the near plane to the far one.
float rise(const Mat4& inv, float x, float y) {
  auto height = [&](float z) {
    const float w = inv.at(3, 0) * x + inv.at(3, 1) * y + inv.at(3, 2) * z + inv.at(3, 3);
    return (inv.at(1, 0) * x + inv.at(1, 1) * y + inv.at(1, 2) * z + inv.at(1, 3)) / w;
  };
  return height(1) - height(-1);
}

}  // namespace

PixelBox skyExtent(const Mat4& inv, int w, int h) {
  // The rise is linear across the picture, so the part above the horizon is the screen's
  // rectangle cut by one straight line: its corners above, and where its edges cross.
  const float cx[4] = {-1, 1, 1, -1}, cy[4] = {-1, -1, 1, 1};
  float d[4];
  for (int i = 0; i < 4; ++i) d[i] = rise(inv, cx[i], cy[i]);
  float x0 = 2, x1 = -2, y0 = 2, y1 = -2;
  auto take = [&](float x, float y) {
    x0 = std::fmin(x0, x);
    x1 = std::fmax(x1, x);
    y0 = std::fmin(y0, y);
    y1 = std::fmax(y1, y);
  };
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    if (d[i] > 0) take(cx[i], cy[i]);
    if ((d[i] > 0) != (d[j] > 0)) {
      const float t = d[i] / (d[i] - d[j]);
      take(cx[i] + (cx[j] - cx[i]) * t, cy[i] + (cy[j] - cy[i]) * t);
    }
  }
  if (x0 > x1) return {};
  auto pixel = [](float ndc, int size, float spare) {
    const float p = std::floor((ndc + 1) * 0.5f * static_cast<float>(size) + spare);
    return std::clamp(static_cast<int>(p), 0, size);
  };
  PixelBox box;
  box.x = pixel(x0, w, -1);
  box.y = pixel(y0, h, -1);
  box.width = pixel(x1, w, 2) - box.x;
  box.height = pixel(y1, h, 2) - box.y;
  return box;
}

float sunGlowAtHorizon(Vec3 sunDir) {
  // The sky shader's disc, exp2(577 (cos - 1)), at the horizon's point nearest the sun.
  const float up = sunDir.y / length(sunDir);
  const float nearest = up > 0 ? std::sqrt(std::fmax(1 - up * up, 0.0f)) : 1.0f;
  return std::exp2(577.0f * (nearest - 1));
}

}  // namespace drift::gfx
