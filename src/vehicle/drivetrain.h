#pragma once
// Engine, gearbox, locked rear axle and brakes.
//
// The rear wheels share one spin (a spool), so the engine, reflected through the total ratio,
// adds to the axle's inertia. The automatic box goes up only when the engine is past its point
// and the car is past the lower gear's, and down only when neither the axle nor the ground
// would over-rev the lower gear: a power slide and a handbrake lock both hold their gear. Brake
// torques are limits for the solver's brake rows, not forces applied here.
#include "core/input_source.h"
#include "vehicle/car_params.h"

namespace drift {

class Drivetrain {
 public:
  static constexpr int kReverse = -1;

  explicit Drivetrain(const CarParams& p);

  // Full-throttle torque at the crank: the curve is linear between its points, rpm below idle
  // reads at idle, and nothing is delivered from the fuel cut up.
  float engineTorque(float rpm) const;
  // Gear times final drive, negative in reverse.
  float totalRatio(int gear) const;
  // Engine speed from the rear axle's spin, never below idle.
  float engineRpm() const;
  // What the engine would turn in that gear at the axle's present spin.
  float axleRpm(int gear) const;
  // What the engine would turn at this forward speed in that gear, with the wheels rolling.
  float groundRpm(float forwardSpeed, int gear) const;
  // Forward speed at the fuel cut in that gear.
  float topSpeed(int gear) const;
  // Both rear wheels plus the engine seen through the current ratio.
  float axleInertia() const;

  // What the pedals mean after the gear choice: in reverse the brake pedal drives backward and
  // the throttle brakes.
  struct Pedals {
    float drive = 0;
    float brake = 0;
    float handbrake = 0;
  };
  // Picks the gear for this step from the speed over the ground (negative when rolling
  // backward) and the controls.
  Pedals update(float forwardSpeed, const DriveControls& controls, float dt);

  // Torque onto the rear axle at this throttle and the current spin.
  float driveTorque(float throttle) const;
  // Adds that torque's spin over one step, up to the fuel cut.
  void applyDrive(float throttle, float h);
  float frontBrakeTorque(float brake) const;                  // per front wheel
  float rearBrakeTorque(float brake, float handbrake) const;  // whole rear axle

  int gear() const { return gear_; }
  float axleSpin() const { return axleSpin_; }
  void setAxleSpin(float w) { axleSpin_ = w; }
  // Game seconds since the last automatic shift.
  float sinceShift() const { return sinceShift_; }
  // Rolling at this forward speed: the axle turns with the ground, in the gear the box would
  // hold there.
  void reset(float forwardSpeed = 0);

 private:
  CarEngineParams engine_;
  CarGearboxParams box_;
  CarBrakeParams brakes_;
  float wheelRadius_;
  float wheelInertia_;
  int gear_ = 1;
  float axleSpin_ = 0;
  float sinceShift_;
  float reverseHeld_ = 0;
};

}  // namespace drift
