// A still prop's shadow on flat ground: the union of what its boxes throw, laid once with a soft
// edge round the union only, and what stands in it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/render/ground_shade.h"
#include "platform/render/math3d.h"

namespace drift::gfx {
namespace {

constexpr float kAlpha = 0.5f, kSoft = 0.1f;

std::array<Vec3, 8> box(Vec3 low, Vec3 high) {
  std::array<Vec3, 8> c;
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = boxCorner(low, high, static_cast<int>(i));
  return c;
}

// Areas on the ground of the veil's dark inside and of its fading edge.
struct Laid {
  double inside = 0, edge = 0;
};
Laid laid(const GroundShade& s) {
  MeshBuilder m;
  s.lay(m, kAlpha, kSoft, 0.02f);
  Laid out;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const Vertex& a = m.vertices[m.indices[t]];
    const Vertex& b = m.vertices[m.indices[t + 1]];
    const Vertex& c = m.vertices[m.indices[t + 2]];
    EXPECT_FLOAT_EQ(a.py, s.planeY() + 0.02f);
    const double area =
        std::fabs((b.px - a.px) * (c.pz - a.pz) - (b.pz - a.pz) * (c.px - a.px)) * 0.5;
    (a.a && b.a && c.a ? out.inside : out.edge) += area;
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<std::array<Vec3, 8>> boxes;
  Vec3 towardSun;
  double area, perimeter;  // of the union on the ground
  int corners;             // the union's outer corners, each a quarter turn here
};

TEST(GroundShade, LaysTheUnionOnceWithASoftEdgeRoundItOnly) {
  const Vec3 overhead{0, 1, 0};
  const std::vector<Case> cases = {
      {"one box, sun overhead", {box({0, 0, 0}, {2, 1, 1})}, overhead, 2, 6, 4},
      // The top face thrown a metre along -z, beside the foot: a 1 x 2 outline.
      {"one box, sun along z", {box({0, 0, 0}, {1, 1, 1})}, {0, 1, 1}, 2, 6, 4},
      // Overlapping along a shared line: one 3 x 1 outline, no seam.
      {"two boxes in a row",
       {box({0, 0, 0}, {2, 1, 1}), box({1, 0, 0}, {3, 1, 1})},
       overhead,
       3,
       8,
       4},
      // A cross: the middle is laid once, and its inner corners take no soft edge.
      {"a cross",
       {box({-2, 0, -0.5f}, {2, 1, 0.5f}), box({-0.5f, 0, -2}, {0.5f, 1, 2})},
       overhead,
       7,
       16,
       8},
      {"a box inside another",
       {box({0, 0, 0}, {4, 1, 4}), box({1, 0, 1}, {2, 2, 2})},
       overhead,
       16,
       16,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroundShade s(0, c.towardSun);
    for (const auto& b : c.boxes) s.addBox(b);
    const Laid l = laid(s);
    EXPECT_NEAR(l.inside, c.area, 1e-3);
    EXPECT_NEAR(l.edge, c.perimeter * kSoft + c.corners * kSoft * kSoft / 2, 1e-3);
  }
}

TEST(GroundShade, TellsWhatStandsInIt) {
  // A beam 2.5 to 3 m over the ground, the sun high in the south-west: a point a metre up
  // whose way to the sun meets the beam is in its shadow; one straight under the beam, or off
  // to the side, or under the ground, is not.
  const Vec3 sun = normalized(Vec3{-0.45f, 0.8f, 0.4f});
  GroundShade s(1, sun);
  s.addBox(box({-5, 3.5f, -0.3f}, {5, 4, 0.3f}));
  const Vec3 shaded = Vec3{0, 3.75f, 0} - sun * (1.75f / sun.y);
  EXPECT_TRUE(s.shades(shaded));
  EXPECT_TRUE(s.shades(shaded + Vec3{4, 0, 0}));
  EXPECT_FALSE(s.shades(shaded + Vec3{6, 0, 0}));
  EXPECT_FALSE(s.shades({0, 2, 0}));
  EXPECT_FALSE(s.shades(shaded + Vec3{0, -1.5f, 0}));  // under the plane
}

TEST(GroundShade, ThrowsNothingWithTheSunInTheGround) {
  GroundShade s(0, {1, 0, 0});
  s.addBox(box({0, 0, 0}, {1, 1, 1}));
  EXPECT_TRUE(s.outlines().empty());
  const Laid l = laid(s);
  EXPECT_EQ(l.inside + l.edge, 0);
  EXPECT_FALSE(s.shades({0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace drift::gfx
