#include "vehicle/collider_hull.h"

#include <cmath>

namespace drift {

namespace {
constexpr int kArcSteps = 4;  // segments a quarter of each rounded end
constexpr float kQuarterTurn = 1.57079632679f;
}  // namespace

std::vector<Vec3> colliderHull(Vec3 size, float chamfer, float rounding) {
  const Vec3 h = size * 0.5f;
  const float radius = clamp01(rounding) * h.x;
  std::vector<Vec3> points;
  // One outline a level: the full one through the middle, the drawn-in ones at top and bottom.
  auto outline = [&](float y, float inset) {
    const float r = std::fmax(radius - inset, 0.0f);
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const float cx = sx * (h.x - radius), cz = sz * (h.z - radius);
        if (r <= 0) {
          points.push_back({sx * (h.x - inset), y, sz * (h.z - inset)});
          continue;
        }
        for (int k = 0; k <= kArcSteps; ++k) {
          const float a = kQuarterTurn * static_cast<float>(k) / kArcSteps;
          points.push_back({cx + sx * r * std::cos(a), y, cz + sz * r * std::sin(a)});
        }
      }
  };
  outline(0, 0);
  outline(h.y, chamfer);
  outline(-h.y, chamfer);
  return points;
}

}  // namespace drift
