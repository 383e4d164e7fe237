// Places: each track's scenery stands off its road, and what the renderer makes of a Scenery
// (its sky, its ground, a piece round every prop, plainer far versions) follows the data.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "app/script_catalog.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/scenery.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "platform/render/scenery_content.h"
#include "platform/scenefile/scene_file_source.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

// Walks the whole graph, so with several matches the last one in its order wins, and the result is
// null when there is no Scenery. The track is written only when one is found, so a caller that
// tests it must set it to null first.
const Scenery* sceneryOf(Runtime& rt, const Track** track) {
  const Scenery* found = nullptr;
  for (std::uint32_t i : rt.graph().order()) {
    const SceneObject o = rt.graph().handle(i);
    if (const Scenery* s = o.get<Scenery>()) found = s;
    if (const Track* t = o.get<Track>(); t && track) *track = t;
  }
  return found;
}

TEST(Scenery, EachTrackIsAPlaceOfItsOwnWithItsPropsOffTheRoad) {
  ScriptRegistry registry;
  registerGameScripts(registry);
  std::set<std::pair<int, int>> looks;
  for (int k = 1; k <= 5; ++k) {
    PersistentStore store;
    Runtime rt(store);
    SceneFileSource source(DRIFT_TEST_ASSETS, registry);
    std::string error;
    ASSERT_TRUE(source.loadLibrary(rt.materials(), error)) << error;
    const std::string file =
        std::string(DRIFT_TEST_ASSETS) + "/scenes/track" + std::to_string(k) + ".json";
    ASSERT_TRUE(source.buildFile(file, rt, error)) << error;
    rt.commitStaged(2 + k);
    const Track* track = nullptr;
    const Scenery* s = sceneryOf(rt, &track);
    ASSERT_TRUE(s && track) << file;
    // The pair is what has to differ: two tracks may share a sky or a ground, but if they share
    // both the set drops the duplicate and its size at the end falls short of five.
    looks.insert({static_cast<int>(s->ground), static_cast<int>(s->sky)});
    const TrackGeometry g = trackGeometry(*track, track->object());
    // Clear of the road and its barriers, but for the gantry that spans it.
    const float clear = track->roadWidth * 0.5f + track->barrierThickness;
    int gantries = 0, standing = 0;
    for (const Scenery::Placed& p : s->props) {
      // The gantry stands over the road by design, so it is counted and left out before the
      // distance check, which it would fail.
      if (p.prop == Scenery::Prop::Gantry) {
        ++gantries;
        continue;
      }
      ++standing;
      float nearest = 1e9f;
      // Distance is taken in plan, to the points of the centre line, so a prop's height plays no
      // part.
      for (const Vec3& c : g.center)
        nearest = std::fmin(nearest, std::hypot(p.at.x - c.x, p.at.z - c.z));
      // The limit is half the road plus one barrier: a road 12 m wide with barriers of 0.5 m would
      // need 6.5 m from the centre line to the prop's own position.
      EXPECT_GE(nearest, clear) << file << ": a " << Scenery::kProps[static_cast<int>(p.prop)]
                                << " at " << p.at.x << ", " << p.at.z;
    }
    EXPECT_EQ(gantries, 1) << file;
    EXPECT_GT(standing, 40) << file;
  }
  EXPECT_EQ(looks.size(), 5u);
}

TEST(Scenery, ContentTakesTheSkyAndGroundAndStandsAPieceRoundEveryProp) {
  struct Row {
    Scenery::Prop prop;
    Vec3 at;
    bool plainerFar;
  };
  // Each row's position later serves as the key for finding the piece that holds the prop, so the
  // props are spread widely in x and z.
  const std::vector<Row> rows = {
      {Scenery::Prop::Tree, {150, 0, 40}, true},     {Scenery::Prop::Pine, {-150, 0, 40}, true},
      {Scenery::Prop::Cactus, {40, 0, 200}, true},   {Scenery::Prop::Tyres, {40, 0, -150}, true},
      {Scenery::Prop::Stand, {400, 0, 400}, true},   {Scenery::Prop::Cone, {-400, 0, 400}, true},
      {Scenery::Prop::Gantry, {0, 0, 0}, false},     {Scenery::Prop::Plinth, {0, 0, 400}, false},
      {Scenery::Prop::Hall, {-400, 0, -400}, false},
  };
  PersistentStore store;
  Runtime rt(store);
  test::SceneBuilder b(rt);
  rt.graph().addComponent<Track>(b.object("Road")).controlPoints = {
      {0, 0, 0}, {80, 0, 0}, {100, 0, 60}, {40, 0, 90}};
  Scenery& s = rt.graph().addComponent<Scenery>(b.object("Place"));
  s.ground = Scenery::Ground::Sand;
  s.sky = Scenery::Sky::Dusk;
  for (const Row& r : rows) s.props.push_back({r.prop, r.at, 30, 1});
  // The objects and their components are filled in before the commit, and the content is built
  // from the runtime after it.
  b.commit(3);
  gfx::SceneContent content;
  gfx::buildSceneContent(rt, {}, nullptr, content);

  // Dusk is expected to pick the second entry of the sky table, so reordering that table breaks
  // this check.
  EXPECT_EQ(content.sky.horizon.x, gfx::kSkies[1].horizon.x);
  EXPECT_EQ(content.sky.fogDensity, gfx::kSkies[1].fogDensity);
  const Color sand = gfx::groundColor(Scenery::Ground::Sand);
  int floors = 0;
  for (const gfx::Piece& p : content.pieces) {
    if (!p.floor) continue;
    ++floors;
    // The piece's range counts places in the index list, so the vertex is reached in two steps.
    // The tolerance of 0.01 leaves room for 8-bit rounding, where one step is about 0.004.
    const gfx::Vertex& v = content.mesh.vertices[content.mesh.indices[p.range.first]];
    EXPECT_NEAR(v.r / 255.0f, sand.r, 0.01f);
    EXPECT_NEAR(v.b / 255.0f, sand.b, 0.01f);
  }
  // Without this the colour checks would pass on content that has no floor piece at all.
  EXPECT_GT(floors, 0);
  for (const Row& r : rows) {
    int holding = 0;
    for (const gfx::Piece& p : content.pieces) {
      if (p.floor || p.object.name() != "Place") continue;
      // A piece holds a prop if its box covers the prop's x and z, edges included. Boxes may
      // overlap or take in several props, so the count below asks for at least one.
      if (r.at.x < p.low.x || r.at.x > p.high.x || r.at.z < p.low.z || r.at.z > p.high.z) continue;
      ++holding;
      EXPECT_TRUE(p.worldSpace);
      if (r.plainerFar) {
        EXPECT_FALSE(p.far.empty());
        EXPECT_LT(p.far.count, p.range.count);
      }
      // What throws a shadow has a far version for the views where it stands far off.
      if (p.castsShadow) {
        EXPECT_FALSE(p.far.empty());
      }
    }
    EXPECT_GE(holding, 1) << Scenery::kProps[static_cast<int>(r.prop)];
  }
}

}  // namespace
}  // namespace drift
