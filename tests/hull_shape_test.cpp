// The car's hull shape must pick the very support point Bullet's own hull picks, ties included,
// or a run would no longer be the same bit for bit.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/physics/hull_shape.h"
#include "vehicle/collider_hull.h"

namespace drift {
namespace {

std::vector<btVector3> carHull(Vec3 size, float chamfer, float rounding) {
  std::vector<btVector3> points;
  for (Vec3 p : colliderHull(size, chamfer, rounding)) points.emplace_back(p.x, p.y, p.z);
  return points;
}

// A fixed pseudo-random sequence, the same on every platform.
struct Sequence {
  std::uint32_t state = 12345;
  float next() {  // in [-1, 1)
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

bool sameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0;
}

std::vector<btVector3> directions() {
  std::vector<btVector3> out;
  // Along the axes and diagonals, with signed zeros and components too small to count: dot
  // products tie there, and the first point of a tie must win.
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-9f, -1e-9f, 0.5f};
  for (float x : values)
    for (float y : values)
      for (float z : values) out.emplace_back(x, y, z);
  Sequence s;
  for (int i = 0; i < 20000; ++i) out.emplace_back(s.next(), s.next(), s.next());
  // A car's level pose: straight down through a slightly turned body.
  for (int i = 0; i < 2000; ++i) out.emplace_back(s.next() * 1e-6f, -1.0f, s.next() * 1e-6f);
  return out;
}

TEST(HullShapeTest, PicksBulletsSupportPoint) {
  Sequence s;
  std::vector<btVector3> lopsided;
  for (int i = 0; i < 37; ++i) lopsided.emplace_back(s.next(), s.next() * 0.4f, s.next() * 2);
  const btVector3 one(1, 1, 1), stretched(1.5f, 1, 0.75f);
  struct Case {
    const char* name;
    std::vector<btVector3> points;
    bool mirrored;
    btVector3 scaling;
  } cases[] = {
      {"car", carHull({1.85f, 0.623f, 4.17f}, 0.2f, 0.97f), true, one},
      {"round ends", carHull({1.8f, 0.6f, 4.4f}, 0.1f, 1.0f), true, one},
      {"box", carHull({1.8f, 0.6f, 4.4f}, 0.1f, 0.0f), true, one},
      {"stretched car", carHull({1.85f, 0.623f, 4.17f}, 0.2f, 0.97f), true, stretched},
      {"lopsided", lopsided, false, one},
      {"stretched lopsided", lopsided, false, stretched},
  };
  const std::vector<btVector3> dirs = directions();
  for (const Case& c : cases) {
    btConvexHullShape bullet;
    for (const btVector3& p : c.points) bullet.addPoint(p, false);
    bullet.recalcLocalAabb();
    HullShape ours(c.points);
    bullet.setLocalScaling(c.scaling);
    ours.setLocalScaling(c.scaling);
    EXPECT_EQ(ours.mirrored(), c.mirrored) << c.name;
    EXPECT_NE(ours.getShapeType(), bullet.getShapeType()) << c.name;
    int mismatches = 0;
    for (const btVector3& d : dirs) {
      const btVector3 want = bullet.localGetSupportVertexWithoutMarginNonVirtual(d);
      const btVector3 got = ours.localGetSupportVertexWithoutMarginNonVirtual(d);
      const btVector3 wantMargin = bullet.localGetSupportingVertex(d);
      const btVector3 gotMargin = ours.localGetSupportingVertex(d);
      if (!sameBits(want, got) || !sameBits(wantMargin, gotMargin)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    btVector3 lo, hi, wantLo, wantHi;
    ours.getAabb(btTransform::getIdentity(), lo, hi);
    bullet.getAabb(btTransform::getIdentity(), wantLo, wantHi);
    EXPECT_TRUE(sameBits(lo, wantLo) && sameBits(hi, wantHi)) << c.name;
  }
}

}  // namespace
}  // namespace drift
