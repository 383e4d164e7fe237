/*
 * Turns the steering input and the car's velocities into a front wheel angle, a torque share, a
 * throttle share and a yaw damping rate. steer() ramps and stores the input angle, so it must run
 * once per step with that step's length; the other methods here are const and depend on their
 * arguments and the copied tuning. The spin guard's throttle and damping both come from
 * spinBand().
 */
#include "vehicle/steering_assist.h"

#include <cmath>

namespace drift {

namespace {
constexpr float kPressed = 0.05f;
}  // namespace

SteeringAssist::SteeringAssist(const CarParams& p)
    : s_(p.steering), a_(p.assists), floorSpeed_(p.drift.slipFloorSpeed) {}

float SteeringAssist::inputLock(float speed) const {
  // At a speed equal to lockSpeed this is half of maxLock, unless minLock is higher.
  float lock = s_.maxLock / (1.0f + std::fabs(speed) / s_.lockSpeed);
  return lock < s_.minLock ? s_.minLock : lock;
}

float SteeringAssist::frontVelocityAngle(float vLat, float vLong) const {
  // The floor also replaces a negative vLong, so the divisor stays positive when rolling backward.
  float d = vLong < floorSpeed_ ? floorSpeed_ : vLong;
  float angle = std::atan(vLat / d);
  // At half the floor speed backward the angle is halved; from the full floor speed backward it is
  // zero.
  if (vLong < 0) angle *= clamp01(1.0f + vLong / floorSpeed_);
  return angle;
}

float SteeringAssist::steer(float input, float speed, float frontVLat, float frontVLong, float h) {
  float target = clamp(input, -1.0f, 1.0f) * inputLock(speed) * kDegToRad;
  float delta = target - inputAngle_;
  // Toward centre or across it may be quicker than winding on lock.
  bool outward = (target > 0 && inputAngle_ >= 0 && target > inputAngle_) ||
                 (target < 0 && inputAngle_ <= 0 && target < inputAngle_);
  // Going from 0.1 to 0.3 uses rate, while 0.3 to 0.1 or 0.3 to -0.1 uses returnRate.
  float maxStep = (outward ? s_.rate : s_.returnRate) * h;
  inputAngle_ += clamp(delta, -maxStep, maxStep);
  // Added after the ramp and not stored in inputAngle_, so countersteer follows a slide without
  // the ramp's delay.
  float align = a_.countersteer * a_.countersteerGain * frontVelocityAngle(frontVLat, frontVLong);
  float limit = s_.maxLock * kDegToRad;
  // The bound is maxLock, not inputLock(speed), so countersteer can exceed what the input alone
  // may ask for at speed.
  return clamp(inputAngle_ + align, -limit, limit);
}

float SteeringAssist::tractionAllowance(float steerInput, float handbrake, float vLat,
                                        float speed) const {
  float ref = std::fabs(speed) < floorSpeed_ ? floorSpeed_ : std::fabs(speed);
  bool straight = std::fabs(steerInput) < a_.tractionSteer;
  bool sliding = std::fabs(vLat) > a_.tractionSideRatio * ref;
  return straight && handbrake <= kPressed && !sliding ? a_.tractionSlip : a_.tractionSlipCap;
}

float SteeringAssist::tractionFactor(float rearKappa, float steerInput, float handbrake, float vLat,
                                     float speed) const {
  float allowed = tractionAllowance(steerInput, handbrake, vLat, speed);
  // With 0.1 allowed and a band of 0.2, a slip of 0.2 gives 0.5 here; a tractionLimiter of 0.8
  // then passes 1 - 0.8 × 0.5 = 0.6.
  float through = clamp01(1.0f - (rearKappa - allowed) / a_.tractionBand);
  return 1.0f - a_.tractionLimiter * (1.0f - through);
}

float SteeringAssist::spinBand(float vLat, float vLong) const {
  // Rolling backward is not a spin in progress; it has already happened or is reversing.
  if (vLong < 0) return 0;
  float d = vLong < floorSpeed_ ? floorSpeed_ : vLong;
  float beta = std::atan(std::fabs(vLat) / d) / kDegToRad;
  return clamp01((beta - a_.spinGuardStart) / (a_.spinGuardEnd - a_.spinGuardStart));
}

float SteeringAssist::spinGuardThrottle(float vLat, float vLong) const {
  return spinGuardThrottleAt(spinBand(vLat, vLong));
}

float SteeringAssist::yawDampingRate(float vLat, float vLong, int groundedWheels) const {
  return yawDampingRateAt(spinBand(vLat, vLong), groundedWheels);
}

float SteeringAssist::spinGuardThrottleAt(float band) const { return 1.0f - a_.spinGuard * band; }

float SteeringAssist::yawDampingRateAt(float band, int groundedWheels) const {
  float guard = a_.spinGuard * a_.spinGuardYawRate * band;
  // This share scales with wheels on the ground and vanishes in the air; the guard's share does
  // not.
  float always = a_.yawDamping * a_.yawDampingRate * static_cast<float>(groundedWheels) / 4.0f;
  return guard + always;
}

float SteeringAssist::shapePad(float x) const {
  float m = std::fabs(x);
  if (m <= a_.padDeadZone) return 0;
  // Rescaled so output rises from 0 at the dead zone's edge: with a zone of 0.2, 0.6 gives 0.5,
  // which a curve of 2 makes 0.25.
  float u = clamp01((m - a_.padDeadZone) / (1.0f - a_.padDeadZone));
  float shaped = std::pow(u, a_.padCurve);
  return x < 0 ? -shaped : shaped;
}

}  // namespace drift
