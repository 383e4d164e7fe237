/*
 * Implements the VehicleBody interface on one Bullet rigid body, with the physics world used for
 * ray casts; it keeps no state of its own, so each getter reports the body as it is at the call.
 */
#pragma once
// The car controller's view of a chassis body in the physics world.
#include "platform/physics/physics_world.h"
#include "vehicle/vehicle_body.h"

class btRigidBody;

namespace drift {

class BulletVehicleBody final : public VehicleBody {
 public:
  BulletVehicleBody(btRigidBody& body, const PhysicsWorld& world) : body_(body), world_(world) {}

  Vec3 position() const override;
  Quat rotation() const override;
  Vec3 linearVelocity() const override;
  Vec3 angularVelocity() const override;
  Vec3 velocityAt(Vec3 worldPoint) const override;
  void applyImpulse(Vec3 impulse, Vec3 worldPoint) override;
  float effectiveMass(Vec3 worldPoint, Vec3 direction) const override;
  float mass() const override;
  bool castRay(Vec3 from, Vec3 to, Vec3& hitPoint, Vec3& hitNormal, float& fraction) const override;
  void solveTireRows(CarController& controller) override;

 private:
  // Neither reference is owned; both objects must outlive this one.
  btRigidBody& body_;
  const PhysicsWorld& world_;
};

}  // namespace drift
