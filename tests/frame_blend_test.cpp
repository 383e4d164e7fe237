// Frames shown between two game frames draw the cars and the camera part way between them:
// smooth motion at any display rate, and a reset or a camera cut shown at once.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/frame_blend.h"

namespace drift::gfx {
namespace {

FrameBlend::Car carAt(Vec3 p, float yawDegrees, float spin) {
  FrameBlend::Car c;
  c.body = {p, Quat::axisAngle({0, 1, 0}, yawDegrees)};
  for (auto& w : c.wheels) w = {0.3f, 0.1f, spin};
  return c;
}

float yawOf(Quat q) {
  const Vec3 f = q * Vec3{0, 0, 1};
  return degrees(std::atan2(f.x, f.z));
}

TEST(FrameBlend, CarsAreDrawnPartWayBetweenTheirLastTwoFrames) {
  const struct {
    const char* what;
    FrameBlend::Car before, now;
    float t;
    Vec3 position;
    float yaw, spin;
  } cases[] = {
      {"half way", carAt({0, 0, 0}, 0, 1), carAt({0.6f, 0, 0}, 10, 2), 0.5f, {0.3f, 0, 0}, 5, 1.5f},
      {"at the last frame",
       carAt({0, 0, 0}, 0, 1),
       carAt({0.6f, 0, 0}, 10, 2),
       1,
       {0.6f, 0, 0},
       10,
       2},
      {"a wheel's turn wraps the short way",
       carAt({0, 0, 0}, 0, 6.2f),
       carAt({0, 0, 0}, 0, 0.2f),
       0.5f,
       {0, 0, 0},
       0,
       std::fmod(6.2f + 0.5f * (0.2f + 2 * kPi - 6.2f), 2 * kPi)},
      {"a reset is shown at once",
       carAt({0, 0, 0}, 0, 1),
       carAt({40, 0, 0}, 90, 2),
       0.5f,
       {40, 0, 0},
       90,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameBlend b;
    b.keepCar(3, c.before);
    b.keepCar(3, c.now);
    b.setAmount(c.t);
    const FrameBlend::Car shown = b.car(3);
    EXPECT_NEAR(shown.body.position.x, c.position.x, 1e-5f);
    EXPECT_NEAR(yawOf(shown.body.rotation), c.yaw, 1e-3f);
    EXPECT_NEAR(shown.wheels[2].spin, c.spin, 1e-5f);
  }
}

TEST(FrameBlend, ACarSeenOnceAndACameraCutShowTheLatestPose) {
  FrameBlend b;
  b.keepCar(0, carAt({1, 0, 0}, 0, 0));
  b.setAmount(0.25f);
  EXPECT_EQ(b.car(0).body.position.x, 1);
  int orbit = 0, chase = 0;
  b.keepCamera(&orbit, {{0, 0, 0}, {}});
  b.keepCamera(&orbit, {{1, 0, 0}, {}});
  EXPECT_NEAR(b.camera(&orbit, {{1, 0, 0}, {}}).position.x, 0.25f, 1e-6f);
  b.keepCamera(&chase, {{2, 0, 0}, {}});  // another camera took over: nothing to blend from
  EXPECT_EQ(b.camera(&chase, {{2, 0, 0}, {}}).position.x, 2);
  b.restart();
  EXPECT_FALSE(b.knows(0));
}

}  // namespace
}  // namespace drift::gfx
