// The renderer's content of a track scene: its far walls stand where the near ones do, with
// about half the triangles, and only the centre line counts as thin.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/track.h"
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

}  // namespace
}  // namespace drift
