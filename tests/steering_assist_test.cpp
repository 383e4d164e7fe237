// Input lock, steer rate, countersteer alignment, traction limiter, spin guard and pad shaping.
#include "vehicle/steering_assist.h"

#include <gtest/gtest.h>

#include <cmath>

namespace drift {
namespace {

constexpr float kH = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979323846f;
// The steering parameters and inputLock are in degrees, while steer returns radians.
float rad(float deg) { return deg * kPi / 180.0f; }

// Holds an input until the ramp has settled and returns the wheel angle.
float settle(SteeringAssist& a, float input, float speed, float vLat, float vLong) {
  float angle = 0;
  // 120 steps make two seconds. The assist keeps its angle between calls, so only the last result
  // is the settled one.
  for (int i = 0; i < 120; ++i) angle = a.steer(input, speed, vLat, vLong, kH);
  return angle;
}

// The lock is maxLock / (1 + v / lockSpeed), never under minLock. The last check shows that only
// the size of the speed counts, not its sign.
TEST(SteeringAssistTest, InputLockShrinksWithSpeedDownToItsFloor) {
  CarParams p;
  SteeringAssist a(p);
  for (float v : {0.0f, 3.0f, 12.0f, 20.0f, 30.0f, 42.0f, 60.0f, 100.0f}) {
    float expected =
        std::max(p.steering.maxLock / (1 + v / p.steering.lockSpeed), p.steering.minLock);
    EXPECT_NEAR(a.inputLock(v), expected, 1e-4f) << v;
  }
  EXPECT_NEAR(a.inputLock(12), 22.5f, 1e-4f);  // half at the lock speed
  EXPECT_EQ(a.inputLock(100), p.steering.minLock);
  EXPECT_EQ(a.inputLock(-12), a.inputLock(12));
}

TEST(SteeringAssistTest, WheelsTurnAtTheSameRateAtAnySpeed) {
  CarParams p;
  // With countersteer off the angle follows the input alone, so the ramp can be measured by
  // itself.
  p.assists.countersteer = 0;
  for (float speed : {0.0f, 10.0f, 30.0f}) {
    // A new assist for each speed, so that the ramp starts from centred wheels.
    SteeringAssist a(p);
    float lock = rad(a.inputLock(speed));
    float angle = 0;
    int steps = 0;
    // The cap of 600 steps, ten seconds, ends the loop if the lock is never reached, and the
    // checks below then fail.
    while (angle < lock - 1e-6f && steps < 600) {
      float next = a.steer(1, speed, 0, speed, kH);
      EXPECT_LE(next - angle, p.steering.rate * kH + 1e-6f);
      angle = next;
      ++steps;
    }
    EXPECT_NEAR(angle, lock, 1e-5f) << speed;
    // The time may be off by up to one step, because the last step is cut short at the lock.
    EXPECT_NEAR(steps * kH, lock / p.steering.rate, kH) << speed;
    // Back to centre at the faster return rate.
    float back = a.steer(0, speed, 0, speed, kH);
    // A small lock can be undone within one step. The wheels then stop at centre instead of
    // swinging past it, hence the smaller of the two.
    EXPECT_NEAR(angle - back, std::min(lock, p.steering.returnRate * kH), 1e-5f) << speed;
  }
}

// The settled angle is a sum: the input's share of the lock at this speed, plus the gain times the
// angle of travel. With no input and travel at 10 degrees, the wheels come to rest at the gain
// times 10 degrees.
TEST(SteeringAssistTest, CountersteerAlignsTheWheelsWithTheFrontAxlesTravel) {
  CarParams p;
  const float k = p.assists.countersteerGain;
  struct Case {
    float input, velocityAngleDeg, speed;
  } cases[] = {{0, 10, 15}, {0, -20, 15}, {0, 30, 20}, {0.3f, 15, 20}, {-0.5f, -10, 8}};
  for (const auto& c : cases) {
    SteeringAssist a(p);
    float vLat = c.speed * std::sin(rad(c.velocityAngleDeg));
    float vLong = c.speed * std::cos(rad(c.velocityAngleDeg));
    float angle = settle(a, c.input, c.speed, vLat, vLong);
    float expected = c.input * rad(a.inputLock(c.speed)) + k * rad(c.velocityAngleDeg);
    EXPECT_NEAR(angle, expected, 1e-4f) << c.input << ", " << c.velocityAngleDeg;
  }
  // Together never past the maximum lock.
  SteeringAssist a(p);
  // Input and countersteer both pull to the negative side here, so their sum is cut at the full
  // maxLock, not at the smaller lock for this speed.
  EXPECT_NEAR(settle(a, -1, 5, -5, 2), -rad(p.steering.maxLock), 1e-5f);
  // At a crawl and rolling back there is no direction of travel worth following.
  EXPECT_NEAR(a.frontVelocityAngle(0.5f, 0.2f), std::atan(0.5f), 1e-6f);
  // The crawl case just above expects atan(0.5), which is 0.5 over a forward speed of 1 and not
  // over 0.2: about 27 degrees instead of 68. Rolling back gives exactly 0.
  EXPECT_EQ(a.frontVelocityAngle(0.5f, -2), 0);
  // Level 0 switches it off.
  CarParams off = p;
  off.assists.countersteer = 0;
  SteeringAssist none(off);
  EXPECT_NEAR(settle(none, 0, 20, 5, 19), 0, 1e-6f);
}

// Any one of steering, handbrake or sliding is enough for the loose allowance. The rows bracket
// each limit: steering of 0.29 is still tight and 0.3 is loose, on either side, and at 20 m/s the
// limit for side speed lies between 2.9 and 3.1.
TEST(SteeringAssistTest, TractionLimiterIsTightOnlyWhenStraightOffTheHandbrakeAndNotSliding) {
  CarParams p;
  SteeringAssist a(p);
  const float tight = p.assists.tractionSlip, loose = p.assists.tractionSlipCap;
  struct Case {
    float steer, handbrake, vLat, speed, allowance;
  } cases[] = {
      {0, 0, 0, 20, tight},    {0.29f, 0, 0, 20, tight}, {-0.29f, 0, 0, 20, tight},
      {0.3f, 0, 0, 20, loose}, {-0.6f, 0, 0, 20, loose}, {0, 1, 0, 20, loose},
      {0, 0, 2.9f, 20, tight}, {0, 0, 3.1f, 20, loose},  {0, 0, -3.1f, 20, loose},
      {0, 0, 0, 0, tight},  // standing start: not sliding
  };
  for (const auto& c : cases)
    EXPECT_EQ(a.tractionAllowance(c.steer, c.handbrake, c.vLat, c.speed), c.allowance)
        << c.steer << ", " << c.handbrake << ", " << c.vLat << ", " << c.speed;

  // Below the allowance the engine is untouched; a band above it, it is cut off.
  const float band = p.assists.tractionBand;
  // The factor is 1 up to the allowance and then falls in a straight line, reaching 0.5 half a
  // band above it and 0 a full band above.
  EXPECT_EQ(a.tractionFactor(tight * 0.9f, 0, 0, 0, 20), 1);
  EXPECT_NEAR(a.tractionFactor(tight + 0.5f * band, 0, 0, 0, 20), 0.5f, 1e-5f);
  EXPECT_NEAR(a.tractionFactor(tight + band, 0, 0, 0, 20), 0, 1e-6f);
  // The same slip gave 0 with the wheels straight. Steering of 0.5 swaps in the loose allowance,
  // and the slip is within that.
  EXPECT_EQ(a.tractionFactor(tight + band, 0.5f, 0, 0, 20), 1);  // steering unlocks the slide
  EXPECT_NEAR(a.tractionFactor(loose + band, 0.5f, 0, 0, 20), 0, 1e-6f);
  CarParams off = p;
  off.assists.tractionLimiter = 0;
  EXPECT_EQ(SteeringAssist(off).tractionFactor(4, 0, 0, 0, 20), 1);
}

// Throttle and damping are complements: halfway through the band the throttle is at 0.5 and the
// guard adds half its yaw rate. Both depend on the size of the slide angle, not its side.
TEST(SteeringAssistTest, SpinGuardFadesThrottleAndAddsYawDampingAcrossItsBand) {
  CarParams p;
  SteeringAssist a(p);
  const float start = p.assists.spinGuardStart, end = p.assists.spinGuardEnd;
  struct Case {
    float betaDeg, throttle;
  } cases[] = {{0, 1}, {start - 1, 1}, {(start + end) / 2, 0.5f}, {end, 0}, {end + 15, 0}};
  for (const auto& c : cases) {
    float vLat = 15 * std::sin(rad(c.betaDeg)), vLong = 15 * std::cos(rad(c.betaDeg));
    EXPECT_NEAR(a.spinGuardThrottle(vLat, vLong), c.throttle, 1e-4f) << c.betaDeg;
    EXPECT_NEAR(a.spinGuardThrottle(-vLat, vLong), c.throttle, 1e-4f) << -c.betaDeg;
    EXPECT_NEAR(a.yawDampingRate(vLat, vLong, 4), p.assists.spinGuardYawRate * (1 - c.throttle),
                1e-4f);
  }
  EXPECT_EQ(a.spinGuardThrottle(10, -5), 1);  // backing up is not a spin

  CarParams always = p;
  // This damping works without any slide and scales with the last argument: 4 gives the full rate,
  // 2 half of it and 0 none.
  always.assists.yawDamping = 1;
  SteeringAssist damped(always);
  EXPECT_NEAR(damped.yawDampingRate(0, 20, 4), p.assists.yawDampingRate, 1e-6f);
  EXPECT_NEAR(damped.yawDampingRate(0, 20, 2), 0.5f * p.assists.yawDampingRate, 1e-6f);
  EXPECT_EQ(damped.yawDampingRate(0, 20, 0), 0);
}

// What lies beyond the dead zone is stretched to 0..1 and then raised to the curve's power, with
// the sign kept. With a dead zone of 0.2, a stick at 0.6 would count as 0.5 before the curve.
// Output starts from 0 at the zone's edge, so there is no jump.
TEST(SteeringAssistTest, PadStickHasADeadZoneAndACurve) {
  CarParams p;
  SteeringAssist a(p);
  const float dz = p.assists.padDeadZone;
  struct Case {
    float in, out;
  } cases[] = {
      {0, 0},
      {dz * 0.9f, 0},
      {dz, 0},
      {1, 1},
      {-1, -1},
      {dz + 0.5f * (1 - dz), std::pow(0.5f, p.assists.padCurve)},
      {-(dz + 0.25f * (1 - dz)), -std::pow(0.25f, p.assists.padCurve)},
  };
  for (const auto& c : cases) EXPECT_NEAR(a.shapePad(c.in), c.out, 1e-5f) << c.in;
}

}  // namespace
}  // namespace drift
