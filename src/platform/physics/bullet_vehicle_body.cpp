/*
 * Lets the car controller read and push a Bullet rigid body, converting vector types at the
 * boundary. World points become offsets from the centre of mass, which is what Bullet's velocity
 * and impulse calls take. The tyre solve works on a local copy of the velocities instead and
 * writes them back once.
 */
#include "platform/physics/bullet_vehicle_body.h"

#include <btBulletDynamicsCommon.h>

#include "core/math.h"
#include "platform/physics/bullet_convert.h"
#include "vehicle/car_controller_rows.h"

namespace drift {

Vec3 BulletVehicleBody::position() const { return fromBt(body_.getCenterOfMassPosition()); }

Quat BulletVehicleBody::rotation() const { return fromBt(body_.getOrientation()); }

Vec3 BulletVehicleBody::linearVelocity() const { return fromBt(body_.getLinearVelocity()); }
Vec3 BulletVehicleBody::angularVelocity() const { return fromBt(body_.getAngularVelocity()); }

Vec3 BulletVehicleBody::velocityAt(Vec3 p) const {
  return fromBt(body_.getVelocityInLocalPoint(toBt(p) - body_.getCenterOfMassPosition()));
}

void BulletVehicleBody::applyImpulse(Vec3 impulse, Vec3 p) {
  body_.applyImpulse(toBt(impulse), toBt(p) - body_.getCenterOfMassPosition());
}

// One over the speed along d that a unit impulse along d gives the point p: inverse mass plus the
// spin's share. d must be unit length. With inverse mass 0.001 and a spin share of 0.001 the
// result is 500; at the centre of mass r is zero, leaving the plain mass.
float BulletVehicleBody::effectiveMass(Vec3 p, Vec3 d) const {
  const btVector3 r = toBt(p) - body_.getCenterOfMassPosition();
  const btVector3 dir = toBt(d);
  const btVector3 angular = (body_.getInvInertiaTensorWorld() * r.cross(dir)).cross(r);
  const float inverse = body_.getInvMass() + dir.dot(angular);
  return inverse > 0 ? 1.0f / inverse : 0.0f;
}

// Bullet gives an immovable body inverse mass 0; that comes back as 0, not infinity.
float BulletVehicleBody::mass() const {
  const float inv = body_.getInvMass();
  return inv > 0 ? 1.0f / inv : 0.0f;
}

// The body's velocities apart from it, changed by each impulse just as btRigidBody's
// applyImpulse and read as its getVelocityInLocalPoint: the same results to the bit.
void BulletVehicleBody::solveTireRows(CarController& controller) {
  struct Copy {
    btVector3 linear, angular;
    const btVector3 centre, linearFactor, angularFactor;
    const btMatrix3x3& inverseInertia;
    const btScalar inverseMass;
    float along(Vec3 point, Vec3 dir) const {
      return dot(fromBt(linear + angular.cross(toBt(point) - centre)), dir);
    }
    void push(Vec3 impulse, Vec3 point) {
      // Zero inverse mass blocks the spin as well, as in Bullet's applyImpulse.
      if (inverseMass == btScalar(0)) return;
      const btVector3 j = toBt(impulse), r = toBt(point) - centre;
      linear += j * linearFactor * inverseMass;
      angular += inverseInertia * r.cross(j * linearFactor) * angularFactor;
    }
  } copy{body_.getLinearVelocity(), body_.getAngularVelocity(), body_.getCenterOfMassPosition(),
         body_.getLinearFactor(),   body_.getAngularFactor(),   body_.getInvInertiaTensorWorld(),
         body_.getInvMass()};
  controller.solveRows(copy);
  body_.setLinearVelocity(copy.linear);
  body_.setAngularVelocity(copy.angular);
}

bool BulletVehicleBody::castRay(Vec3 from, Vec3 to, Vec3& hitPoint, Vec3& hitNormal,
                                float& fraction) const {
  RayHit hit;
  // On a miss the three outputs keep their old values.
  if (!world_.raycast(from, to, &body_, hit)) return false;
  hitPoint = hit.point;
  hitNormal = hit.normal;
  fraction = hit.fraction;
  return true;
}

}  // namespace drift
