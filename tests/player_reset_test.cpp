// The player's RESET on the Oval: a press puts the car back at the last checkpoint it passed (the
// start before any) at rest and facing along the ring, and the lap's ring is left as it was; the
// same happens by itself after long enough on the roof or side, or without progress.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "core/ring_state.h"
#include "support/track_scene.h"
#include "track/lap_system.h"

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;

// The Oval as loaded for a run, and the car's pose put by hand.
struct Oval {
  Oval() {
    for (const auto& s : rt.scripts())
      if (auto* l = dynamic_cast<lapsystem*>(s.get())) lap = l;
    frames(1);
    start = car().position();
    startForward = car().rotation() * Vec3{0, 0, 1};
  }
  SceneObject car() { return rt.graph().find("Car"); }
  SceneObject marker(const char* name) { return rt.graph().find(name); }
  void frames(int n, DriveControls c = {}) {
    for (int i = 0; i < n; ++i) {
      rt.input().drive = c;
      rt.frame(kDt);
    }
  }
  // The car put down at rest, turned `yaw` about the vertical and, when asked, on its roof.
  void put(Vec3 at, float yaw, bool onRoof) {
    scene.stepper.placeAtRest(car(), at, yaw);
    if (!onRoof) return;
    btRigidBody* body = scene.physics.bodyOf(car());
    btTransform t = body->getWorldTransform();
    t.setRotation(t.getRotation() * btQuaternion(btVector3(0, 0, 1), SIMD_PI));
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
  }
  int resets() const { return scene.vehicles.playerReset().resets(); }
  float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  // Which of the ring's markers show: the ring's state as the player sees it.
  std::vector<bool> shown() {
    std::vector<bool> out;
    for (const char* m : {"Point1", "Point2", "Point3", "Point10", "startpoint"})
      out.push_back(marker(m).activeSelf());
    return out;
  }

  test::LoadedScene scene{3};
  Runtime& rt = scene.runtime;
  lapsystem* lap = nullptr;
  Vec3 start, startForward;
};

TEST(PlayerReset, APressPutsTheCarBackAtTheLastCheckpointAndKeepsTheRing) {
  const struct {
    const char* name;
    const char* passed;  // the checkpoint driven through first, or none
  } cases[] = {{"before any checkpoint: the start", nullptr}, {"after Point1", "Point1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Oval o;
    ASSERT_NE(o.lap, nullptr);
    Vec3 target = o.start, along = o.startForward;
    float alongAtLeast = 0.95f;
    if (c.passed) {
      const SceneObject p = o.marker(c.passed);
      target = p.position();
      // Along the ring: the way the marker's gate faces, roughly, as the road bends on.
      const Vec3 ahead = p.rotation() * Vec3{0, 0, 1};
      along = normalized(Vec3{ahead.x, 0, ahead.z});
      alongAtLeast = 0.7f;
      o.put(target + Vec3{0, 1, 0}, std::atan2(along.x, along.z), false);
      o.frames(2);
      ASSERT_EQ(o.lap->count, 1);
    }
    o.frames(200, {1, 0, 0, 0, 0});  // away, moving
    const std::int32_t count = o.lap->count, laps = o.lap->lap;
    const std::vector<bool> before = o.shown();
    const int resetsBefore = o.resets();
    ASSERT_GT(o.flatDistance(o.car().position(), target), 10);

    o.frames(1, {1, 0, 0.6f, 0, 1});
    EXPECT_EQ(o.resets(), resetsBefore + 1);
    o.frames(1, {0, 0, 0, 0, 1});  // held: one press, one reset
    EXPECT_EQ(o.resets(), resetsBefore + 1);
    EXPECT_LT(o.flatDistance(o.car().position(), target), 4);
    EXPECT_LT(length(o.scene.vehicles.carSnapshots()[0]->velocity), 1.0f);
    const Vec3 forward = o.car().rotation() * Vec3{0, 0, 1};
    EXPECT_GT(dot(forward, along), alongAtLeast);
    EXPECT_GT((o.car().rotation() * Vec3{0, 1, 0}).y, 0.99f);
    EXPECT_EQ(o.lap->count, count);
    EXPECT_EQ(o.lap->lap, laps);
    EXPECT_EQ(o.shown(), before);
    RingState ring;
    ASSERT_TRUE(currentRingState(o.rt.scripts(), ring));
    EXPECT_EQ(ring.lastPassed, c.passed ? o.marker(c.passed) : SceneObject{});
  }
}

TEST(PlayerReset, OnTheRoofOrWithoutProgressTheCarGoesBackByItself) {
  const struct {
    const char* name;
    bool onRoof;
    double seconds;
  } cases[] = {{"on its roof", true, 1.5}, {"standing still", false, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Oval o;
    o.put(o.start + Vec3{0, c.onRoof ? 1.5f : 0.0f, 0}, 0.3f, c.onRoof);
    o.frames(c.onRoof ? 20 : 1);  // settled upside down
    if (c.onRoof) {
      ASSERT_LT((o.car().rotation() * Vec3{0, 1, 0}).y, 0);
    }
    const int before = o.resets();
    o.frames(static_cast<int>(c.seconds / kDt) - 30);
    EXPECT_EQ(o.resets(), before) << "too early";
    o.frames(60);
    EXPECT_EQ(o.resets(), before + 1);
    EXPECT_GT((o.car().rotation() * Vec3{0, 1, 0}).y, 0.99f);
  }
}

}  // namespace
}  // namespace drift
