#pragma once
// Everything that makes one car drive the way it does, grouped as in its data file
// (assets/cars/carNN.json). The defaults are line-up car 0, a front-engine rear-drive coupe;
// the other cars only move a few of these within the ranges that were driven and found good.
// Units: SI (kg, m, s, N, N·m, rad/s), engine speed in rpm, steering angles in degrees.
#include <array>
#include <string>

#include "core/math.h"

namespace drift {

struct CarBodyParams {
  float mass = 1250;
  // Width, height, length of the collider box: the body's lower part, centred on the centre of
  // mass, so that a wall pushes through it and does not roll the car.
  Vec3 colliderSize{1.75f, 0.60f, 4.30f};
  float colliderOffset = 0.0f;  // box centre above the centre of mass
  // The collider is that box with its top and bottom edges drawn in this far and its ends
  // rounded with this share of the half width (vehicle/collider_hull.h), so that a wall pushes
  // level through the middle of the car.
  float colliderChamfer = 0.2f;
  float colliderRounding = 0.97f;
  float friction = 0.3f;  // low, so walls do not grab the car
  float restitution = 0.1f;
  float minimumImpact = 5;  // m/s of closing speed before a hit counts as a collision

  bool operator==(const CarBodyParams&) const = default;
};

// What the car looks like: the size its body mesh is drawn at. Colours live in the library.
struct CarLookParams {
  float length = 4.30f;
  float width = 1.75f;
  float height = 1.30f;

  bool operator==(const CarLookParams&) const = default;
};

struct CarChassisParams {
  float wheelbase = 2.50f;
  float frontTrack = 1.50f;
  float rearTrack = 1.50f;
  float frontWeight = 0.50f;  // share of the static load on the front axle
  float comHeight = 0.45f;    // centre of mass above the ground at rest
  float rollCentre = 0.5f;    // share of comHeight where the tires push sideways

  bool operator==(const CarChassisParams&) const = default;
};

struct CarWheelParams {
  float radius = 0.32f;
  float inertia = 1.2f;            // each wheel about its axle
  float hardpointHeight = 0.543f;  // where the suspension ray starts, above the ground at rest
  float restLength = 0.30f;
  float minLength = 0.08f;  // bump stop
  // Cosine of the steepest surface (against the world's up) a wheel still stands on.
  float minGroundNormal = 0.7f;

  bool operator==(const CarWheelParams&) const = default;
};

struct CarSuspensionParams {
  float frontSpring = 37000;  // N/m
  float rearSpring = 46000;
  float bumpDamping = 2000;  // N·s/m while compressing
  float reboundDamping = 3300;
  float frontAntiRoll = 12000;  // N/m of compression difference across the axle
  float rearAntiRoll = 18000;

  bool operator==(const CarSuspensionParams&) const = default;
};

struct CarTireParams {
  float mu = 1.05f;
  float peakSlipRatio = 0.10f;  // κ at the force peak when there is no sideways slip
  float peakSlip = 0.1405f;     // sideways slip at the peak: tan 8°
  float shape = 1.4f;           // C; the sliding plateau is sin(C·π/2) of the peak
  float loadSensitivity = 0.10f;
  float referenceLoad = 3000;
  float maxLoad = 12000;
  float grip = 1.0f;        // whole-car grip scale
  float rearGrip = 0.92f;   // rear on top of that: looser, so the tail steps out on demand
  float crawlSpeed = 1.5f;  // below this contact speed the tire also holds like static friction
  float rollingResistance = 0.015f;

  bool operator==(const CarTireParams&) const = default;
};

// The drift flag: sideways slip at a grounded rear wheel above the threshold. The floor speed
// keeps solver noise on a parked car from reading as slip.
struct CarDriftParams {
  float slipThreshold = 0.25f;
  float slipFloorSpeed = 1.0f;

  bool operator==(const CarDriftParams&) const = default;
};

struct TorquePoint {
  float rpm = 0;
  float torque = 0;

  bool operator==(const TorquePoint&) const = default;
};

struct CarEngineParams {
  static constexpr int kMaxPoints = 12;
  std::array<TorquePoint, kMaxPoints> torqueCurve{
      {{1000, 250}, {2000, 320}, {3000, 380}, {4000, 420}, {5000, 410}, {6000, 380}, {7000, 330}}};
  int pointCount = 7;
  float torqueScale = 1.0f;
  float fuelCutRpm = 7000;
  float idleRpm = 1000;
  float inertia = 0.15f;  // crank side; the axle feels it times the square of the total ratio

