/*
 * Sets a car up from its data and copies its live state out for readers. created() finds the
 * package, builds the controller and fills the body, the collider and the snapshot's fixed
 * figures. takeSnapshot() then refreshes only what moves, relying on the hardpoints stored at
 * creation.
 */
#include "vehicle/car.h"

#include "core/car_lineup.h"
#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "vehicle/collider_hull.h"
#include "vehicle/vehicle_package.h"

namespace drift {

// The snapshot's wheels are the controller's, in its order.
static_assert(CarSnapshot::kWheels == CarController::kWheels &&
              int{CarSnapshot::kFrontLeft} == int{CarController::kFrontLeft} &&
              int{CarSnapshot::kRearLeft} == int{CarController::kRearLeft});

void Car::describe(TypeBuilder<Car>& t) {
  t.field("isPlayer", &Car::isPlayer)
      .field("minimumImpact", &Car::minimumImpact)
      .field("carIndex", &Car::carIndex);
}

// The pointer is null if no package was found or forgetPackage() was called; there is then nothing
// to leave.
Car::~Car() {
  if (package_) package_->remove(*this);
}

// With no package the controller stays empty: isDrifting() gives false and takeSnapshot() returns
// at once.
void Car::created() {
  package_ = VehiclePackage::serving(services().vehicles);
  if (!package_) return;
  resolved_ = package_->resolveIndex(carIndex);
  const CarParams& p = package_->params(resolved_);
  controller_.emplace(p);
  // The figures that never change go into the snapshot once.
  snapshot_.resolvedIndex = resolved_;
  snapshot_.length = p.look.length;
  snapshot_.width = p.look.width;
  snapshot_.height = p.look.height;
  snapshot_.comHeight = p.chassis.comHeight;
  snapshot_.wheelRadius = p.wheels.radius;
  snapshot_.restLength = p.wheels.restLength;
  snapshot_.idleRpm = p.engine.idleRpm;
  snapshot_.fuelCutRpm = p.engine.fuelCutRpm;
  snapshot_.name = p.name;
  snapshot_.powerKw = peakPowerKw(p.engine);
  snapshot_.massKg = p.body.mass;
  // A mu of 1.2 and a grip of 0.9 give 1.08; the rear wheels' extra factor is left out.
  snapshot_.grip = p.tire.mu * p.tire.grip;
  for (int i = 0; i < CarController::kWheels; ++i)
    snapshot_.wheels[static_cast<std::size_t>(i)].hardpoint = controller_->hardpoint(i);
  // The body takes its size and mass from the car data, before the physics world is built.
  SceneObject o = object();
  if (auto* body = o.get<RigidBody>()) body->mass = p.body.mass;
  if (auto* box = o.get<ColliderShape>()) {
    box->shape = ColliderShape::Shape::Box;
    box->size = p.body.colliderSize;
    box->center = {0, p.body.colliderOffset, 0};
    // Emptied first, so a plain box keeps no mesh; a chamfer or rounding above zero then fills in
    // hull points, while the offset stays in center.
    box->vertices.clear();
    box->triangles.clear();
    if (p.body.colliderChamfer > 0 || p.body.colliderRounding > 0) {
      box->shape = ColliderShape::Shape::Mesh;
      box->vertices =
          colliderHull(p.body.colliderSize, p.body.colliderChamfer, p.body.colliderRounding);
    }
    box->friction = p.body.friction;
    box->restitution = p.body.restitution;
  }
  // Comes last, so the package receives a car whose controller and fixed figures are ready.
  package_->add(*this);
}

}  // namespace drift

namespace drift {

// The velocity is whatever setVelocity() last stored, so that call must come first for pose and
// velocity to match.
void Car::takeSnapshot() {
  if (!controller_) return;
  const CarController& c = *controller_;
  CarSnapshot& s = snapshot_;
  SceneObject o = object();
  s.object = o;
  s.player = isPlayer;
  s.position = o.position();
  s.rotation = o.rotation();
  s.velocity = velocity_;
  s.slipAngle = c.bodySlipAngle();
  s.drifting = c.isDrifting();
  s.rpm = c.rpm();
  s.gear = c.gear();
  for (int i = 0; i < CarController::kWheels; ++i) {
    const WheelState& w = c.wheel(i);
    WheelSnapshot& out = s.wheels[static_cast<std::size_t>(i)];
    out.suspensionLength = w.suspensionLength;
    // The wheel hangs below its hardpoint along the car's own down axis: height 0.1 and length 0.3
    // put it at -0.2 before the rotation.
    out.position = s.position + s.rotation * (out.hardpoint - Vec3{0, w.suspensionLength, 0});
    out.steerAngle = w.steerAngle;
    out.spin = w.spin;
    out.spinAngle = w.spinAngle;
    out.contact = w.contact;
    out.point = w.point;
    out.normal = w.normal;
    out.slip = w.slip;
    out.combinedSlip = w.combinedSlip;
    out.slidingSpeed = w.slidingSpeed;
  }
}

}  // namespace drift
