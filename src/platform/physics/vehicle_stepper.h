#pragma once
// The vehicle package inside the physics steps: it hears each step (before the solve, after
// the integration, the contact report and the step's end) and hands the package its cars'
// bodies as the controllers see them. Made after the package and gone before it.
#include <optional>

#include "platform/physics/bullet_vehicle_body.h"
#include "platform/physics/physics_world.h"
#include "vehicle/chassis_world.h"
#include "vehicle/vehicle_package.h"

namespace drift {

class VehicleStepper final : public StepListener, public ChassisWorld {
 public:
  VehicleStepper(PhysicsWorld& physics, VehiclePackage& package);
  ~VehicleStepper() override;
  VehicleStepper(const VehicleStepper&) = delete;
  VehicleStepper& operator=(const VehicleStepper&) = delete;

  // StepListener.
  void preStep(float h) override { package_.preStep(h); }
  void postStep(float) override { package_.postStep(); }
  void collisionBegan(const ContactBegin& contact) override { package_.collisionBegan(contact); }
  void stepEnded() override { package_.stepEnded(); }
  void worldBuilt() override { package_.worldBuilt(); }

  // ChassisWorld.
  VehicleBody* chassis(SceneObject object) override;
  void markVehicle(SceneObject object) override { physics_.markVehicle(object); }
  void placeAtRest(SceneObject object, Vec3 position, float yaw) override;

 private:
  PhysicsWorld& physics_;
  VehiclePackage& package_;
  std::optional<BulletVehicleBody> chassis_;  // the one handed out last
};

}  // namespace drift
