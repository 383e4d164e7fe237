#pragma once
// Where on a view's picture the sky can show. Below the horizon the sky is the horizon's colour,
// the colour a view is cleared to (the sun stands too high for its glow to reach down there:
// sunGlowAtHorizon()), so only pixels whose rays point above the horizon need it drawn. Some
// software renderers (SwiftShader in a browser) shade every pixel a triangle covers before the
// depth test turns it away, so a full-screen sky costs a full screen of shading there however
// little of it shows; kept to this box, it costs about the part above the horizon.
#include "platform/render/math3d.h"

namespace drift::gfx {

// A rectangle of pixels, GL's way: from the bottom-left.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The pixels of a w × h perspective view, `invViewProj` its inverse view-projection, whose rays
// point above the horizon, with a pixel to spare each way; empty when none do.
PixelBox skyExtent(const Mat4& invViewProj, int w, int h);

// How bright the sky shader's sun disc is at its brightest on the horizon (0 to 1).
float sunGlowAtHorizon(Vec3 sunDir);

}  // namespace drift::gfx
