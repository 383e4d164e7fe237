/*
 * Checks star pickups and player movement by building small scenes in a real runtime, feeding it
 * collisions or input, and stepping it at a fixed 1/60 second. In the pickup tests a body-entered
 * event changes the static score at once, while the label text and the star's removal follow when
 * the next frame runs. That score belongs to no scene, so the fixture zeroes it for each test and
 * rebuilding a scene leaves it alone. The movement tests run 60 frames, one simulated second, and
 * compare position and heading with values worked out independently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "core/audio_source.h"
#include "core/collider.h"
#include "core/persistent_store.h"
#include "core/refs.h"
#include "core/runtime.h"
#include "core/text_label.h"
#include "pickups/collect_star.h"
#include "pickups/player.h"
#include "pickups/scoring_system.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr double kPi = 3.14159265358979323846;

// Label checks compare the whole string, so both spaces after the colon count.
std::string scoreText(int n) { return "SCORE:  " + std::to_string(n); }

// A star park: stars with their sounds, a score label, and things that drive into the stars.
class StarPark : public ::testing::Test {
 protected:
  StarPark() { ScoringSystem::theScore = 0; }  // class-wide: outlives every test's scenes

  struct Star {
    SceneObject object;
    AudioSource* sound = nullptr;
  };

  // Can be called repeatedly in one test: each call overwrites the handles in the fixture, so
  // copies taken earlier still refer to the previous scene's objects. With withSound false,
  // collectSound stays unset and the sound pointer is not touched.
  void build(int buildIndex, bool withSound = true) {
    test::SceneBuilder b(rt);
    for (Star& s : stars) {
      s.object = b.object("Star", "Star");
      auto& script = b.script<CollectStar>(s.object);
      if (withSound) {
        s.sound = &rt.graph().addComponent<AudioSource>(s.object);
        script.collectSound = Ref<AudioSource>(s.object);
      }
    }
    label = b.object("ScoreLabel");
    // The starting text differs from any score text, so a matching label proves that the scoring
    // script wrote it.
    b.label(label, "scene text");
    b.script<ScoringSystem>(b.object("Scoring")).scoreText = label;
    car = b.object("Car", "Player");
    crate = b.object("Crate");
    b.commit(buildIndex);
  }
  std::string shown() const { return label.get<TextLabel>()->text(); }
  // Hands the event straight to the runtime, so no object has to move or overlap for a star to be
  // hit.
  void enter(const Star& s, SceneObject other, bool trigger = false) {
    rt.dispatchBodyEntered(s.object, Collider(other, trigger));
  }

  // Must stay declared before rt, which is constructed from it and is destroyed first.
  PersistentStore store;
  Runtime rt{store};
  Star stars[2];
  SceneObject label, car, crate;
};

TEST_F(StarPark, LabelReadsZeroBeforeAnyPickup) {
  build(2);
  rt.frame(kDt);
  EXPECT_EQ(shown(), scoreText(0));
}

TEST_F(StarPark, AStarScoresFiftyPlaysItsSoundAndLeavesAtTheEndOfTheFrame) {
  build(2);
  rt.frame(kDt);
  enter(stars[0], car);
  EXPECT_EQ(ScoringSystem::theScore, 50);
  EXPECT_EQ(stars[0].sound->plays(), 1);
  EXPECT_EQ(stars[1].sound->plays(), 0);
  EXPECT_TRUE(stars[0].object.present()) << "removal waits for the end of the frame";
  rt.frame(kDt);
  EXPECT_FALSE(stars[0].object.present());
  EXPECT_TRUE(stars[1].object.present());
  EXPECT_EQ(shown(), scoreText(50));
}

struct Entrant {
  const char* what;
  int pick;  // 0 the player's car, 1 a crate, 2 the other star, 3 nothing at all
  bool trigger;
};
// PrintToString finds this operator, so a failure trace names the entrant instead of dumping its
// bytes.
std::ostream& operator<<(std::ostream& os, const Entrant& e) { return os << e.what; }

TEST_F(StarPark, AnyColliderCollects) {
  const Entrant entrants[] = {
      {"player's car", 0, false},
      {"crate", 1, false},
      {"crate's trigger", 1, true},
      {"another star", 2, true},
      {"collider with no object", 3, false},
  };
  for (const Entrant& e : entrants) {
    SCOPED_TRACE(::testing::PrintToString(e));
    // The score survives the rebuild below, so without this reset the second pass would end at 100
    // instead of 50.
    ScoringSystem::theScore = 0;
    build(2);
    rt.frame(kDt);
    // Filled after build, because each pass replaces the handles; the last entry is an empty
    // handle.
    const SceneObject others[] = {car, crate, stars[1].object, SceneObject()};
    enter(stars[0], others[e.pick], e.trigger);
    rt.frame(kDt);
    EXPECT_EQ(ScoringSystem::theScore, 50);
    EXPECT_FALSE(stars[0].object.present());
  }
}

TEST_F(StarPark, TwoStarsShowOneHundredAfterTheNextTick) {
  build(2);
  rt.frame(kDt);
  enter(stars[0], car);
  enter(stars[1], crate);
  EXPECT_EQ(ScoringSystem::theScore, 100);
  EXPECT_EQ(shown(), scoreText(0)) << "the label follows at the next tick";
  rt.frame(kDt);
  EXPECT_EQ(shown(), scoreText(100));
}

TEST_F(StarPark, ScoreOutlivesASceneLoad) {
  build(2);
  rt.frame(kDt);
  enter(stars[0], car);
  rt.frame(kDt);
  build(3);  // another scene with its own label
  rt.frame(kDt);
  EXPECT_EQ(shown(), scoreText(50));
  // No frame runs between this pickup and the rebuild, so the 50 points must already be in the
  // static score to reach the new label.
  enter(stars[1], car);
  build(2);  // and back
  rt.frame(kDt);
  EXPECT_EQ(shown(), scoreText(100));
}

// An unset sound reference must block the whole pickup: neither the points nor the removal may
// happen.
TEST_F(StarPark, WithoutItsSoundAStarCannotBeCollected) {
  build(2, false);
  rt.frame(kDt);
  enter(stars[0], car);
  rt.frame(kDt);
  EXPECT_EQ(ScoringSystem::theScore, 0);
  EXPECT_TRUE(stars[0].object.present());
  EXPECT_EQ(shown(), scoreText(0));
}

// The mover: one second of frames at the default speeds, moved by the axes (keys, stick), by the
// on-screen controls (steering, pedals), or by both at once as a key that moves both does.
struct Drive {
  float horizontal, vertical;
  enum By { Axes, Controls, Both } by = Axes;
};
std::ostream& operator<<(std::ostream& os, const Drive& d) {
  return os << "Horizontal " << d.horizontal << ", Vertical " << d.vertical << ", by " << d.by;
}

// Smallest separation of two headings in degrees, from 0 to 180, whatever turn they are written
// in. For -60 against 300 the difference is 360, which fmod reduces to 0; for 350 against 10 it is
// 340, giving 20.
double angleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

TEST(Player, TurnsAboutItsUpAxisThenMovesAlongItsHeading) {
  const Drive drives[] = {{0, 0},
                          {1, 1},
                          {-1, 1},
                          {0, -1},
                          {0.5f, -1},
                          {1, 0},
                          {-1, 1, Drive::Controls},
                          {0.5f, -1, Drive::Controls},
                          {1, 1, Drive::Both}};
  for (const Drive& d : drives) {
    SCOPED_TRACE(::testing::PrintToString(d));
    PersistentStore store;
    Runtime rt{store};
    test::SceneBuilder b(rt);
    SceneObject mover = b.object("Mover");
    b.script<Player>(mover);
    b.commit(2);
    const Vec3 start{2, 0.5f, -3};
    mover.setPosition(start);
    const Quat startRotation = mover.rotation();
    if (d.by != Drive::Controls) {
      rt.input().setAxis("Horizontal", d.horizontal);
      rt.input().setAxis("Vertical", d.vertical);
    }
    // The signed vertical value is split into two non-negative pedals: -1 becomes 0 and 1. In the
    // Both case the expected turn and distance are the same as for one source, so the two inputs
    // must not add up.
    if (d.by != Drive::Axes)
      rt.input().drive = {std::fmax(d.vertical, 0.0f), std::fmax(-d.vertical, 0.0f), d.horizontal};

    // Each frame turns by h × 60 × dt degrees (positive to the right, toward +x from +z), then
    // steps v × 10 × dt along the new heading.
    const int frames = 60;
    Vec3 previous = start;
    double path = 0, x = start.x, z = start.z;
    for (int i = 1; i <= frames; ++i) {
      rt.frame(kDt);
      const Vec3 p = mover.position();
      path += length(p - previous);
      previous = p;
      // Counting from 1 puts the turn before the step: at horizontal 0.5 the first step already
      // points 0.5 degrees right, and the last points 30.
      const double heading = d.horizontal * 60.0 * i / frames * kPi / 180;
      x += d.vertical * 10.0 / frames * std::sin(heading);
      z += d.vertical * 10.0 / frames * std::cos(heading);
    }

    const Vec3 end = mover.position();
    // With no input the pose must be exactly unchanged, so this case skips the tolerances below.
    if (d.horizontal == 0 && d.vertical == 0) {
      EXPECT_EQ(end, start);
      EXPECT_EQ(mover.rotation(), startRotation);
      continue;
    }
    EXPECT_LT(angleGap(mover.eulerAngles().y, d.horizontal * 60.0), 1e-3);
    // Summed step lengths check the speed separately from the direction; driving backwards at -1
    // still covers 10 units.
    EXPECT_NEAR(path, std::fabs(d.vertical) * 10.0, 1e-3);
    EXPECT_NEAR(end.x, x, 1e-3);
    EXPECT_NEAR(end.y, start.y, 1e-5);
    EXPECT_NEAR(end.z, z, 1e-3);
  }
}

TEST(Player, SceneDataSpeedsOverrideTheDefaults) {
  PersistentStore store;
  Runtime rt{store};
  test::SceneBuilder b(rt);
  SceneObject mover = b.object("Mover");
  Player& p = b.script<Player>(mover);
  EXPECT_EQ(p.movementSpeed, 10);
  EXPECT_EQ(p.turningSpeed, 60);
  // Set before commit, as values loaded with a scene would be.
  p.movementSpeed = 3;
  p.turningSpeed = 90;
  b.commit(2);
  rt.input().setAxis("Horizontal", 1);
  for (int i = 0; i < 60; ++i) rt.frame(kDt);  // a quarter turn to the right: now facing +x
  // An axis keeps its value until it is set again, so the turn has to be released or the mover
  // would curve instead of going 3 units straight along +x.
  rt.input().setAxis("Horizontal", 0);
  rt.input().setAxis("Vertical", 1);
  for (int i = 0; i < 60; ++i) rt.frame(kDt);
  EXPECT_NEAR(mover.position().x, 3, 1e-3);
  EXPECT_NEAR(mover.position().z, 0, 1e-3);
}

}  // namespace
}  // namespace drift
