/*
 * Steps a small scene with hand-picked frame times and reads back where the garage camera stands
 * and looks. The fixture's build() has to run first, since it fills the camera, car and script
 * that the tests use. The expected motion is a share of the remaining way on a frame, smoothTime
 * times the frame time held between 0 and 1, toward viewpoint 0 until SwitchTarget picks another.
 * The parameterized suites run the same fixture over tables of glide values and of out-of-range
 * viewpoint numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "camera/garage_camera.h"
#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

const Vec3 kCamStart{0, 2, 10};
const Vec3 kCarAt{0, 0.5f, 0};
const Vec3 kViews[] = {{10, 2, 0}, {0, 4, -10}, {-6, 2, 6}};
constexpr float kLands = 3.34f;  // 0.3 × 3.34 > 1: the glide lands in one frame

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class GarageCameraTest : public ::testing::Test {
 protected:
  // Takes at most three viewpoints, the size of views and kViews. Objects are wired to the script
  // before commit and placed after it; the camera has not moved until the test runs a frame.
  void build(int viewpoints = 3, bool withTarget = true) {
    test::SceneBuilder b(rt);
    cam = b.object("GarageCam");
    car = b.object("Car");
    s = &b.script<GarageCamera>(cam);
    for (int i = 0; i < viewpoints; ++i) {
      views[i] = b.object("View" + std::to_string(i));
      s->points.push_back(views[i]);
    }
    if (withTarget) s->target = car;
    b.commit(0);
    cam.setPosition(kCamStart);
    // Turned away on purpose: the way to the car is (0, -1.5, -10), so a facing check can pass
    // only if the script turned the camera.
    cam.setEulerAngles({0, 90, 0});  // looking along +x, away from the car
    car.setPosition(kCarAt);
    for (int i = 0; i < viewpoints; ++i) views[i].setPosition(kViews[i]);
  }
  // The camera's forward axis points at the car.
  void expectFacesTheCar() const {
    expectNear(cam.rotation() * Vec3{0, 0, 1}, normalized(car.position() - cam.position()));
  }

  PersistentStore store;
  // Declared after store, which it is built from; members are constructed in this order and
  // destroyed in reverse.
  Runtime rt{store};
  SceneObject cam, car, views[3];
  GarageCamera* s = nullptr;
};

TEST(GarageCameraSetup, DefaultsAndRegisteredNames) {
  const GarageCamera s;
  EXPECT_EQ(s.smoothTime, 0.3f);
  EXPECT_TRUE(s.points.empty());
  EXPECT_FALSE(s.target.present());

  ScriptRegistry r;
  r.add<GarageCamera>();
  const ScriptType* t = r.find("GarageCamera");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->field("target"), nullptr);
  EXPECT_EQ(t->field("target")->kind, FieldKind::Object);
  ASSERT_NE(t->field("smoothTime"), nullptr);
  EXPECT_EQ(t->field("smoothTime")->kind, FieldKind::Float);
  ASSERT_NE(t->field("points"), nullptr);
  EXPECT_EQ(t->field("points")->kind, FieldKind::ObjectList);
  // The three fields checked above are the whole registered set, so currentTarget stays out of it
  // and a newly registered field fails here.
  EXPECT_EQ(t->fields.size(), 3u);
  const OpDesc* op = t->op("SwitchTarget");
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->takesInt);
}

struct GlideRow {
  float smoothTime, dt;
  float fraction;  // of the way from the start to viewpoint 0
};
// GoogleTest finds this by name and prints the row with it when a case fails.
void PrintTo(const GlideRow& r, std::ostream* os) {
  *os << "smoothTime " << r.smoothTime << ", dt " << r.dt;
}

class GarageCameraGlide : public GarageCameraTest,
                          public ::testing::WithParamInterface<GlideRow> {};

TEST_P(GarageCameraGlide, CoversSmoothTimeTimesFrameTimeOfTheWayAndFacesTheCar) {
  const GlideRow& row = GetParam();
  build();
  s->smoothTime = row.smoothTime;
  rt.frame(row.dt);
  // First row: 0.3 × 0.5 = 0.15 of the way from (0, 2, 10) to (10, 2, 0) gives (1.5, 2, 8.5).
  const Vec3 expected = kCamStart + (kViews[0] - kCamStart) * row.fraction;
  if (row.fraction == 0 || row.fraction == 1)
    EXPECT_EQ(cam.position(), expected);  // stays put, or lands exactly
  else
    expectNear(cam.position(), expected);
  expectFacesTheCar();
}

// The products are 0.15, 0.005 and 0.25, then 1.002 and 2 cut to 1; a zero or negative smoothTime,
// or a zero frame time, gives no movement.
INSTANTIATE_TEST_SUITE_P(
    Table, GarageCameraGlide,
    ::testing::Values(GlideRow{0.3f, 0.5f, 0.15f}, GlideRow{0.3f, 1.0f / 60, 0.005f},
                      GlideRow{1.0f, 0.25f, 0.25f}, GlideRow{0.3f, kLands, 1},  // clamped to 1
                      GlideRow{2.0f, 1.0f, 1}, GlideRow{0, 1.0f, 0},  // stays, still faces
                      GlideRow{-1, 1.0f, 0}, GlideRow{0.3f, 0, 0}));

TEST_F(GarageCameraTest, FollowsAMovingViewpoint) {
  build();
  rt.frame(kLands);
  EXPECT_EQ(cam.position(), kViews[0]);
  // Moved after the camera has landed, so a position remembered from the first frame would leave
  // the camera behind.
  views[0].setPosition({3, 3, 3});
  rt.frame(kLands);
  EXPECT_EQ(cam.position(), (Vec3{3, 3, 3}));
  expectFacesTheCar();
}

TEST_F(GarageCameraTest, SwitchTargetGlidesOnFromWhereTheCameraIs) {
  build();
  rt.frame(0.5f);
  const Vec3 reached = cam.position();
  s->SwitchTarget(1);
  EXPECT_EQ(s->currentTarget, views[1]);
  EXPECT_EQ(cam.position(), reached);  // no jump
  rt.frame(0.5f);
  // The share is taken from the place reached, not from the old start: from (1.5, 2, 8.5) toward
  // (0, 4, -10), 0.15 of the way is (1.275, 2.3, 5.725).
  expectNear(cam.position(), reached + (kViews[1] - reached) * 0.15f);
  rt.frame(kLands);
  expectNear(cam.position(), kViews[1]);
  expectFacesTheCar();
}

TEST_F(GarageCameraTest, TwoQuickSwitchesGlideTowardTheLast) {
  build();
  rt.frame(0.5f);
  const Vec3 reached = cam.position();
  s->SwitchTarget(1);
  s->SwitchTarget(2);
  rt.frame(0.5f);
  // No frame runs between the two switches, so viewpoint 1 must leave no trace: the camera reaches
  // (0.375, 2, 8.125).
  expectNear(cam.position(), reached + (kViews[2] - reached) * 0.15f);
}

TEST_F(GarageCameraTest, SwitchingToTheCurrentViewpointChangesNothing) {
  PersistentStore otherStore;
  Runtime other(otherStore);
  build();
  // The same scene in a second runtime, left without the switch.
  test::SceneBuilder b(other);
  SceneObject cam2 = b.object("GarageCam");
  SceneObject car2 = b.object("Car");
  auto& s2 = b.script<GarageCamera>(cam2);
  SceneObject view2 = b.object("View0");
  // One viewpoint is enough here, because the first scene never leaves its viewpoint 0 either.
  s2.points.push_back(view2);
  s2.target = car2;
  b.commit(0);
  cam2.setPosition(kCamStart);
  cam2.setEulerAngles({0, 90, 0});
  car2.setPosition(kCarAt);
  view2.setPosition(kViews[0]);

  for (int f = 0; f < 4; ++f) {
    // The switch comes in mid-glide, after two frames, where restarting the glide or changing its
    // pace would make the two cameras differ. Both run the same arithmetic, so they are compared
    // exactly.
    if (f == 2) s->SwitchTarget(0);
    rt.frame(0.5f);
    other.frame(0.5f);
    EXPECT_EQ(cam.position(), cam2.position());
    EXPECT_EQ(cam.rotation(), cam2.rotation());
  }
}

class GarageCameraBadId : public GarageCameraTest,
                          public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(GarageCameraBadId, KeepsTheCurrentViewpoint) {
  build();
  rt.frame(0.5f);
  s->SwitchTarget(GetParam());
  EXPECT_EQ(s->currentTarget, views[0]);
  rt.frame(kLands);
  expectNear(cam.position(), kViews[0]);
}

// Valid numbers are 0 to 2: the table has one below, one just past the end, one far past it and
// the lowest 32-bit value.
INSTANTIATE_TEST_SUITE_P(Table, GarageCameraBadId, ::testing::Values(-1, 3, 1000, INT32_MIN));

TEST_F(GarageCameraTest, TheRegisteredOperationSwitches) {
  build();
  rt.frame(0.5f);
  ScriptRegistry r;
  r.add<GarageCamera>();
  // The operation is looked up in a registry separate from the runtime and gets the script
  // instance passed in, so it acts on this scene's camera.
  r.find("GarageCamera")->op("SwitchTarget")->call(*s, 2);
  EXPECT_EQ(s->currentTarget, views[2]);
}

TEST_F(GarageCameraTest, NoViewpointsDoesNothing) {
  build(0);
  const Quat rotation = cam.rotation();
  s->SwitchTarget(0);
  rt.frame(kLands);
  EXPECT_FALSE(s->currentTarget.present());
  EXPECT_EQ(cam.position(), kCamStart);
  EXPECT_EQ(cam.rotation(), rotation);
}

TEST_F(GarageCameraTest, MissingTargetOrViewpointSkipsTheTick) {
  build(3, false);
  const Quat rotation = cam.rotation();
  rt.frame(kLands);
  EXPECT_EQ(cam.position(), kCamStart);
  EXPECT_EQ(cam.rotation(), rotation);

  s->target = car;
  views[1].destroy();
  s->SwitchTarget(1);
  rt.frame(kLands);  // the viewpoint leaves only at the end of this frame
  EXPECT_EQ(cam.position(), kViews[1]);
  // Viewpoint 0 is moved far off so that falling back to it, once viewpoint 1 is gone, would show
  // as a move.
  views[0].setPosition({50, 50, 50});
  rt.frame(kLands);
  EXPECT_EQ(cam.position(), kViews[1]);
}

TEST_F(GarageCameraTest, OnTheTargetKeepsItsOrientation) {
  build();
  const Quat rotation = cam.rotation();
  // With the car on the viewpoint, the landed camera has a zero-length way to look along and no
  // direction to turn to.
  car.setPosition(kViews[0]);
  rt.frame(kLands);
  EXPECT_EQ(cam.position(), kViews[0]);
  EXPECT_EQ(cam.rotation(), rotation);
}

}  // namespace
}  // namespace drift
