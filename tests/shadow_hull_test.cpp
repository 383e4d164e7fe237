// A caster's stand-in for the sun's map: its hull holds every vertex it stands for, and its
// faces turn outward the way the mesh's fronts do, which the map relies on to keep the faces
// turned from the sun.
#include <gtest/gtest.h>

#include "platform/render/shadow_hull.h"

namespace drift::gfx {
namespace {

Vec3 at(const MeshBuilder& m, std::uint32_t k) {
  const Vertex& v = m.vertices[m.indices[k]];
  return {v.px, v.py, v.pz};
}

TEST(ShadowHull, HoldsEveryVertexWithFewerFacesTurnedOutward) {
  MeshBuilder m;
  // A box with a bump on top: the bump's faces are inside the hull but for its top.
  m.box({0, 0.5f, 0}, {2, 1, 4}, {1, 1, 1, 1});
  m.box({0, 1.2f, 0.5f}, {1, 0.4f, 1}, {1, 1, 1, 1});
  m.box({0, 0.9f, -1.5f}, {0.3f, 0.2f, 0.3f}, {1, 1, 1, 1});  // wholly inside: adds nothing
  const Range all{0, m.mark()};
  const Range hull = addShadowHull(m, {all});
  ASSERT_FALSE(hull.empty());
  EXPECT_LT(hull.count, all.count);
  Vec3 centre;
  for (std::uint32_t k = hull.first; k < hull.first + hull.count; ++k)
    centre = centre + at(m, k) * (1.0f / static_cast<float>(hull.count));
  for (std::uint32_t t = hull.first; t < hull.first + hull.count; t += 3) {
    const Vec3 a = at(m, t), b = at(m, t + 1), c = at(m, t + 2);
    // In the mesh's left-handed frame a front face's plain cross product points inward.
    const Vec3 inward = cross(b - a, c - a);
    ASSERT_GT(length(inward), 1e-6f) << "a face with no area";
    EXPECT_GT(dot(inward, centre - a), 0) << "face " << (t - hull.first) / 3 << " turns inward";
    for (std::uint32_t k = all.first; k < all.first + all.count; ++k)
      EXPECT_GE(dot(inward, at(m, k) - a), -1e-4f) << "vertex " << k << " outside the hull";
  }
}

TEST(ShadowHull, NothingForPointsThatSpanNoVolume) {
  MeshBuilder m;
  m.flatQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1, 1});
  EXPECT_TRUE(addShadowHull(m, {Range{0, m.mark()}}).empty());
  EXPECT_TRUE(addShadowHull(m, {Range{}}).empty());
}

}  // namespace
}  // namespace drift::gfx
