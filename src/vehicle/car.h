#pragma once
// A car in a scene: its data from the line-up's car files, its controller, and its place in the
// vehicle package (the player's car among them). On a track the object tagged "Player" carries
// one; which car it becomes is the one chosen in the garage.
#include <cstdint>
#include <optional>

#include "core/scene_script.h"
#include "core/script_registry.h"
#include "core/vehicle_snapshot.h"
#include "core/vehicle_system.h"
#include "vehicle/car_controller.h"

namespace drift {

class VehiclePackage;

class Car final : public SceneScript, public Vehicle {
 public:
  static constexpr const char* kTypeName = "Car";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<Car>& t);

  bool isPlayer = false;
  float minimumImpact = 5;     // m/s of closing speed before a hit is a crash
  std::int32_t carIndex = -1;  // -1: the car chosen in the garage (car 0 until one is)

  ~Car() override;
  void created() override;

  // Vehicle.
  bool isDrifting() const override { return controller_ && controller_->isDrifting(); }
  SceneObject object() const override { return SceneScript::object(); }

  CarController* controller() { return controller_ ? &*controller_ : nullptr; }
  const CarController* controller() const { return controller_ ? &*controller_ : nullptr; }
  std::int32_t resolvedIndex() const { return resolved_; }
  void forgetPackage() { package_ = nullptr; }

  // What the renderer and the sound see of it, as of the last takeSnapshot().
  const CarSnapshot& snapshot() const { return snapshot_; }
  // Copies the controller's state, the object's pose and the body's velocity into the snapshot.
  void takeSnapshot();
  // The body's velocity after the step, as the package read it (0 while out of the world).
  void setVelocity(Vec3 v) { velocity_ = v; }

 private:
  VehiclePackage* package_ = nullptr;
  std::optional<CarController> controller_;
  std::int32_t resolved_ = 0;
  CarSnapshot snapshot_;
  Vec3 velocity_;
};

}  // namespace drift
