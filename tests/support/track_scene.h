#pragma once
// A scene of the build list loaded as the game runs it headless: the game's scripts, the
// material library, physics and the vehicle package (with the autopilot when asked).
#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/script_registry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_stepper.h"
#include "platform/scenefile/scene_file_source.h"
#include "vehicle/car_params.h"
#include "vehicle/vehicle_package.h"

namespace drift::test {

struct LoadedScene {
  ScriptRegistry registry;
  PersistentStore store;
  SceneFileSource source;
  std::vector<CarParams> cars;
  PhysicsWorld physics;
  Runtime runtime;
  VehiclePackage vehicles;
  VehicleStepper stepper;
  explicit LoadedScene(int buildIndex, bool autopilot = false);

  // Frames until `object` shows (or the time runs out); true when it showed.
  bool runUntilShown(const char* object, double seconds);
};

}  // namespace drift::test
