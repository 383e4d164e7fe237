#pragma once
// A vehicle system whose player vehicle and drift flag the test sets by hand.
#include "core/vehicle_system.h"

namespace drift::test {

class FakeVehicle final : public Vehicle {
 public:
  bool isDrifting() const override { return drifting; }
  SceneObject object() const override { return body; }

  bool drifting = false;
  SceneObject body;
};

class FakeVehicles final : public VehicleSystem {
 public:
  Vehicle* playerVehicle() override { return hasPlayer ? &player : nullptr; }

  // What the vehicle package does when the player's car hits something hard enough.
  void reportPlayerCollision() {
    Collision c;
    c.impactSpeed = 10;
    c.contactCount = 1;
    playerCollision.invoke(&player, c);
  }

  FakeVehicle player;
  bool hasPlayer = true;
};

}  // namespace drift::test
