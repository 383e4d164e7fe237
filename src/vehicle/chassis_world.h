#pragma once
// The world the vehicle package drives its cars' bodies in. The physics platform implements it
// (its vehicle stepper); the package needs no more of the physics than this.
#include "core/math.h"
#include "core/scene_object.h"
#include "vehicle/vehicle_body.h"

namespace drift {

class ChassisWorld {
 public:
  virtual ~ChassisWorld() = default;
  // The body of `object` in the step under way, or null when it has none in the world. Good
  // until the next call.
  virtual VehicleBody* chassis(SceneObject object) = 0;
  // The object's body is a car chassis. Kept until the next scene, so it may be called before
  // the world is built.
  virtual void markVehicle(SceneObject object) = 0;
  // The object's body at `position`, turned `yaw` radians about the world's up, at rest.
  virtual void placeAtRest(SceneObject object, Vec3 position, float yaw) = 0;
};

}  // namespace drift
