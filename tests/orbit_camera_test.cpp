/*
 * Drives the orbit camera script with made-up touches, axes and frame times, and checks where the
 * camera ends up. The fixture builds a camera and a car, and a test then sets input, steps a frame
 * and compares the result with directions worked out by plain trigonometry. The order within a
 * frame matters to many expected values: scroll and the distance clamp come first, the pinch after
 * them, and the camera is placed last. The script's yaw, pitch, distance and last finger spacing
 * carry over between frames, so most tests measure changes from a first frame without input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

#include "camera/camera_move.h"
#include "core/camera.h"
#include "core/persistent_store.h"
#include "core/rigid_body.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kDt = 1.0f / 60;
// Not zero, so a camera that aimed at the car's own position instead of the point above it would
// miss by a visible amount.
constexpr float kYOffset = 0.25f;
const Vec3 kCarAt{10, 2, -5};
// Well away from the orbit around the car, so a camera that was never moved can be told from one
// that was placed.
const Vec3 kCamStart{1, 1, 1};

// Where a camera pitched `pitch` and yawed `yaw` looks, worked out by hand: left-handed, +z
// forward, a positive pitch looking down.
Vec3 forwardFor(float pitch, float yaw) {
  // Uses no Quat, so the rotation code is not checked against itself. Yaw 90 with pitch 0 gives
  // (1, 0, 0); pitch 90 gives (0, -1, 0) at any yaw.
  const float p = pitch * kDegToRad, q = yaw * kDegToRad;
  return {std::sin(q) * std::cos(p), -std::sin(p), std::cos(q) * std::cos(p)};
}

Vec3 forwardOf(SceneObject o) { return o.rotation() * Vec3{0, 0, 1}; }

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TouchSample moved(Vec2 position, Vec2 delta, std::int32_t finger = 0) {
  return {finger, TouchPhase::Moved, position, delta};
}

// Tests on this fixture must stay under 0.3 s of game time after the first frame. At that point
// the script sets its yaw to newXValue, -15 by default, which would spoil the yaw differences
// measured here.
class OrbitCamera : public ::testing::Test {
 protected:
  // Tests name only the members they change. Designated initializers must follow the order of
  // declaration, so moving a member can break the calls below.
  struct Options {
    bool cameraComponent = true;
    bool target = true;
    bool body = false;
    Vec3 angles{45, 30, 0};
  };

  void build(Options o) {
    test::SceneBuilder b(rt);
    cam = b.object("Cam");
    if (o.cameraComponent) rt.graph().addComponent<Camera>(cam);
    if (o.body) body = &rt.graph().addComponent<RigidBody>(cam);
    car = b.object("Car", "Player");
    s = &b.script<CameraMove>(cam);
    s->canDrag = true;
    s->yOffset = kYOffset;
    if (o.target) s->target = car;
    b.commit(3);
    // The poses are set before the first frame because the script takes its starting yaw and pitch
    // from the camera's angles when it starts.
    car.setPosition(kCarAt);
    cam.setPosition(kCamStart);
    cam.setEulerAngles(o.angles);
  }
  void build() { build(Options{}); }

  void touches(std::initializer_list<TouchSample> list) {
    // Clearing first makes the list replace the earlier touches; otherwise a second call would add
    // fingers and turn a drag into a pinch.
    rt.input().clearTouches();
    for (const TouchSample& t : list) rt.input().addTouch(t);
  }
  void noInput() {
    touches({});
    rt.input().setAxis("Mouse ScrollWheel", 0);
    rt.input().setAxis("Mouse X", 0);
    rt.input().setAxis("Mouse Y", 0);
  }
  void frame() { rt.frame(kDt); }
  Vec3 look() const { return car.position() + Vec3{0, kYOffset, 0}; }
  float radius() const { return length(cam.position() - look()); }
  // The camera stands `distance` from the look point and faces it along its own pitch and yaw.
  void expectOnOrbit() const {
    // The script's y is the pitch and its x the yaw, hence the order of the arguments. Its own
    // distance is used, so this holds for an unclamped pinch radius too.
    expectNear(cam.position(), look() - forwardFor(s->y, s->x) * s->distance);
    expectNear(forwardOf(cam), forwardFor(s->y, s->x));
  }

  PersistentStore store;
  Runtime rt{store};
  SceneObject cam, car;
  CameraMove* s = nullptr;
  RigidBody* body = nullptr;
};

TEST(OrbitCameraSetup, DefaultsAndRegisteredNames) {
  const CameraMove s;
  EXPECT_FALSE(s.target.present());
  EXPECT_EQ(s.distance, 1.5f);
  EXPECT_EQ(s.cameraSpeed, 5);
  EXPECT_FALSE(s.getinputfield);
  EXPECT_EQ(s.xSpeed, 175.0f);
  EXPECT_EQ(s.ySpeed, 75.0f);
  EXPECT_EQ(s.pinchSpeed, 0.0f);
  EXPECT_EQ(s.lastDist, 0.0f);
  EXPECT_EQ(s.yMinLimit, 10);
  EXPECT_EQ(s.yMaxLimit, 80);
  EXPECT_EQ(s.xLimMin, -90);
  EXPECT_EQ(s.xLimMax, 140);
  EXPECT_EQ(s.minDistance, 0.5f);
  EXPECT_EQ(s.maxDistance, 1.5f);
  EXPECT_FALSE(s.canDrag);
  EXPECT_FALSE(s.isGarage);
  EXPECT_EQ(s.newXValue, -15.0f);
  EXPECT_EQ(s.yOffset, 0.0f);

  ScriptRegistry r;
  r.add<CameraMove>();
  const ScriptType* t = r.find("CameraMove");
  ASSERT_NE(t, nullptr);
  std::set<std::string> fields;
  for (const FieldDesc& f : t->fields) fields.insert(f.name);
  const std::set<std::string> expected = {
      "target",      "distance",  "cameraSpeed", "getinputfield", "xSpeed",  "ySpeed",
      "pinchSpeed",  "yMinLimit", "yMaxLimit",   "xLimMin",       "xLimMax", "minDistance",
      "maxDistance", "canDrag",   "isGarage",    "newXValue",     "yOffset"};
  // The whole set is compared, so registering one more field fails here until it is listed.
  // Running state such as lastDist is left out of the registered names.
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(t->field("cameraSpeed")->kind, FieldKind::Int);
  EXPECT_EQ(t->field("target")->kind, FieldKind::Object);
  ASSERT_NE(t->op("activator"), nullptr);
  ASSERT_NE(t->op("deactivator"), nullptr);

  CameraMove m;
  m.canDrag = true;
  // The operations are called through the registry, which proves that each name is bound to the
  // right method and not merely present.
  t->op("activator")->call(m, 0);
  EXPECT_TRUE(m.getinputfield);
  t->op("deactivator")->call(m, 0);
  EXPECT_FALSE(m.getinputfield);
  EXPECT_TRUE(m.canDrag);  // neither touches the master switch
}

TEST_F(OrbitCamera, StandsOnTheOrbitFacingThePointAboveTheTarget) {
  build({.angles = {30, 60, 0}});
  frame();
  EXPECT_NEAR(s->x, 60, 1e-3);
  EXPECT_NEAR(s->y, 30, 1e-3);
  EXPECT_NEAR(radius(), 1.5f, 1e-4);
  expectNear(forwardOf(cam), normalized(look() - cam.position()));
  // With the look point at (10, 2.25, -5), pitch 30 and yaw 60 give the forward direction (0.75,
  // -0.5, 0.433). Going back 1.5 along it puts the camera near (8.875, 3, -5.65).
  expectOnOrbit();

  // A moving target is followed in the next frame.
  car.setPosition({-3, 0, 7});
  frame();
  expectOnOrbit();
}

struct GateRow {
  const char* name;
  bool canDrag, target, cameraComponent;
};
void PrintTo(const GateRow& r, std::ostream* os) { *os << r.name; }

class OrbitCameraGate : public OrbitCamera, public ::testing::WithParamInterface<GateRow> {};

// Each row takes away one of the three things the script needs. Input that would zoom, turn and
// pinch is then fed in, and neither the camera nor the script's state may change.
TEST_P(OrbitCameraGate, NothingMovesAndDistanceIsNotClamped) {
  const GateRow& row = GetParam();
  build({.cameraComponent = row.cameraComponent, .target = row.target});
  s->canDrag = row.canDrag;
  s->distance = 5;  // above maxDistance
  const Quat rotation = cam.rotation();
  frame();
  // Read after the first frame, so that whatever the script does at its start is not mistaken for
  // a reaction to input.
  const float x0 = s->x, y0 = s->y;
  rt.input().setAxis("Mouse ScrollWheel", -1);
  rt.input().setAxis("Mouse X", 1);
  touches({moved({10, 10}, {20, 20})});
  for (int f = 0; f < 3; ++f) frame();
  touches({moved({10, 10}, {3, 0}), moved({90, 10}, {-3, 0}, 1)});
  // The default gain is 0, which would leave the distance alone even if the gate let the pinch
  // through.
  s->pinchSpeed = 1;
  frame();

  EXPECT_EQ(cam.position(), kCamStart);
  EXPECT_EQ(cam.rotation(), rotation);
  EXPECT_EQ(s->distance, 5.0f);
  EXPECT_EQ(s->x, x0);
  EXPECT_EQ(s->y, y0);
  EXPECT_EQ(s->lastDist, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, OrbitCameraGate,
                         ::testing::Values(GateRow{"canDrag false", false, true, true},
                                           GateRow{"no target", true, false, true},
                                           GateRow{"no camera component", true, true, false}));

TEST_F(OrbitCamera, DestroyedTargetStopsTheCamera) {
  build();
  frame();
  car.destroy();
  frame();  // the object leaves at the end of this frame
  // Taken after the frame in which the car leaves, since the camera may still follow it during
  // that frame.
  const Vec3 at = cam.position();
  const float x0 = s->x;
  // With a target, these 20 px would turn the yaw by 70 degrees.
  touches({moved({10, 10}, {20, 0})});
  frame();
  EXPECT_FALSE(s->target.present());
  EXPECT_EQ(cam.position(), at);
  EXPECT_EQ(s->x, x0);
}

struct ZoomRow {
  float distance, minDistance, maxDistance, scroll, expected;
};
void PrintTo(const ZoomRow& r, std::ostream* os) {
  *os << r.distance << " in [" << r.minDistance << ", " << r.maxDistance << "] scroll " << r.scroll;
}

class OrbitCameraZoom : public OrbitCamera, public ::testing::WithParamInterface<ZoomRow> {};

// The new distance is distance x (1 + scroll), then clamped: 1.0 with a scroll of -0.25 gives
// 0.75. The camera's real radius is checked as well, so the clamped value must be the one used in
// the same frame.
TEST_P(OrbitCameraZoom, ScrollScalesTheRadiusThenClamps) {
  const ZoomRow& row = GetParam();
  build();
  s->distance = row.distance;
  s->minDistance = row.minDistance;
  s->maxDistance = row.maxDistance;
  rt.input().setAxis("Mouse ScrollWheel", row.scroll);
  frame();
  EXPECT_FLOAT_EQ(s->distance, row.expected);
  EXPECT_NEAR(radius(), row.expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrbitCameraZoom,
    ::testing::Values(ZoomRow{1.5f, 0.5f, 1.5f, -1, 0.5f},  // radius 0, then the lower bound
                      ZoomRow{0.6f, 0.5f, 1.5f, 1, 1.2f},   // doubled, within bounds
                      ZoomRow{1.0f, 0.5f, 1.5f, 1, 1.5f},   // doubled, then clamped
                      ZoomRow{1.0f, 0.5f, 1.5f, -0.25f, 0.75f},
                      ZoomRow{5.0f, 0.5f, 1.5f, 0, 1.5f},  // clamped with no input
                      ZoomRow{0.2f, 0.5f, 1.5f, 0, 0.5f},
                      ZoomRow{1.5f, 2.0f, 1.0f, 0, 2.0f}));  // lower bound tested first

struct DragRow {
  Vec2 delta;
  float yaw, pitch;  // change expected
};
void PrintTo(const DragRow& r, std::ostream* os) { *os << r.delta.x << ", " << r.delta.y; }

class OrbitCameraDrag : public OrbitCamera, public ::testing::WithParamInterface<DragRow> {};

TEST_P(OrbitCameraDrag, OnePixelTurnsYawByThreeAndAHalfAndPitchByOneAndAHalf) {
  const DragRow& row = GetParam();
  build();
  frame();
  const float x0 = s->x, y0 = s->y;
  // Finger 7 is unlike the default id of 0, so the check on the stored touch cannot pass by
  // accident.
  const TouchSample finger{7, TouchPhase::Moved, {300, 200}, row.delta};
  touches({finger});
  frame();
  EXPECT_NEAR(s->x - x0, row.yaw, 1e-3);
  EXPECT_NEAR(s->y - y0, row.pitch, 1e-3);
  EXPECT_EQ(s->touch.fingerId, 7);
  EXPECT_EQ(s->touch.position, finger.position);
  EXPECT_EQ(s->touch.deltaPosition, row.delta);
  expectOnOrbit();
}

// The yaw is neither folded nor limited: 100 px takes it well past 360.
INSTANTIATE_TEST_SUITE_P(Table, OrbitCameraDrag,
                         ::testing::Values(DragRow{{1, 0}, 3.5f, 0}, DragRow{{0, 1}, 0, -1.5f},
                                           DragRow{{-2, -4}, -7, 6}, DragRow{{100, 0}, 350, 0}));

TEST_F(OrbitCamera, DragTurnsTheSameAtAnyFrameTime) {
  build();
  frame();
  const float x0 = s->x;
  touches({moved({0, 0}, {2, 0})});
  // A frame six times as long, yet 2 px still give 7 degrees: the delta is already a distance, and
  // scaling it by frame time would make drags depend on the frame rate.
  rt.frame(0.1f);
  EXPECT_NEAR(s->x - x0, 7, 1e-3);
}

// From 45, the first drag asks for -105 and stops at 10. The second adds 150 to that 10, not to
// -105, and stops at 80, so no overshoot is stored for the way back.
TEST_F(OrbitCamera, PitchStaysWithinItsLimits) {
  build();
  frame();
  touches({moved({0, 0}, {0, 100})});  // 150 degrees up
  frame();
  EXPECT_EQ(s->y, 10.0f);
  touches({moved({0, 0}, {0, -100})});
  frame();
  EXPECT_EQ(s->y, 80.0f);
}

class OrbitCameraIdleTouch : public OrbitCamera,
                             public ::testing::WithParamInterface<TouchPhase> {};

// The touch carries a delta of (5, 5) in each phase, so it is the phase that must stop the turn,
// not a lack of movement.
TEST_P(OrbitCameraIdleTouch, SingleTouchNotMovedTurnsNothing) {
  build();
  frame();
  const float x0 = s->x, y0 = s->y;
  touches({{3, GetParam(), {100, 100}, {5, 5}}});
  rt.input().setAxis("Mouse X", 1);  // the pointer turn needs exactly two touches
  frame();
  EXPECT_EQ(s->x, x0);
  EXPECT_EQ(s->y, y0);
  // The touch had id 3, so 0 shows that the stored sample was left at its default.
  EXPECT_EQ(s->touch.fingerId, 0);  // nothing stored
}

INSTANTIATE_TEST_SUITE_P(Table, OrbitCameraIdleTouch,
                         ::testing::Values(TouchPhase::Began, TouchPhase::Stationary,
                                           TouchPhase::Ended, TouchPhase::Cancelled));

// The clamp runs before the pinch within a frame. A pinch can therefore push the radius past
// maxDistance, and the camera really stands there until the next frame's clamp.
TEST_F(OrbitCamera, PinchedRadiusShowsForOneFrameAndTheNextFrameClampsIt) {
  build();
  s->pinchSpeed = 1;
  frame();
  // The first pinch counts as a spread: any spacing beats the initial lastDist of 0.
  touches({moved({100, 100}, {-2, 0}), moved({200, 100}, {2, 0}, 1)});
  frame();
  // The finger deltas lie 4 px apart, and a tenth of that times the gain of 1 is 0.4, added to
  // 1.5.
  EXPECT_FLOAT_EQ(s->distance, 1.9f);
  EXPECT_FLOAT_EQ(s->curDist, 100);
  EXPECT_FLOAT_EQ(s->lastDist, 100);
  EXPECT_NEAR(radius(), 1.9f, 1e-4);
  expectOnOrbit();

  noInput();
  frame();
  EXPECT_FLOAT_EQ(s->distance, 1.5f);
  EXPECT_NEAR(radius(), 1.5f, 1e-4);
  // The next gesture is compared with this old spacing, so its first step may count as a spread or
  // a pinch depending on where the last one ended.
  EXPECT_FLOAT_EQ(s->lastDist, 100);  // kept between gestures
}

struct PinchRow {
  const char* name;
  float pinchSpeed;
  float secondSpacing;  // the first step is at 100
  float afterFirst, afterSecond;
};
void PrintTo(const PinchRow& r, std::ostream* os) { *os << r.name; }

class OrbitCameraPinch : public OrbitCamera, public ::testing::WithParamInterface<PinchRow> {};

// Whether the step adds or subtracts depends on the spacing against lastDist; its size depends
// only on the deltas and the gain. With a gain of -1 the first spread takes 1.5 to 1.1, and a
// second one goes on to 0.7.
TEST_P(OrbitCameraPinch, SpreadAndPinchGoOppositeWaysAndTheGainSignFlipsThem) {
  const PinchRow& row = GetParam();
  build();
  s->pinchSpeed = row.pinchSpeed;
  frame();
  touches({moved({100, 100}, {-2, 0}), moved({200, 100}, {2, 0}, 1)});
  frame();
  EXPECT_FLOAT_EQ(s->distance, row.afterFirst);
  touches({moved({100, 100}, {-2, 0}), moved({100 + row.secondSpacing, 100}, {2, 0}, 1)});
  frame();
  EXPECT_FLOAT_EQ(s->distance, row.afterSecond);
  EXPECT_FLOAT_EQ(s->lastDist, row.secondSpacing);
  EXPECT_NEAR(radius(), row.afterSecond, 1e-4);
}

// Each step moves the fingers 4 px against each other: 0.4 with a gain of ±1. Before the second
// step the clamp brings 1.9 back to 1.5.
INSTANTIATE_TEST_SUITE_P(Table, OrbitCameraPinch,
                         ::testing::Values(PinchRow{"spread, positive gain", 1, 150, 1.9f, 1.9f},
                                           PinchRow{"pinch, positive gain", 1, 80, 1.9f, 1.1f},
                                           PinchRow{"equal spacing counts as pinch", 1, 100, 1.9f,
                                                    1.1f},
                                           PinchRow{"spread, negative gain", -1, 150, 1.1f, 0.7f},
                                           PinchRow{"pinch, negative gain", -1, 80, 1.1f, 1.5f},
                                           PinchRow{"equal, negative gain", -1, 100, 1.1f, 1.5f}));

// The step size comes from the distance between the two delta vectors, not from the change in
// spacing. Two fingers sliding together therefore leave the radius as it was.
TEST_F(OrbitCamera, PinchMeasuresHowFarTheDeltasLieApart) {
  build();
  s->pinchSpeed = 1;
  frame();
  // Both fingers sliding the same way: the spacing is kept and the deltas coincide.
  touches({moved({100, 100}, {3, 0}), moved({200, 100}, {3, 0}, 1)});
  frame();
  EXPECT_FLOAT_EQ(s->distance, 1.5f);
  // Starts below the upper bound so that the next step of 0.5 lands on 1.5 by addition, not
  // through the clamp.
  s->distance = 1;
  // Deltas (0, 3) and (4, 0) lie 5 apart, whatever the spacing did.
  touches({moved({100, 100}, {0, 3}), moved({300, 100}, {4, 0}, 1)});
  frame();
  EXPECT_FLOAT_EQ(s->distance, 1.5f);
}

struct PinchPhaseRow {
  TouchPhase first, second;
  bool pinches;
};
void PrintTo(const PinchPhaseRow& r, std::ostream* os) {
  *os << static_cast<int>(r.first) << ", " << static_cast<int>(r.second);
}

class OrbitCameraPinchPhase : public OrbitCamera,
                              public ::testing::WithParamInterface<PinchPhaseRow> {};

// One moving finger of the two is enough. When neither moves, lastDist is not updated either, so
// it stays at its initial 0.
TEST_P(OrbitCameraPinchPhase, NeedsTouchZeroOrOneMoved) {
  const PinchPhaseRow& row = GetParam();
  build();
  s->pinchSpeed = 1;
  s->distance = 1;
  frame();
  touches({{0, row.first, {100, 100}, {-2, 0}}, {1, row.second, {200, 100}, {2, 0}}});
  frame();
  EXPECT_FLOAT_EQ(s->distance, row.pinches ? 1.4f : 1.0f);
  EXPECT_FLOAT_EQ(s->lastDist, row.pinches ? 100.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrbitCameraPinchPhase,
    ::testing::Values(PinchPhaseRow{TouchPhase::Moved, TouchPhase::Stationary, true},
                      PinchPhaseRow{TouchPhase::Began, TouchPhase::Moved, true},
                      PinchPhaseRow{TouchPhase::Stationary, TouchPhase::Stationary, false},
                      PinchPhaseRow{TouchPhase::Began, TouchPhase::Ended, false}));

// With exactly two touches the pinch and the pointer turn both run, and the axes use the same
// rates as a drag: 1 gives 3.5 of yaw and -1.5 of pitch.
TEST_F(OrbitCamera, TwoTouchesAlsoTurnByThePointerAxes) {
  build();
  s->pinchSpeed = 1;
  frame();
  const float x0 = s->x, y0 = s->y;
  rt.input().setAxis("Mouse X", 1);
  rt.input().setAxis("Mouse Y", 1);
  touches({moved({100, 100}, {-2, 0}), moved({200, 100}, {2, 0}, 1)});
  frame();
  EXPECT_NEAR(s->x - x0, 3.5f, 1e-3);
  EXPECT_NEAR(s->y - y0, -1.5f, 1e-3);
  EXPECT_FLOAT_EQ(s->distance, 1.9f);  // the pinch ran in the same frame

  // Two resting fingers: no pinch, the pointer still turns.
  touches({{0, TouchPhase::Stationary, {100, 100}, {}}, {1, TouchPhase::Stationary, {9, 9}, {}}});
  frame();
  // The axes still hold 1 from the first frame, so the yaw gains another 3.5. The distance has
  // gone from 1.9 back to 1.5 by the clamp alone.
  EXPECT_NEAR(s->x - x0, 7, 1e-3);
  EXPECT_FLOAT_EQ(s->distance, 1.5f);
  EXPECT_FLOAT_EQ(s->lastDist, 100);
}

// The pinch needs at least two touches, the pointer turn exactly two and the drag exactly one. The
// third finger's large delta would show at once if it were used.
TEST_F(OrbitCamera, ThreeTouchesPinchWithTheFirstTwoAndTurnNothing) {
  build();
  s->pinchSpeed = 1;
  frame();
  const float x0 = s->x, y0 = s->y;
  rt.input().setAxis("Mouse X", 1);
  rt.input().setAxis("Mouse Y", 1);
  touches(
      {moved({100, 100}, {-2, 0}), moved({200, 100}, {2, 0}, 1), moved({700, 400}, {50, 50}, 2)});
  frame();
  EXPECT_FLOAT_EQ(s->distance, 1.9f);
  EXPECT_FLOAT_EQ(s->lastDist, 100);
  EXPECT_EQ(s->x, x0);
  EXPECT_EQ(s->y, y0);
  EXPECT_EQ(s->touch.deltaPosition, Vec2{});  // no drag stored
}

struct ClampRow {
  float angle, min, max, expected;
};
void PrintTo(const ClampRow& r, std::ostream* os) {
  *os << r.angle << " in [" << r.min << ", " << r.max << "]";
}

class OrbitCameraClampAngle : public ::testing::TestWithParam<ClampRow> {};

// An angle below -360 gains 360 and one above 360 loses it, a single time, before the clamp.
// Exactly -360 and 360 are left alone, so the comparison is strict.
TEST_P(OrbitCameraClampAngle, FoldsOnceThenClamps) {
  const ClampRow& r = GetParam();
  EXPECT_EQ(CameraMove::ClampAngle(r.angle, r.min, r.max), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrbitCameraClampAngle,
    ::testing::Values(ClampRow{-400, 10, 80, 10},         // folds to -40, then the lower bound
                      ClampRow{370, -90, 90, 10},         // folds to 10
                      ClampRow{350, 10, 80, 80},          // within ±360: not folded
                      ClampRow{-800, -1000, 1000, -440},  // one fold only
                      ClampRow{800, -1000, 1000, 440}, ClampRow{-720, -1000, 1000, -360},
                      ClampRow{730, -1000, 1000, 370}, ClampRow{-360, -1000, 1000, -360},
                      ClampRow{360, -1000, 1000, 360}, ClampRow{45, 10, 80, 45},
                      ClampRow{5, 10, 80, 10}, ClampRow{50, 60, 40, 60}));  // lower bound first

// The clamp sees 350, which is within one turn and so is not folded to -10. A camera that looked
// slightly up thus starts by looking steeply down at 80, not at the nearer limit of 10.
TEST_F(OrbitCamera, StartPitchOf350BeginsAtTheUpperLimit) {
  build({.angles = {-10, 0, 0}});  // read back as 350
  frame();
  EXPECT_EQ(s->y, 80.0f);
  expectOnOrbit();
}

struct BlendRow {
  std::int32_t cameraSpeed;
  bool follows;
};
void PrintTo(const BlendRow& r, std::ostream* os) { *os << "cameraSpeed " << r.cameraSpeed; }

class OrbitCameraBlend : public OrbitCamera, public ::testing::WithParamInterface<BlendRow> {};

// The setting is clamped to 0..1 before it is used as the blend factor, so 5 and 100 both jump
// straight to the orbit, and -3 and 0 leave the position where it was.
TEST_P(OrbitCameraBlend, FactorIsTheIntegerSettingClampedToOne) {
  const BlendRow& row = GetParam();
  build();
  s->cameraSpeed = row.cameraSpeed;
  // The frame times differ widely because the factor must not depend on them: a setting of 1 has
  // to arrive in full even in a 2 ms frame.
  for (float dt : {kDt, 0.002f, 0.1f}) {
    touches({moved({0, 0}, {4, 2})});
    rt.frame(dt);
    if (row.follows)
      expectOnOrbit();
    else
      EXPECT_EQ(cam.position(), kCamStart);
    // The orientation is written in full whatever the factor.
    expectNear(forwardOf(cam), forwardFor(s->y, s->x));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OrbitCameraBlend,
                         ::testing::Values(BlendRow{-3, false}, BlendRow{0, false},
                                           BlendRow{1, true}, BlendRow{5, true},
                                           BlendRow{100, true}));

struct StartRow {
  const char* name;
  bool isGarage, player;
  bool takesPlayer;
};
void PrintTo(const StartRow& r, std::ostream* os) { *os << r.name; }

class OrbitCameraStart : public ::testing::TestWithParam<StartRow> {};

// Builds its own scene, not the fixture's, because it must run past the delay and needs a player
// that is separate from the scene's target.
TEST_P(OrbitCameraStart, AfterThreeTenthsTheTargetMayChangeAndTheYawJumps) {
  const StartRow& row = GetParam();
  PersistentStore store;
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject cam = b.object("Cam");
  rt.graph().addComponent<Camera>(cam);
  SceneObject sceneTarget = b.object("Showroom");
  SceneObject player = row.player ? b.object("Car", "Player") : SceneObject{};
  auto& s = b.script<CameraMove>(cam);
  s.canDrag = true;
  s.isGarage = row.isGarage;
  s.newXValue = 25;
  s.target = sceneTarget;
  b.commit(row.isGarage ? 0 : 3);
  sceneTarget.setPosition({4, 0, 4});
  player.setPosition({-8, 1, 3});
  cam.setEulerAngles({45, 30, 0});

  // The delay counts from this first frame at 0.1 s, so it ends at 0.4 s. The next frames end at
  // 0.35 s, still too early, and at 0.45 s, just past it.
  rt.frame(0.1f);  // starts at 0.1 s of game time
  EXPECT_NEAR(s.x, 30, 1e-3);
  rt.frame(0.25f);
  EXPECT_NEAR(s.x, 30, 1e-3);
  EXPECT_EQ(s.target, sceneTarget);
  rt.frame(0.1f);
  EXPECT_EQ(s.x, 25.0f);
  // The handover needs both a track scene and a player. The yaw checked above jumps in all the
  // rows, whether or not the target changes.
  EXPECT_EQ(s.target, row.takesPlayer ? player : sceneTarget);

  rt.frame(kDt);
  const SceneObject orbited = row.takesPlayer ? player : sceneTarget;
  // The place is checked one frame after the change, when the camera orbits the new target.
  // yOffset is left at 0 here, so the look point is the object's own position.
  expectNear(cam.position(), orbited.position() - forwardFor(s.y, 25) * s.distance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrbitCameraStart,
    ::testing::Values(StartRow{"track camera takes the player", false, true, true},
                      StartRow{"garage camera keeps its target", true, true, false},
                      StartRow{"no player keeps the target", false, false, false}));

TEST(OrbitCameraStartAlone, NoTargetAndNoPlayerStillTakesTheYaw) {
  PersistentStore store;
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject cam = b.object("Cam");
  rt.graph().addComponent<Camera>(cam);
  auto& s = b.script<CameraMove>(cam);
  s.canDrag = true;
  b.commit(3);
  // Half a second, well past the 0.3 s delay. The yaw change does not wait for a target, while the
  // camera stays at the origin because there is nothing to orbit.
  for (int f = 0; f < 30; ++f) rt.frame(kDt);
  EXPECT_FALSE(s.target.present());
  EXPECT_EQ(s.x, -15.0f);
  EXPECT_EQ(cam.position(), Vec3{});
}

TEST_F(OrbitCamera, LocksTheRotationOfItsBodyAtStart) {
  build({.body = true});
  // Still unlocked after the build: the lock comes with the script's start in the first frame, not
  // when the script is added.
  EXPECT_FALSE(body->rotationLocked());
  frame();
  EXPECT_TRUE(body->rotationLocked());
}

// Disabling freezes everything, including a pinched radius of 1.9 that the next enabled frame
// would have clamped. After enabling, the clamp acts on that value, and yaw and lastDist go on
// from where they stood instead of being set up again.
TEST_F(OrbitCamera, DisabledKeepsItsStateAndResumesFromIt) {
  build();
  s->pinchSpeed = 1;
  frame();
  touches({moved({100, 100}, {-2, 0}), moved({200, 100}, {2, 0}, 1)});
  frame();
  const float x0 = s->x;
  s->setEnabled(false);
  // 10 px would turn the yaw by 35 degrees if the script still ran.
  touches({moved({0, 0}, {10, 0})});
  frame();
  EXPECT_EQ(s->x, x0);
  EXPECT_FLOAT_EQ(s->distance, 1.9f);
  s->setEnabled(true);
  noInput();
  frame();
  EXPECT_FLOAT_EQ(s->distance, 1.5f);
  EXPECT_FLOAT_EQ(s->lastDist, 100);
  EXPECT_EQ(s->x, x0);
}

}  // namespace
}  // namespace drift
