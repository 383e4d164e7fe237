/*
 * Registers itself with both the physics world and the vehicle package, so that steps flow one way
 * and requests for bodies the other.
 */
#include "platform/physics/vehicle_stepper.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_convert.h"

namespace drift {

VehicleStepper::VehicleStepper(PhysicsWorld& physics, VehiclePackage& package)
    : physics_(physics), package_(package) {
  physics_.addStepListener(this);
  package_.setWorld(this);
}

VehicleStepper::~VehicleStepper() {
  package_.setWorld(nullptr);
  physics_.removeStepListener(this);
}

VehicleBody* VehicleStepper::chassis(SceneObject object) {
  btRigidBody* body = physics_.bodyOf(object);
  if (!body) return nullptr;
  // Replaces the previous wrapper, so a pointer returned earlier must not be used after another
  // call.
  chassis_.emplace(*body, physics_);
  return &*chassis_;
}

void VehicleStepper::placeAtRest(SceneObject object, Vec3 position, float yaw) {
  btRigidBody* body = physics_.bodyOf(object);
  if (!body) return;
  const btTransform t(btQuaternion(btVector3(0, 1, 0), yaw), toBt(position));
  body->setWorldTransform(t);
  // Bullet keeps a separate interpolation transform, which would otherwise still hold the old
  // pose.
  body->setInterpolationWorldTransform(t);
  body->setLinearVelocity(btVector3(0, 0, 0));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->clearForces();
}

}  // namespace drift
