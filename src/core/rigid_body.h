#pragma once
#include "core/component.h"

namespace drift {

// A body the physics moves. The physics platform reads these settings when the scene starts
// and follows the lock while it runs.
class RigidBody final : public Component {
 public:
  static constexpr const char* kKind = "RigidBody";
  const char* kind() const override { return kKind; }

  float mass = 1;
  bool kinematic = false;  // moved by its object's transform, not by forces
  bool useGravity = true;

  // Physics can no longer turn the body.
  void lockRotation() { rotationLocked_ = true; }
  bool rotationLocked() const { return rotationLocked_; }

 private:
  bool rotationLocked_ = false;
};

}  // namespace drift
