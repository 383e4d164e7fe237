// Engine curve, fuel cut, the automatic box on ground speed, reverse, the locked axle's inertia
// and the brake torques.
#include "vehicle/drivetrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace drift {
namespace {

constexpr float kH = 1.0f / 60.0f;
constexpr float kRpmPerRadPerSec = 60.0f / (2.0f * 3.14159265358979323846f);

DriveControls throttle(float t) {
  DriveControls c;
  c.throttle = t;
  return c;
}

TEST(DrivetrainTest, TorqueCurveHitsItsPointsAndIsLinearBetween) {
  CarParams p;
  Drivetrain d(p);
  const auto& c = p.engine.torqueCurve;
  for (int i = 0; i + 1 < p.engine.pointCount; ++i) {
    EXPECT_FLOAT_EQ(d.engineTorque(c[i].rpm), c[i].torque) << c[i].rpm;
    for (float u : {0.25f, 0.5f, 0.75f}) {
      float rpm = c[i].rpm + u * (c[i + 1].rpm - c[i].rpm);
      EXPECT_NEAR(d.engineTorque(rpm), c[i].torque + u * (c[i + 1].torque - c[i].torque), 1e-3f)
          << rpm;
    }
  }
  // Below idle the engine is held at idle.
  EXPECT_FLOAT_EQ(d.engineTorque(300), d.engineTorque(p.engine.idleRpm));

  CarParams strong;
  strong.engine.torqueScale = 1.1f;
  EXPECT_NEAR(Drivetrain(strong).engineTorque(4000), 1.1f * d.engineTorque(4000), 1e-3f);
}

TEST(DrivetrainTest, FuelCutDeliversNothing) {
  CarParams p;
  Drivetrain d(p);
  EXPECT_GT(d.engineTorque(p.engine.fuelCutRpm - 1), 0);
  EXPECT_EQ(d.engineTorque(p.engine.fuelCutRpm), 0);
  EXPECT_EQ(d.engineTorque(p.engine.fuelCutRpm + 2000), 0);
  // An axle spun past the cut gets no more from the engine.
  float cutSpin = p.engine.fuelCutRpm / kRpmPerRadPerSec / d.totalRatio(1) * 1.01f;
  d.setAxleSpin(cutSpin);
  d.applyDrive(1, kH);
  EXPECT_EQ(d.axleSpin(), cutSpin);
}

TEST(DrivetrainTest, GearTopSpeedsAreSixtyNinetyEightAndOneFortyFour) {
  Drivetrain d{CarParams{}};
  struct Case {
    int gear;
    float kmh;
  } cases[] = {{1, 60}, {2, 98}, {3, 144}};
  for (const auto& c : cases) EXPECT_NEAR(d.topSpeed(c.gear) * 3.6f, c.kmh, 1.0f) << c.gear;
}

TEST(DrivetrainTest, DriveTorqueGoesThroughRatioAndEfficiencyIntoTheAxle) {
  CarParams p;
  Drivetrain d(p);
  float ratio = p.gearbox.ratios[0] * p.gearbox.finalDrive;
  EXPECT_FLOAT_EQ(d.totalRatio(1), ratio);
  EXPECT_FLOAT_EQ(d.totalRatio(Drivetrain::kReverse), -p.gearbox.reverse * p.gearbox.finalDrive);
  EXPECT_FLOAT_EQ(d.axleInertia(), 2 * p.wheels.inertia + p.engine.inertia * ratio * ratio);
  // Standing still the engine reads idle; full throttle there is the idle torque multiplied out.
  EXPECT_FLOAT_EQ(d.engineRpm(), p.engine.idleRpm);
  float torque = d.engineTorque(p.engine.idleRpm) * ratio * p.gearbox.efficiency;
  EXPECT_FLOAT_EQ(d.driveTorque(1), torque);
  EXPECT_FLOAT_EQ(d.driveTorque(0.5f), 0.5f * torque);
  d.applyDrive(1, kH);
  EXPECT_NEAR(d.axleSpin(), torque * kH / d.axleInertia(), 1e-6f);
  // Wheel torque in first is about 5 kN·m at the torque peak.
  EXPECT_NEAR(d.engineTorque(4000) * ratio * p.gearbox.efficiency, 5000, 100);
}

TEST(DrivetrainTest, WheelspinNeverUpshifts) {
  CarParams p;
  Drivetrain d(p);
  // Rear wheels spinning at the fuel cut in first, the car itself at walking pace.
  d.setAxleSpin(p.engine.fuelCutRpm / kRpmPerRadPerSec / d.totalRatio(1));
  for (int i = 0; i < 180; ++i) d.update(3, throttle(1), kH);
  EXPECT_GE(d.engineRpm(), p.engine.fuelCutRpm * 0.999f);
  EXPECT_EQ(d.gear(), 1);
  // Past first's upshift point on the ground it goes up at once.
  float upshiftSpeed = p.gearbox.upshiftRpm / kRpmPerRadPerSec / d.totalRatio(1) * p.wheels.radius;
  d.update(upshiftSpeed * 1.01f, throttle(1), kH);
  EXPECT_EQ(d.gear(), 2);
  EXPECT_GT(d.groundRpm(upshiftSpeed * 1.01f, 1), p.gearbox.upshiftRpm);
}

// Runs the box at a fixed ground speed and returns when each shift happened.
std::vector<float> shiftTimes(Drivetrain& d, float speed, float seconds) {
  std::vector<float> times;
  int gear = d.gear();
  for (int i = 0; i < static_cast<int>(seconds / kH); ++i) {
    d.setAxleSpin(speed / CarParams{}.wheels.radius);  // rolling with the ground
    d.update(speed, throttle(1), kH);
    if (d.gear() != gear) times.push_back(i * kH);
    EXPECT_LE(std::abs(d.gear() - gear), 1) << "one gear at a time";
    gear = d.gear();
  }
  return times;
}

TEST(DrivetrainTest, AtMostOneShiftPerIntervalGoingUpAndDown) {
  CarParams p;
  Drivetrain d(p);
  const float fast = 40;
  std::vector<float> up = shiftTimes(d, fast, 3);
  // It climbs to the lowest gear that is under the upshift rpm at this speed.
  int expected = 1;
  while (expected < CarGearboxParams::kGears && d.groundRpm(fast, expected) > p.gearbox.upshiftRpm)
    ++expected;
  EXPECT_EQ(d.gear(), expected);
  ASSERT_EQ(static_cast<int>(up.size()), expected - 1);
  for (std::size_t i = 1; i < up.size(); ++i)
    EXPECT_GE(up[i] - up[i - 1], p.gearbox.shiftInterval - 1e-4f);

  std::vector<float> down = shiftTimes(d, 5, 5);
  EXPECT_EQ(d.gear(), 1);
  ASSERT_EQ(down.size(), up.size());
  for (std::size_t i = 1; i < down.size(); ++i)
    EXPECT_GE(down[i] - down[i - 1], p.gearbox.shiftInterval - 1e-4f);
}

TEST(DrivetrainTest, DownshiftOnlyWhenTheLowerGearWouldBeUnderItsRpm) {
  CarParams p;
  struct Case {
    float lowerGearRpm;
    bool shifts;
  } cases[] = {{p.gearbox.downshiftRpm * 0.98f, true}, {p.gearbox.downshiftRpm * 1.02f, false}};
  for (const auto& c : cases) {
    Drivetrain d(p);
    d.reset(30);  // rolling in third
    ASSERT_EQ(d.gear(), 3);
    float speed = c.lowerGearRpm / kRpmPerRadPerSec / d.totalRatio(2) * p.wheels.radius;
    d.setAxleSpin(speed / p.wheels.radius);
    d.update(speed, throttle(0), kH);
    EXPECT_EQ(d.gear(), c.shifts ? 2 : 3) << c.lowerGearRpm;
  }
}

TEST(DrivetrainTest, AShiftIsNotUndoneAtTheSpeedThatCausedIt) {
  CarParams p;
  for (int gear = 1; gear < CarGearboxParams::kGears; ++gear) {
    Drivetrain d(p);
    d.reset(0);
    // Just past this gear's upshift point, held there for a few seconds.
    float speed =
        p.gearbox.upshiftRpm * 1.01f / kRpmPerRadPerSec / d.totalRatio(gear) * p.wheels.radius;
    d.reset(speed * 0.98f);
    ASSERT_EQ(d.gear(), gear);
    std::vector<float> shifts = shiftTimes(d, speed, 3);
    EXPECT_EQ(shifts.size(), 1u) << "from gear " << gear;
    EXPECT_EQ(d.gear(), gear + 1);
  }
}

TEST(DrivetrainTest, BrakeHeldAtAStandstillSelectsReverseUnlessOnTheHandbrake) {
  CarParams p;
  DriveControls brake;
  brake.brake = 1;
  DriveControls parked = brake;
  parked.handbrake = 1;

  Drivetrain held(p);
  for (int i = 0; i < 120; ++i) held.update(0, parked, kH);
  EXPECT_EQ(held.gear(), 1);

  Drivetrain d(p);
  int steps = 0;
  Drivetrain::Pedals pedals;
  while (d.gear() != Drivetrain::kReverse && steps < 120) {
    pedals = d.update(0, brake, kH);
    ++steps;
  }
  EXPECT_EQ(d.gear(), Drivetrain::kReverse);
  EXPECT_NEAR(steps * kH, p.gearbox.reverseDelay, 1.5f * kH);
  // In reverse the brake pedal drives and the throttle brakes.
  pedals = d.update(-2, brake, kH);
  EXPECT_EQ(pedals.drive, 1);
  EXPECT_EQ(pedals.brake, 0);
  EXPECT_LT(d.driveTorque(pedals.drive), 0);
  // Throttle while still rolling back brakes; once stopped it selects first.
  pedals = d.update(-2, throttle(1), kH);
  EXPECT_EQ(d.gear(), Drivetrain::kReverse);
  EXPECT_EQ(pedals.brake, 1);
  d.update(0, throttle(1), kH);
  EXPECT_EQ(d.gear(), 1);

  // Braking to a stop from speed does not flip into reverse while still moving.
  Drivetrain moving(p);
  for (int i = 0; i < 120; ++i) moving.update(5, brake, kH);
  EXPECT_EQ(moving.gear(), 1);
}

TEST(DrivetrainTest, BrakeTorquesFollowThePedals) {
  CarParams p;
  Drivetrain d(p);
  struct Case {
    float brake, handbrake, front, rear;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, p.brakes.front, 2 * p.brakes.rear},
      {0.5f, 0, 0.5f * p.brakes.front, p.brakes.rear},
      {0, 1, 0, p.brakes.handbrake},
      {1, 1, p.brakes.front, 2 * p.brakes.rear + p.brakes.handbrake},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(d.frontBrakeTorque(c.brake), c.front);
    EXPECT_FLOAT_EQ(d.rearBrakeTorque(c.brake, c.handbrake), c.rear);
  }
}

TEST(DrivetrainTest, ResetRollsInTheGearTheBoxWouldHold) {
  CarParams p;
  Drivetrain d(p);
  d.reset(20);
  int gear = d.gear();
  ASSERT_GT(gear, 1);
  EXPECT_FLOAT_EQ(d.axleSpin(), 20 / p.wheels.radius);
  EXPECT_LE(d.groundRpm(20, gear), p.gearbox.upshiftRpm);
  EXPECT_GT(d.groundRpm(20, gear - 1), p.gearbox.upshiftRpm);
  // It stays there.
  for (int i = 0; i < 60; ++i) d.update(20, throttle(0.3f), kH);
  EXPECT_EQ(d.gear(), gear);
}

}  // namespace
}  // namespace drift
