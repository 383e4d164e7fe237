#pragma once
// What the game uses of the vehicle package.
#include <vector>

#include "core/event.h"
#include "core/math.h"
#include "core/scene_object.h"
#include "core/vehicle_snapshot.h"

namespace drift {

class Vehicle {
 public:
  virtual ~Vehicle() = default;
  // Renewed in every physics step: the sideways slip at a grounded rear wheel exceeds 0.25.
  virtual bool isDrifting() const = 0;
  virtual SceneObject object() const = 0;
};

struct Collision {
  SceneObject other;
  Vec3 point;
  Vec3 normal;
  float impactSpeed = 0;
  int contactCount = 0;
};

class VehicleSystem {
 public:
  virtual ~VehicleSystem() = default;
  // The vehicle registered as the player's, or null (none registered, or it was destroyed).
  virtual Vehicle* playerVehicle() = 0;
  bool isDrifting(const Vehicle& v) const { return v.isDrifting(); }
  // Every car in the order they were made (scene order), each as the last physics step left
  // it; the renderer and the sound read these. None without vehicles.
  virtual const std::vector<const CarSnapshot*>& carSnapshots() const {
    static const std::vector<const CarSnapshot*> kNone;
    return kNone;
  }

  // Process-wide: raised from the physics step when the player's vehicle begins a collision
  // with at least one contact point and an impact speed of at least its minimum-impact setting.
  static inline Event<Vehicle*, const Collision&> playerCollision;
};

// No vehicles at all: what a scene without a vehicle package sees.
class NoVehicles final : public VehicleSystem {
 public:
  Vehicle* playerVehicle() override { return nullptr; }
};

}  // namespace drift
