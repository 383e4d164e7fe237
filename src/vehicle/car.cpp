#include "vehicle/car.h"

#include "core/car_lineup.h"
#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "vehicle/vehicle_package.h"

namespace drift {

void Car::describe(TypeBuilder<Car>& t) {
  t.field("isPlayer", &Car::isPlayer)
      .field("minimumImpact", &Car::minimumImpact)
      .field("carIndex", &Car::carIndex);
}

Car::~Car() {
  if (package_) package_->remove(*this);
}

void Car::created() {
  package_ = dynamic_cast<VehiclePackage*>(services().vehicles);
  if (!package_) return;
  resolved_ = package_->resolveIndex(carIndex);
  const CarParams& p = package_->params(resolved_);
  controller_.emplace(p);
  // The body takes its size and mass from the car data, before the physics world is built.
  SceneObject o = object();
  if (auto* body = o.get<RigidBody>()) body->mass = p.body.mass;
  if (auto* box = o.get<ColliderShape>()) {
    box->shape = ColliderShape::Shape::Box;
    box->size = p.body.colliderSize;
    box->center = {0, p.body.colliderOffset, 0};
    box->friction = p.body.friction;
    box->restitution = p.body.restitution;
  }
  package_->add(*this);
}

}  // namespace drift
