/*
 * Evaluates a cubic through neighbouring controls and turns the closed curve into evenly spread
 * points. Equal parameter steps do not cover equal distances, so sampling first builds a dense
 * polyline and then walks its length.
 */
#include "core/spline.h"

#include <algorithm>
#include <cmath>

namespace drift {

Vec3 closedSplinePoint(const std::vector<Vec3>& c, float t) {
  const int n = static_cast<int>(c.size());
  if (n == 0) return {};
  int i = static_cast<int>(std::floor(t));
  float u = t - static_cast<float>(i);
  // C++ remainders keep the sign, hence the second one: with n = 4, k = -1 gives (-1 + 4) % 4 = 3,
  // the last control.
  auto at = [&](int k) { return c[static_cast<std::size_t>(((k % n) + n) % n)]; };
  Vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  float u2 = u * u, u3 = u2 * u;
  auto blend1 = [&](float a, float b, float cc, float d) {
    return 0.5f * (2 * b + (-a + cc) * u + (2 * a - 5 * b + 4 * cc - d) * u2 +
                   (-a + 3 * b - 3 * cc + d) * u3);
  };
  return {blend1(p0.x, p1.x, p2.x, p3.x), blend1(p0.y, p1.y, p2.y, p3.y),
          blend1(p0.z, p1.z, p2.z, p3.z)};
}

std::vector<Vec3> sampleClosedSpline(const std::vector<Vec3>& controls, float spacing) {
  const int n = static_cast<int>(controls.size());
  if (n < 3 || spacing <= 0) return controls;
  // Fine steps first, then resample by arc length.
  const int fine = 64;
  std::vector<Vec3> dense;
  dense.reserve(static_cast<std::size_t>(n * fine + 1));
  // The last step, t = n, wraps to the first control, so the closing stretch is measured too.
  for (int i = 0; i <= n * fine; ++i)
    dense.push_back(closedSplinePoint(controls, static_cast<float>(i) / fine));
  float total = 0;
  for (std::size_t i = 1; i < dense.size(); ++i) total += length(dense[i] - dense[i - 1]);
  // Rounding the count spreads the remainder over all gaps: length 101 at spacing 2 gives 51
  // samples, 1.98 apart.
  const int count = std::max(3, static_cast<int>(std::round(total / spacing)));
  const float step = total / static_cast<float>(count);
  std::vector<Vec3> out;
  out.reserve(static_cast<std::size_t>(count));
  out.push_back(dense[0]);
  float walked = 0, next = step;
  for (std::size_t i = 1; i < dense.size() && static_cast<int>(out.size()) < count; ++i) {
    float seg = length(dense[i] - dense[i - 1]);
    // One dense segment may hold several samples. Zero-length segments are skipped to avoid
    // dividing by zero; if all controls coincide, only the first point is returned.
    while (seg > 0 && walked + seg >= next && static_cast<int>(out.size()) < count) {
      float f = (next - walked) / seg;
      out.push_back(blend(dense[i - 1], dense[i], f));
      next += step;
    }
    walked += seg;
  }
  return out;
}

}  // namespace drift
