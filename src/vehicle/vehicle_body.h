#pragma once
// The rigid body a car controller drives. The physics platform implements it on its world; the
// tests implement it on a flat plane. All vectors are in world space.
#include "core/math.h"

namespace drift {

class CarController;

class VehicleBody {
 public:
  virtual ~VehicleBody() = default;
  // Centre of mass and orientation (local x right, y up, z forward).
  virtual Vec3 position() const = 0;
  virtual Quat rotation() const = 0;
  virtual Vec3 linearVelocity() const = 0;
  virtual Vec3 angularVelocity() const = 0;
  virtual Vec3 velocityAt(Vec3 worldPoint) const = 0;
  // Changes the velocities at once, so the next read sees it.
  virtual void applyImpulse(Vec3 impulse, Vec3 worldPoint) = 0;
  // 1 / (1/m + d·((I⁻¹(r×d))×r)), r from the centre of mass to the point, d a unit direction.
  virtual float effectiveMass(Vec3 worldPoint, Vec3 direction) const = 0;
  virtual float mass() const = 0;
  // Closest hit on the segment, skipping the car's own body and anything without contact
  // response (triggers). `fraction` is along from → to.
  virtual bool castRay(Vec3 from, Vec3 to, Vec3& hitPoint, Vec3& hitNormal,
                       float& fraction) const = 0;
  // Runs the controller's tire rows (CarController::solveRows) against this body: by default
  // through velocityAt and applyImpulse; a body may hand it a copy of its velocities that takes
  // impulses with the very same arithmetic, and set the result back.
  virtual void solveTireRows(CarController& controller);
};

}  // namespace drift