  bool operator==(const CarEngineParams&) const = default;
};

struct CarGearboxParams {
  static constexpr int kGears = 5;
  std::array<float, kGears> ratios{3.60f, 2.20f, 1.50f, 1.15f, 0.95f};
  float reverse = 1.8f;  // long, so backing off a wall at full pedal does not spin the wheels
  float finalDrive = 3.90f;
  float efficiency = 0.85f;
  float upshiftRpm = 6500;    // ground-speed rpm in the current gear
  float downshiftRpm = 5200;  // ground-speed rpm the lower gear would have
  float shiftInterval = 0.4f;
  // Holding the brake this long while stopped (and not on the handbrake) selects reverse.
  float reverseSpeed = 0.5f;
  float reverseDelay = 0.4f;

  bool operator==(const CarGearboxParams&) const = default;
};

struct CarBrakeParams {
  float front = 2000;  // N·m per wheel at full pedal
  float rear = 1200;
  float handbrake = 5000;  // on the rear axle: enough to lock it at any speed

  bool operator==(const CarBrakeParams&) const = default;
};

struct CarAeroParams {
  float drag = 0.39f;  // N/(m/s)²

  bool operator==(const CarAeroParams&) const = default;
};

struct CarSteeringParams {
  float maxLock = 45;     // degrees at the wheels, input and countersteer together
  float lockSpeed = 12;   // the input's share halves at this speed
  float minLock = 10;     // degrees the input keeps at any speed
  float rate = 5;         // rad/s toward a bigger angle
  float returnRate = 10;  // rad/s back toward centre or across it

  bool operator==(const CarSteeringParams&) const = default;
};

// Each assist has a level from 0 (off) to 1 (full); the rest are their tuning constants.
struct CarAssistParams {
  float tractionLimiter = 1;
  float countersteer = 1;
  float spinGuard = 1;
  float yawDamping = 0;  // always-on; helps the autopilot, dulls direction changes
  float slideGuard = 1;

  float tractionSteer = 0.3f;       // |steer| below this counts as driving straight
  float tractionSideRatio = 0.15f;  // lateral over total speed below this is not sliding
  float tractionSlip = 0.15f;       // rear κ allowed when straight
  float tractionSlipCap = 0.6f;     // rear κ allowed otherwise
  float tractionBand = 0.1f;        // κ over the allowance that cuts the engine fully
  float countersteerGain = 0.8f;    // share of the front axle's velocity angle added to the wheels
  float spinGuardStart = 35;        // degrees of body slip where throttle starts to fade
  float spinGuardEnd = 60;          // and where it is gone
  float spinGuardYawRate = 3.0f;    // 1/s of yaw damping at the end of that band
  float yawDampingRate = 0.5f;      // 1/s with all four wheels down
  float slideGuardStart = 35;       // degrees of body slip past which an opening slide is slowed
  float slideGuardEnd = 55;         // and where that is at full strength
  float slideGuardRate = 10;        // 1/s: how fast the slip's growth is taken out there
  float slideGuardCloseRate = 3;    // 1/s: how fast a closing slide's swing is taken out
  float slideGuardCloseFree = 5;    // degrees/s a slide may close at untouched
  float slideGuardSpeed = 3;        // m/s forward below which the guard rests
  float padDeadZone = 0.1f;
  float padCurve = 1.5f;

  bool operator==(const CarAssistParams&) const = default;
};

struct CarParams {
  std::string name = "Tovaro Coupe";
  CarBodyParams body;
  CarLookParams look;
  CarChassisParams chassis;
  CarWheelParams wheels;
  CarSuspensionParams suspension;
  CarTireParams tire;
  CarDriftParams drift;
  CarEngineParams engine;
  CarGearboxParams gearbox;
  CarBrakeParams brakes;
  CarAeroParams aero;
  CarSteeringParams steering;
  CarAssistParams assists;

  bool operator==(const CarParams&) const = default;
};

// The most power the torque curve gives (torque × crank speed, scaled), in kW.
float peakPowerKw(const CarEngineParams& e);

// Principal moments (pitch about x, yaw about y, roll about z) of a solid box of the car's mass
// and collider size, about its centre.
Vec3 boxInertia(float mass, Vec3 size);
inline Vec3 carInertia(const CarParams& p) { return boxInertia(p.body.mass, p.body.colliderSize); }

// Distance from the centre of mass forward to the front axle and back to the rear axle.
float frontAxleOffset(const CarChassisParams& c);
float rearAxleOffset(const CarChassisParams& c);

}  // namespace drift
