#pragma once
// One car as the renderer and the sound see it: plain values, renewed at the end of every
// physics step, so that they need nothing of the car model or of the physics.
#include <array>
#include <cstdint>
#include <string>

#include "core/math.h"
#include "core/scene_object.h"

namespace drift {

struct WheelSnapshot {
  // Where the suspension ray starts, in the body's frame about the centre of mass: fixed.
  Vec3 hardpoint;
  Vec3 position;               // the wheel's centre, in world space
  float suspensionLength = 0;  // hardpoint to wheel centre
  float steerAngle = 0;        // rad, positive to the right
  float spin = 0;              // rad/s about the axle
  float spinAngle = 0;         // rad, in [0, 2π)
  bool contact = false;
  Vec3 point;              // where the tire touches (world), valid with contact
  Vec3 normal;             // ground normal there
  float slip = 0;          // sideways
  float combinedSlip = 0;  // above 1 the tire is past its peak (skid marks, smoke)
  float slidingSpeed = 0;  // m/s of the contact patch over the ground (squeal volume)
};

struct CarSnapshot {
  enum Wheel { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };
  static constexpr int kWheels = 4;

  SceneObject object;
  bool player = false;  // registered as the player's car
  // Pose of the chassis at the end of the step (its object's transform).
  Vec3 position;
  Quat rotation;
  Vec3 velocity;        // m/s of the centre of mass
  float slipAngle = 0;  // rad of the velocity from the heading, + to the right; 0 at walking pace
  bool drifting = false;
  float rpm = 0;
  int gear = 1;  // 1 to 5, or -1 for reverse
  std::array<WheelSnapshot, kWheels> wheels{};

  // Fixed for the car: which line-up car it is (its paint materials are "Body"/"Rim" and this
  // index) and the figures its body is drawn and heard with.
  std::int32_t resolvedIndex = 0;
  float length = 0, width = 0, height = 0;  // the look's outer size, metres
  float comHeight = 0;                      // centre of mass above the ground at rest
  float wheelRadius = 0;
  float restLength = 0;  // suspension at rest
  float idleRpm = 0, fuelCutRpm = 0;
  // What a showroom tells of it: its name, peak power, weight and grip (the tire's friction
  // times the whole-car grip scale).
  std::string name;
  float powerKw = 0, massKg = 0, grip = 0;
};

}  // namespace drift
