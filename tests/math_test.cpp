#include "core/math.h"

#include <gtest/gtest.h>

namespace drift {
namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathTest, EulerTurnsZThenXThenY) {
  // Left-handed, y up: a positive yaw turns forward toward +x, a positive pitch looks down.
  expectNear(Quat::euler({0, 90, 0}) * Vec3{0, 0, 1}, {1, 0, 0});
  expectNear(Quat::euler({90, 0, 0}) * Vec3{0, 0, 1}, {0, -1, 0});
  // (pitch, yaw, 0): the pitch about x, then the yaw about world y.
  expectNear(Quat::euler({90, 90, 0}) * Vec3{0, 0, 1}, {0, -1, 0});
  expectNear(Quat::euler({0, 90, 90}) * Vec3{1, 0, 0}, {0, 1, 0});  // roll first, then yaw
  expectNear(Quat::euler({30, 90, 0}) * Vec3{0, 1, 0},
             Quat::axisAngle({0, 1, 0}, 90) * (Quat::axisAngle({1, 0, 0}, 30) * Vec3{0, 1, 0}));
}

TEST(MathTest, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{-10, 0, 0}, {350, 0, 0}},
      {{20, -45, 0}, {20, 315, 0}},
      {{10, 200, 30}, {10, 200, 30}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) expectNear(Quat::euler(c.in).eulerAngles(), c.out, 1e-3f);
}

TEST(MathTest, EulerYawIsTheYawOfEulerAngles) {
  // Bit for bit, looking straight up and down too, where yaw and roll are one turn.
  int differ = 0;
  for (float pitch : {-90.0f, -89.999f, -45.0f, 0.0f, 30.0f, 89.99f, 90.0f, 270.0f})
    for (float yaw = -360; yaw <= 360; yaw += 7.3f)
      for (float roll : {0.0f, 12.5f, -170.0f}) {
        const Quat q = Quat::euler({pitch, yaw, roll});
        if (q.eulerYaw() != q.eulerAngles().y) ++differ;
      }
  EXPECT_EQ(differ, 0);
}

TEST(MathTest, LookRotationFacesThePointWithWorldUp) {
  Quat q = Quat::lookRotation({3, -4, 0});
  expectNear(q * Vec3{0, 0, 1}, {0.6f, -0.8f, 0});
  EXPECT_NEAR((q * Vec3{1, 0, 0}).y, 0, 1e-5f);  // no roll
  EXPECT_GT((q * Vec3{0, 1, 0}).y, 0);
}

TEST(MathTest, ClampTestsLowerBoundFirst) {
  EXPECT_EQ(clamp(-1, 0, 1), 0);
  EXPECT_EQ(clamp(2, 0, 1), 1);
  EXPECT_EQ(clamp(0.5f, 0, 1), 0.5f);
  EXPECT_EQ(clamp(5, 10, 2), 10);  // inverted bounds: the lower one wins for values below it
  EXPECT_EQ(clamp(7, 10, 2), 10);
  EXPECT_EQ(clamp01(5), 1);
}

TEST(MathTest, BlendMovesByFactor) {
  expectNear(blend({0, 0, 0}, {10, -10, 4}, 0.25f), {2.5f, -2.5f, 1});
  expectNear(blend({1, 2, 3}, {10, -10, 4}, 0), {1, 2, 3});
  expectNear(blend({1, 2, 3}, {10, -10, 4}, 1), {10, -10, 4});
}

}  // namespace
}  // namespace drift
