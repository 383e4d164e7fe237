#pragma once
// Input shaping and driving assists that make a rear-drive car playable on keys, pad and touch.
//
// * Input lock: the input's share of the wheel angle shrinks with speed,
//   max(maxLock / (1 + v / lockSpeed), minLock), so a digital key is not a full-lock flick at
//   speed. The wheels still turn at the same rate at any speed.
// * Countersteer alignment: the front wheels also follow k × the velocity angle at the front
//   axle, so a centred input means "wheels along the direction of travel" (what caster does on a
//   real car) and a slide catches itself.
// * Traction limiter: while driving straight, off the handbrake and not sliding, the engine is
//   cut as the rear slip ratio passes a small allowance; otherwise only beyond a large cap.
//   Steering or the handbrake is therefore what unlocks a power slide.
// * Spin guard: beyond a band of body slip throttle fades out and yaw is damped.
#include "vehicle/car_params.h"

namespace drift {

class SteeringAssist {
 public:
  explicit SteeringAssist(const CarParams& p);

  // Degrees of wheel angle a full input asks for at this speed.
  float inputLock(float speed) const;
  // Angle (rad) of the front axle's velocity from the heading; positive to the right. It fades
  // out below the floor speed and when rolling backward, where it has no useful direction.
  float frontVelocityAngle(float vLat, float vLong) const;
  // Ramps the input's share toward input × lock and returns the wheel angle in rad, countersteer
  // included and clamped to the maximum lock.
  float steer(float input, float speed, float frontVLat, float frontVLong, float h);
  // The ramped input share (rad) on its own.
  float inputAngle() const { return inputAngle_; }

  // Rear slip ratio the traction limiter allows under these conditions.
  float tractionAllowance(float steerInput, float handbrake, float vLat, float speed) const;
  // Share of engine torque (0 to 1) the traction limiter lets through.
  float tractionFactor(float rearKappa, float steerInput, float handbrake, float vLat,
                       float speed) const;

  // How far into the spin guard's band the body slip is, 0 to 1.
  float spinBand(float vLat, float vLong) const;
  // Share of throttle the spin guard lets through.
  float spinGuardThrottle(float vLat, float vLong) const;
  // Yaw damping in 1/s: the spin guard's share plus the always-on share.
  float yawDampingRate(float vLat, float vLong, int groundedWheels) const;
  // The same two from a spinBand already found, which a step needs for both.
  float spinGuardThrottleAt(float band) const;
  float yawDampingRateAt(float band, int groundedWheels) const;

  // A pad stick: dead zone, then a response curve that keeps small moves fine.
  float shapePad(float x) const;

  void reset() { inputAngle_ = 0; }

 private:
  CarSteeringParams s_;
  CarAssistParams a_;
  float floorSpeed_;
  float inputAngle_ = 0;
};

}  // namespace drift
