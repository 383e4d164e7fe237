/*
 * Samples a small closed road and checks what comes back: a centre line, its left and right edges,
 * and the sideways direction at each sample. The four arrays run in parallel, so one index means
 * the same place along the road in each. The edge checks rest on a convention for "right", which
 * the table of headings pins down by itself and against Quat. The last test compares a placed
 * track with the same track left at the origin.
 */
#include "core/track_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace drift {
namespace {

Track rectangle() {
  Track t;
  t.controlPoints = {{0, 0, 0}, {40, 0, 0}, {40, 0, 30}, {0, 0, 30}};
  t.roadWidth = 10;
  t.sampleSpacing = 2;
  return t;
}

TEST(TrackGeometry, EdgesLieHalfTheRoadWidthEitherSideOnTheLevelOfTheCentre) {
  const Track t = rectangle();
  const TrackGeometry g = trackGeometry(t, {}, {}, {1, 1, 1});
  ASSERT_GT(g.center.size(), 3u);
  ASSERT_EQ(g.left.size(), g.center.size());
  ASSERT_EQ(g.right.size(), g.center.size());
  ASSERT_EQ(g.rightward.size(), g.center.size());
  for (std::size_t i = 0; i < g.center.size(); ++i) {
    EXPECT_NEAR(length(g.left[i] - g.center[i]), t.roadWidth / 2, 1e-4f);
    EXPECT_NEAR(length(g.right[i] - g.center[i]), t.roadWidth / 2, 1e-4f);
    EXPECT_EQ(g.left[i].y, g.center[i].y);
    EXPECT_EQ(g.right[i].y, g.center[i].y);
    EXPECT_NEAR(length(g.rightward[i]), 1, 1e-5f);
    EXPECT_EQ(g.rightward[i].y, 0);
  }
}

struct SideCase {
  Vec3 heading;
  Vec3 right;
};

class RightOf : public ::testing::TestWithParam<SideCase> {};

// y up and left-handed: facing +z, the right hand points along +x.
TEST_P(RightOf, IsAQuarterTurnClockwiseSeenFromAbove) {
  const SideCase c = GetParam();
  const Vec3 r = rightOf(c.heading);
  EXPECT_NEAR(r.x, c.right.x, 1e-6f);
  EXPECT_NEAR(r.y, c.right.y, 1e-6f);
  EXPECT_NEAR(r.z, c.right.z, 1e-6f);
  // The same turn the orientation type makes for +90 degrees about y.
  const Vec3 turned =
      Quat::axisAngle({0, 1, 0}, 90) * normalized(Vec3{c.heading.x, 0, c.heading.z});
  EXPECT_NEAR(turned.x, c.right.x, 1e-6f);
  EXPECT_NEAR(turned.z, c.right.z, 1e-6f);
}

// Headings need not be level or of unit length: {-2, 5, 0} loses its height, becomes {-1, 0, 0},
// and its right is {0, 0, 1}.
INSTANTIATE_TEST_SUITE_P(Table, RightOf,
                         ::testing::Values(SideCase{{0, 0, 1}, {1, 0, 0}},
                                           SideCase{{1, 0, 0}, {0, 0, -1}},
                                           SideCase{{0, 0, -3}, {-1, 0, 0}},
                                           SideCase{{-2, 5, 0}, {0, 0, 1}}));

TEST(TrackGeometry, TheRightEdgeIsOnTheRightOfTheDrivingDirection) {
  const TrackGeometry g = trackGeometry(rectangle(), {}, {}, {1, 1, 1});
  const std::size_t n = g.center.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Central difference around the loop; adding n before taking 1 away keeps the unsigned index
    // from wrapping below zero at i = 0.
    const Vec3 along = g.center[(i + 1) % n] - g.center[(i + n - 1) % n];
    const Vec3 toRight = g.right[i] - g.center[i];
    // The heading turned by +90 degrees about y (clockwise from above) points to the right.
    const Vec3 expected = Quat::axisAngle({0, 1, 0}, 90) * along;
    EXPECT_GT(toRight.x * expected.x + toRight.z * expected.z, 0);
  }
}

TEST(TrackGeometry, TheTransformPlacesTheControlPointsBeforeSampling) {
  const Track t = rectangle();
  const Vec3 at{100, 3, -20};
  const Quat turn = Quat::euler({0, 90, 0});
  const Vec3 scale{2, 1, 2};
  const TrackGeometry g = trackGeometry(t, at, turn, scale);
  const TrackGeometry plain = trackGeometry(t, {}, {}, {1, 1, 1});
  // Scaled by 2, the loop is twice as long at the same spacing.
  EXPECT_NEAR(static_cast<float>(g.center.size()), 2.0f * static_cast<float>(plain.center.size()),
              2.0f);
  for (const Vec3& p : t.controlPoints) {
    // Scale, then turn, then move: the corner {40, 0, 30} becomes {80, 0, 60}, turns to {60, 0,
    // -80} and lands at {160, 3, -100}.
    const Vec3 world = at + turn * Vec3{p.x * scale.x, p.y * scale.y, p.z * scale.z};
    float best = 1e30f;
    for (const Vec3& q : g.center) best = std::min(best, length(q - world));
    // Samples need not fall on a control point, so the nearest may be almost one spacing away.
    EXPECT_LT(best, t.sampleSpacing);
  }
  for (const Vec3& q : g.center) EXPECT_NEAR(q.y, at.y, 1e-4f);
}

}  // namespace
}  // namespace drift
