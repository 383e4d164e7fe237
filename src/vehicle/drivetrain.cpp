#include "vehicle/drivetrain.h"

#include <cmath>

namespace drift {

namespace {
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265358979323846f);
// A pedal counts as pressed above this, so a resting analogue trigger does not.
constexpr float kPressed = 0.05f;
}  // namespace

Drivetrain::Drivetrain(const CarParams& p)
    : engine_(p.engine),
      box_(p.gearbox),
      brakes_(p.brakes),
      wheelRadius_(p.wheels.radius),
      wheelInertia_(p.wheels.inertia),
      sinceShift_(p.gearbox.shiftInterval) {}

void Drivetrain::reset(float forwardSpeed) {
  gear_ = 1;
  while (gear_ < CarGearboxParams::kGears && groundRpm(forwardSpeed, gear_) > box_.upshiftRpm)
    ++gear_;
  axleSpin_ = forwardSpeed / wheelRadius_;
  sinceShift_ = box_.shiftInterval;
  reverseHeld_ = 0;
}

float Drivetrain::engineTorque(float rpm) const {
  if (rpm >= engine_.fuelCutRpm) return 0;
  if (rpm < engine_.idleRpm) rpm = engine_.idleRpm;
  const auto& c = engine_.torqueCurve;
  int n = engine_.pointCount;
  if (n <= 0) return 0;
  float t;
  if (rpm <= c[0].rpm) {
    t = c[0].torque;
  } else if (rpm >= c[n - 1].rpm) {
    t = c[n - 1].torque;
  } else {
    int i = 1;
    while (i < n - 1 && c[i].rpm < rpm) ++i;
    float u = (rpm - c[i - 1].rpm) / (c[i].rpm - c[i - 1].rpm);
    t = c[i - 1].torque + (c[i].torque - c[i - 1].torque) * u;
  }
  return t * engine_.torqueScale;
}

float Drivetrain::totalRatio(int gear) const {
  if (gear == kReverse) return -box_.reverse * box_.finalDrive;
  if (gear < 1 || gear > CarGearboxParams::kGears) return 0;
  return box_.ratios[gear - 1] * box_.finalDrive;
}

float Drivetrain::axleRpm(int gear) const {
  return std::fabs(axleSpin_ * totalRatio(gear)) * kRadPerSecToRpm;
}

float Drivetrain::engineRpm() const {
  float rpm = axleRpm(gear_);
  return rpm < engine_.idleRpm ? engine_.idleRpm : rpm;
}

float Drivetrain::groundRpm(float forwardSpeed, int gear) const {
  return std::fabs(forwardSpeed / wheelRadius_ * totalRatio(gear)) * kRadPerSecToRpm;
}

float Drivetrain::topSpeed(int gear) const {
  float ratio = std::fabs(totalRatio(gear));
  if (ratio <= 0) return 0;
  return engine_.fuelCutRpm / kRadPerSecToRpm / ratio * wheelRadius_;
}

float Drivetrain::axleInertia() const {
  float r = totalRatio(gear_);
  return 2.0f * wheelInertia_ + engine_.inertia * r * r;
}

Drivetrain::Pedals Drivetrain::update(float forwardSpeed, const DriveControls& in, float dt) {
  sinceShift_ += dt;
  bool stopped = std::fabs(forwardSpeed) < box_.reverseSpeed;
  Pedals out;
  out.handbrake = clamp01(in.handbrake);

  if (gear_ == kReverse) {
    if (in.throttle > kPressed && forwardSpeed > -box_.reverseSpeed) {
      gear_ = 1;
      sinceShift_ = 0;
    }
  } else {
    // Holding the brake at a standstill means "back up"; with the handbrake on it means "stay".
    bool wantsReverse =
        stopped && in.brake > kPressed && in.throttle <= kPressed && in.handbrake <= kPressed;
    reverseHeld_ = wantsReverse ? reverseHeld_ + dt : 0;
    if (reverseHeld_ >= box_.reverseDelay && wantsReverse) {
      gear_ = kReverse;
      sinceShift_ = 0;
      reverseHeld_ = 0;
    } else if (sinceShift_ >= box_.shiftInterval) {
      // One gear at a time. Up when the engine is past its shift point and the car is moving
      // too fast for the lower gear's point: a slide that runs the wheels to the cut gets the
      // next gear, a wheelspin at walking pace does not. Down only when neither the wheels nor
      // the ground would rev the lower gear past its point, so a locked or sliding axle on a
      // fast car keeps its gear. The gap between the two points is the hysteresis.
      const float axle = axleRpm(gear_), ground = groundRpm(forwardSpeed, gear_);
      if (gear_ < CarGearboxParams::kGears && axle > box_.upshiftRpm &&
          ground > box_.downshiftRpm) {
        ++gear_;
        sinceShift_ = 0;
      } else if (gear_ > 1 && std::fmax(axleRpm(gear_ - 1), groundRpm(forwardSpeed, gear_ - 1)) <
                                  box_.downshiftRpm) {
        --gear_;
        sinceShift_ = 0;
      }
    }
  }

  if (gear_ == kReverse) {
    out.drive = clamp01(in.brake);
    out.brake = clamp01(in.throttle);
  } else {
    out.drive = clamp01(in.throttle);
    out.brake = clamp01(in.brake);
  }
  return out;
}

float Drivetrain::driveTorque(float throttle) const {
  return engineTorque(engineRpm()) * clamp01(throttle) * totalRatio(gear_) * box_.efficiency;
}

void Drivetrain::applyDrive(float throttle, float h) {
  // The limiter: the engine's own torque never spins the axle past the fuel cut (the cut
  // alone would overshoot by a step's worth of torque in the low gears).
  const float ratio = totalRatio(gear_);
  if (ratio == 0) return;
  const float sign = ratio > 0 ? 1.0f : -1.0f;
  const float cut = engine_.fuelCutRpm / kRadPerSecToRpm / std::fabs(ratio);
  const float before = axleSpin_ * sign;
  float after = before + driveTorque(throttle) * sign * h / axleInertia();
  if (after > cut) after = before > cut ? before : cut;
  axleSpin_ = after * sign;
}

float Drivetrain::frontBrakeTorque(float brake) const { return brakes_.front * clamp01(brake); }

float Drivetrain::rearBrakeTorque(float brake, float handbrake) const {
  return 2.0f * brakes_.rear * clamp01(brake) + brakes_.handbrake * clamp01(handbrake);
}

}  // namespace drift
