#pragma once
// The vehicle package: every car of the scene stepped inside the physics step, the player's car
// registry, its drift flag and its collision reports, and the autopilot.
//
// Each physics step: preStep runs every shown car's controller with its controls (the player's
// from the input or the autopilot, the others parked); postStep renews their slip and drift
// flags; then the contact report raises playerCollision once for a solid collision of the
// player's car with something that is not a vehicle, at or above its minimum impact.
#include <cstdint>
#include <vector>

#include "core/runtime.h"
#include "core/vehicle_system.h"
#include "platform/physics/physics_world.h"
#include "vehicle/autopilot.h"
#include "vehicle/car_params.h"

class btRigidBody;

namespace drift {

class Car;
class CarController;

class VehiclePackage final : public VehicleSystem, public StepListener {
 public:
  // `catalog`: the line-up's cars in order; it must outlive the package.
  VehiclePackage(Runtime& runtime, PhysicsWorld& physics, const std::vector<CarParams>& catalog);
  ~VehiclePackage() override;

  // VehicleSystem.
  Vehicle* playerVehicle() override;

  void setAutopilot(bool on) { autopilotOn_ = on; }
  void setAutopilotSettings(const Autopilot::Settings& s) { autopilot_ = Autopilot(s); }
  bool autopilot() const { return autopilotOn_; }
  const Autopilot& autopilotState() const { return autopilot_; }

  // For cars.
  std::int32_t resolveIndex(std::int32_t carIndex) const;
  const CarParams& params(std::int32_t index) const;
  void add(Car& car);
  void remove(Car& car);
  const std::vector<Car*>& cars() const { return cars_; }

  // StepListener.
  void preStep(float h) override;
  void postStep(float h) override;
  void collisionBegan(const ContactBegin& contact) override;
  void worldBuilt() override;

 private:
  void preparePath();
  // The autopilot's last resort: the car back on the road, at rest, facing along it.
  void placeOnPath(btRigidBody& body, CarController& controller);

  Runtime& runtime_;
  PhysicsWorld& physics_;
  const std::vector<CarParams>& catalog_;
  CarParams fallback_;
  std::vector<Car*> cars_;  // in the order they were made, which is scene order
  Car* player_ = nullptr;
  Autopilot autopilot_;
  bool autopilotOn_ = false;
  bool pathReady_ = false;
};

}  // namespace drift
