#pragma once
// The vehicle package: every car of the scene stepped inside the physics step, the player's car
// registry, its drift flag and its collision reports, and the autopilot.
//
// The physics platform calls it in each step (through its vehicle stepper): preStep runs
// every shown car's controller with its controls (the player's from the input or the autopilot,
// the others parked); postStep renews their slip and drift flags; then the contact report
// raises playerCollision once for a solid collision of the player's car with something that is
// not a vehicle, at or above its minimum impact; at the end of the step each car's snapshot is
// renewed.
#include <cstdint>
#include <vector>

#include "core/contact_begin.h"
#include "core/runtime.h"
#include "core/vehicle_system.h"
#include "vehicle/autopilot.h"
#include "vehicle/car_params.h"
#include "vehicle/chassis_world.h"
#include "vehicle/player_reset.h"

namespace drift {

class Car;
class CarController;

class VehiclePackage final : public VehicleSystem {
 public:
  // `catalog`: the line-up's cars in order; it must outlive the package.
  VehiclePackage(Runtime& runtime, const std::vector<CarParams>& catalog);
  ~VehiclePackage() override;
  VehiclePackage(const VehiclePackage&) = delete;
  VehiclePackage& operator=(const VehiclePackage&) = delete;

  // The package serving `system`, or null when it is no package (a scene without vehicles).
  static VehiclePackage* serving(const VehicleSystem* system);

  // VehicleSystem.
  Vehicle* playerVehicle() override;
  const std::vector<const CarSnapshot*>& carSnapshots() const override { return snapshots_; }

  void setAutopilot(bool on) { autopilotOn_ = on; }
  void setAutopilotSettings(const Autopilot::Settings& s) { autopilot_ = Autopilot(s); }
  bool autopilot() const { return autopilotOn_; }
  const Autopilot& autopilotState() const { return autopilot_; }
  const PlayerReset& playerReset() const { return reset_; }
  void setPlayerResetSettings(const PlayerReset::Settings& s) { reset_ = PlayerReset(s); }

  // The bodies of the cars, or null to leave them unstepped; it must outlive its use.
  void setWorld(ChassisWorld* world) { world_ = world; }

  // For cars.
  std::int32_t resolveIndex(std::int32_t carIndex) const;
  const CarParams& params(std::int32_t index) const;
  void add(Car& car);
  void remove(Car& car);
  const std::vector<Car*>& cars() const { return cars_; }

  // The physics step's hooks, in this order.
  void preStep(float h);
  void postStep();
  void collisionBegan(const ContactBegin& contact);
  void stepEnded();
  // A new world was built for a new scene: its bodies are marked again and the path renewed.
  void worldBuilt();

 private:
  void preparePath();
  // The autopilot's last resort: the car back on the road, at rest, facing along it.
  void placeOnPath(SceneObject car, CarController& controller);
  // The player's reset (not on the autopilot, which has its own): true when it put the car back
  // this step, which then takes no controls.
  bool resetPlayer(SceneObject car, const VehicleBody& chassis, CarController& controller,
                   bool pressed, float h);
  void placeAtRest(SceneObject car, CarController& controller, Vec3 at, Vec3 forward);

  Runtime& runtime_;
  const std::vector<CarParams>& catalog_;
  ChassisWorld* world_ = nullptr;
  CarParams fallback_;
  std::vector<Car*> cars_;                     // in the order they were made, which is scene order
  std::vector<const CarSnapshot*> snapshots_;  // theirs, in the same order
  Car* player_ = nullptr;
  Autopilot autopilot_;
  PlayerReset reset_;
  bool autopilotOn_ = false;
  bool pathReady_ = false;
};

}  // namespace drift
