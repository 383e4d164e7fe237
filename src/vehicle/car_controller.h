#pragma once
// One car's raycast-wheel physics, run once per physics step on its body.
//
// step(), before the world integrates:
//   1. steering: input lock, steer rate and countersteer alignment;
//   2. wheel rays from the hardpoints down the car's up axis, then springs, dampers and
//      anti-roll bars, whose load pushes the body along the ground normal;
//   3. gear choice on ground speed and engine torque onto the locked rear axle, trimmed by the
//      traction limiter and the spin guard;
//   4. slip at each contact and the tire's force limits, with static hold at a crawl;
//   5. a small projected Gauss-Seidel pass: per grounded wheel a lateral and a longitudinal row
//      (the latter couples body and wheel spin and is solved together with that wheel's brake,
//      front wheel or rear axle), and a spin-only brake row for a wheel in the air; 8 sweeps in
//      alternating order, each row's accumulated impulse clamped to its limit × h, so at speed
//      the limits are the force model and at low speed a row can only stop slip, never
//      overshoot it;
//   6. aerodynamic drag and rolling resistance, then yaw damping from the assists and the
//      slide guard.
// postStep(), after the world has moved the body: slip at the rear contacts from the new
// velocities, and with it the drift flag.
//
// No allocation: wheels and rows live in fixed arrays.
#include <array>

#include "core/input_source.h"
#include "core/math.h"
#include "vehicle/car_params.h"
#include "vehicle/drift_detector.h"
#include "vehicle/drivetrain.h"
#include "vehicle/slide_guard.h"
#include "vehicle/steering_assist.h"
#include "vehicle/tire_model.h"
#include "vehicle/vehicle_body.h"

namespace drift {

// What rendering and audio read about one wheel after a step.
struct WheelState {
  bool contact = false;
  Vec3 point;                  // where the tire touches (world), valid with contact
  Vec3 normal;                 // ground normal there
  float load = 0;              // N
  float slipRatio = 0;         // κ
  float slip = 0;              // s, sideways
  float combinedSlip = 0;      // ρ: above 1 the tire is past its peak (skid marks, smoke)
  float slidingSpeed = 0;      // m/s of the contact patch over the ground (squeal volume)
  float spin = 0;              // rad/s about the axle
  float spinAngle = 0;         // rad, in [0, 2π)
  float steerAngle = 0;        // rad, positive to the right
  float suspensionLength = 0;  // hardpoint to wheel centre
};

class CarController {
 public:
  enum Wheel { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };
  static constexpr int kWheels = 4;

  explicit CarController(const CarParams& params);

  void step(VehicleBody& body, const DriveControls& controls, float h);
  void postStep(const VehicleBody& body);
  // Wheels centred and rolling at this forward speed (0: standing in first gear); the flag
  // clears. For placing a car that is already moving.
  void reset(float forwardSpeed = 0);

  // Gravity the world will add after step(); the tire rows cancel its share along the ground.
  void setGravity(Vec3 g) {
    gravity_ = g;
    worldUp_ = normalized(-g);
  }

  bool isDrifting() const { return detector_.isDrifting(); }
  float speed() const { return speed_; }                // m/s, after the last step
  float forwardSpeed() const { return forwardSpeed_; }  // m/s along the heading, negative back
  float bodySlipAngle() const { return bodySlip_; }     // rad, velocity from heading
  float rpm() const { return drivetrain_.engineRpm(); }
  int gear() const { return drivetrain_.gear(); }  // 1 to 5, or -1 for reverse
  const WheelState& wheel(int i) const { return wheels_[i]; }
  // Where wheel i's suspension ray starts, in the body's frame about the centre of mass.
  Vec3 hardpoint(int i) const { return hardpoints_[i]; }

  const CarParams& params() const { return params_; }
  const Drivetrain& drivetrain() const { return drivetrain_; }
  const SteeringAssist& steering() const { return assist_; }
  const TireModel& tire() const { return tire_; }

  // Step 5's sweeps over a view of the body (vehicle/car_controller_rows.h): a body runs them
  // through VehicleBody::solveTireRows, on itself or on a copy of its velocities.
  template <class View>
  void solveRows(View& body);

 private:
  struct Row {
    enum Kind { kLateral, kLongitudinal, kBrake };
    Kind kind = kLateral;
    Vec3 point;
    Vec3 dir;
    float mass = 0;   // body's effective mass along the row (brake rows: the spin's inertia)
    float bias = 0;   // added to the measured velocity: gravity the world will add
    float limit = 0;  // impulse
    float total = 0;  // accumulated impulse
    int spin = -1;    // front left, front right or rear axle
  };
  static constexpr int kSpins = 3;
  static constexpr int kMaxRows = kWheels * 2 + kSpins;
  static constexpr int kSweeps = 8;

  float gripScale(int wheel) const;
  template <class View>
  void solveLongitudinal(View& body, Row& r);
  void readPose(const VehicleBody& body);
  // Changes the body's yaw rate by `change` (rad/s) with a pure couple across the car.
  void changeYawRate(VehicleBody& body, float change) const;
  void setSteerAngle(float angle);
  Vec3 wheelHeading(int wheel) const;

  CarParams params_;
  TireModel tire_;
  Drivetrain drivetrain_;
  SteeringAssist assist_;
  SlideGuard slideGuard_;
  DriftDetector detector_;
  Vec3 gravity_{0, -9.81f, 0};
  Vec3 worldUp_ = normalized(-gravity_);  // against gravity, found when it is set

  std::array<Vec3, kWheels> hardpoints_{};
  std::array<WheelState, kWheels> wheels_{};
  std::array<Vec3, kWheels> contactLocal_{};  // contact point in the body frame
  std::array<float, kWheels> compression_{};
  std::array<Row, kMaxRows> rows_{};
  int rowCount_ = 0;
  float frontSpin_[2] = {0, 0};
  // Per spin during the solve: its value, inertia and brake row (limit and accumulated).
  float spins_[kSpins] = {};
  float spinInertia_[kSpins] = {};
  float brakeLimit_[kSpins] = {};
  float brakeTotal_[kSpins] = {};
  float steerAngle_ = 0;
  float steerCos_ = 1, steerSin_ = 0;  // of steerAngle_, for both the step and the post-step
  float rollCentre_ = 0;               // metres above the contact where the sideways tire rows act

  // Pose read at the start of a step or post-step.
  Vec3 pos_, right_, up_, fwd_;
  Quat rot_;

  float speed_ = 0;
  float forwardSpeed_ = 0;
  float bodySlip_ = 0;
};

}  // namespace drift
