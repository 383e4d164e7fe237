// The renderer's content of a track scene: its far walls stand where the near ones do, with
// about half the triangles, and only the centre line counts as thin; its ground lies round the
// road, not under it, unless the road's edges cannot be cut out cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "platform/render/scene_content.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

struct TrackRow {
  const char* name;
  std::vector<Vec3> points;
};

void PrintTo(const TrackRow& r, std::ostream* os) { *os << r.name; }

class TrackContent : public ::testing::TestWithParam<TrackRow> {};

TEST_P(TrackContent, FarWallsStandWhereTheNearOnesDoAndTheCentreLineAloneIsThin) {
  PersistentStore store;
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject road = b.object("Road");
  rt.graph().addComponent<Track>(road).controlPoints = GetParam().points;
  b.commit(3);
  gfx::SceneContent content;
  gfx::buildSceneContent(rt, {}, nullptr, content);

  int walls = 0, dashes = 0;
  for (const gfx::Piece& p : content.pieces) {
    const bool wall = p.worldSpace && p.castsShadow && !p.floor;
    EXPECT_EQ(!p.far.empty(), wall);
    if (p.width > 0) {
      ++dashes;
      EXPECT_FALSE(wall);
      EXPECT_NEAR(p.width, 0.18f, 1e-6f);
    }
    if (!wall) continue;
    ++walls;
    // The far walls keep every other corner of the near ones, the chunk's ends among them.
    Vec3 nearLow, nearHigh, farLow, farHigh;
    content.mesh.bounds(p.range, nearLow, nearHigh);
    content.mesh.bounds(p.far, farLow, farHigh);
    EXPECT_NEAR(farLow.x, nearLow.x, 1.0f);
    EXPECT_NEAR(farLow.z, nearLow.z, 1.0f);
    EXPECT_NEAR(farHigh.x, nearHigh.x, 1.0f);
    EXPECT_NEAR(farHigh.z, nearHigh.z, 1.0f);
    EXPECT_NEAR(farLow.y, nearLow.y, 0.5f);
    EXPECT_NEAR(farHigh.y, nearHigh.y, 0.5f);
    EXPECT_LE(p.far.count, p.range.count * 6 / 10);
    EXPECT_GE(p.far.count, p.range.count * 4 / 10);
  }
  EXPECT_GT(walls, 3);
  EXPECT_GT(dashes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackContent,
    ::testing::Values(
        TrackRow{"lopsided_loop", {{0, 0, 0}, {80, 0, 0}, {100, 0, 60}, {40, 0, 90}}},
        TrackRow{"long_oval_on_a_hill",
                 {{0, 0, 0}, {300, 5, 0}, {340, 8, 80}, {300, 5, 160}, {0, 0, 160}, {-40, 2, 80}}}),
    [](const ::testing::TestParamInfo<TrackRow>& i) { return std::string(i.param.name); });

struct GroundRow {
  const char* name;
  std::vector<Vec3> points;
  float thickness;
  bool cut;  // whether the road's strip can be cut out of the ground
};

void PrintTo(const GroundRow& r, std::ostream* os) { *os << r.name; }

class GroundContent : public ::testing::TestWithParam<GroundRow> {};

// Over a fine grid of points round the track: each beyond the walls' outer faces lies on the
// ground once (no hole, no ground twice), and each on the road on none of it (or, where the
// road cannot be cut out, on the ground once, as everywhere).
TEST_P(GroundContent, LiesOnceEverywhereButUnderTheRoad) {
  PersistentStore store;
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject road = b.object("Road");
  Track& track = rt.graph().addComponent<Track>(road);
  track.controlPoints = GetParam().points;
  track.barrierThickness = GetParam().thickness;
  b.commit(3);
  gfx::SceneContent content;
  gfx::buildSceneContent(rt, {}, nullptr, content);
  const TrackGeometry g = trackGeometry(track, road);

  float x0 = g.center[0].x, x1 = x0, z0 = g.center[0].z, z1 = z0;
  for (const Vec3& c : g.center) {
    x0 = std::fmin(x0, c.x);
    x1 = std::fmax(x1, c.x);
    z0 = std::fmin(z0, c.z);
    z1 = std::fmax(z1, c.z);
  }
  // Off the cells' lines, so that no point falls on a shared edge.
  const float step = 0.5f, margin = 100;
  x0 -= margin - 0.237f;
  z0 -= margin - 0.181f;
  const int columns = static_cast<int>((x1 + margin - x0) / step);
  const int rows = static_cast<int>((z1 + margin - z0) / step);
  auto column = [&](float x) { return static_cast<int>(std::floor((x - x0) / step)); };
  auto row = [&](float z) { return static_cast<int>(std::floor((z - z0) / step)); };
  auto at = [&](int i, int j) { return Vec2{x0 + step * i, z0 + step * j}; };
  auto turn = [](Vec2 o, Vec2 a, Vec2 c) {
    return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x);
  };

  std::vector<int> ground(static_cast<std::size_t>(columns * rows), 0);
  for (const gfx::Piece& p : content.pieces) {
    if (!p.floor) continue;
    for (std::uint32_t k = p.range.first; k + 3 <= p.range.first + p.range.count; k += 3) {
      Vec2 c[3];
      for (int v = 0; v < 3; ++v) {
        const gfx::Vertex& q = content.mesh.vertices[content.mesh.indices[k + v]];
        c[v] = {q.px, q.pz};
      }
      const float whole = turn(c[0], c[1], c[2]);
      const int i0 = std::max(0, column(std::fmin(c[0].x, std::fmin(c[1].x, c[2].x))));
      const int i1 = std::min(columns - 1, column(std::fmax(c[0].x, std::fmax(c[1].x, c[2].x))));
      const int j0 = std::max(0, row(std::fmin(c[0].y, std::fmin(c[1].y, c[2].y))));
      const int j1 = std::min(rows - 1, row(std::fmax(c[0].y, std::fmax(c[1].y, c[2].y))));
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          const Vec2 q = at(i, j);
          if (turn(c[0], c[1], q) * whole > 0 && turn(c[1], c[2], q) * whole > 0 &&
              turn(c[2], c[0], q) * whole > 0)
            ++ground[static_cast<std::size_t>(j * columns + i)];
        }
    }
  }
  // How far each point lies from the centre line, near it.
  const float half = track.roadWidth * 0.5f, walls = half + track.barrierThickness;
  std::vector<float> away(ground.size(), 1e9f);
  for (std::size_t s = 0; s < g.center.size(); ++s) {
    const Vec2 a{g.center[s].x, g.center[s].z};
    const Vec3 e = g.center[(s + 1) % g.center.size()];
    const Vec2 d = Vec2{e.x, e.z} - a;
    for (int j = std::max(0, row(std::fmin(a.y, e.z) - walls - 1));
         j <= std::min(rows - 1, row(std::fmax(a.y, e.z) + walls + 1)); ++j)
      for (int i = std::max(0, column(std::fmin(a.x, e.x) - walls - 1));
           i <= std::min(columns - 1, column(std::fmax(a.x, e.x) + walls + 1)); ++i) {
        const Vec2 q = at(i, j) - a;
        const float t = std::clamp((q.x * d.x + q.y * d.y) / (d.x * d.x + d.y * d.y), 0.0f, 1.0f);
        float& best = away[static_cast<std::size_t>(j * columns + i)];
        best = std::fmin(best, distance(q, Vec2{d.x * t, d.y * t}));
      }
  }
  int holes = 0, twice = 0, underRoad = 0, onRoad = 0;
  for (std::size_t k = 0; k < ground.size(); ++k) {
    if (away[k] < half - 0.05f) {
      ++onRoad;
      if (ground[k] > 0) ++underRoad;
      if (ground[k] > 1) ++twice;
      if (!GetParam().cut && ground[k] == 0) ++holes;
    } else if (away[k] > walls + 0.05f) {
      if (ground[k] == 0) ++holes;
      if (ground[k] > 1) ++twice;
    }
  }
  EXPECT_GT(onRoad, 1000);
  EXPECT_EQ(holes, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(underRoad, GetParam().cut ? 0 : onRoad);
  // Near the track the ground's faces stay within its cells, whose fog is worked out at their
  // corners.
  for (const gfx::Piece& p : content.pieces) {
    if (p.floor && p.high.x - p.low.x <= 100.5f && p.high.z - p.low.z <= 100.5f) {
      EXPECT_LE(p.longestEdge, 50 * std::sqrt(2.0f) + 0.01f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, GroundContent,
    ::testing::Values(
        GroundRow{"lopsided_loop", {{0, 0, 0}, {80, 0, 0}, {100, 0, 60}, {40, 0, 90}}, 0.6f, true},
        GroundRow{"long_oval_on_a_hill",
                  {{0, 0, 0}, {300, 5, 0}, {340, 8, 80}, {300, 5, 160}, {0, 0, 160}, {-40, 2, 80}},
                  1.5f,
                  true},
        // Its road crosses itself.
        GroundRow{
            "bow_tie", {{-80, 0, -40}, {80, 0, 40}, {80, 0, -40}, {-80, 0, 40}}, 1.5f, false}),
    [](const ::testing::TestParamInfo<GroundRow>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace drift
