#pragma once
// A simple mover: "Horizontal" (or the on-screen steering) turns the object about its own up axis,
// "Vertical" (or the on-screen pedals, a pad's triggers) drives it along its own forward axis.
// Moves the transform directly, no physics body.
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class Player final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "Player";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<Player>& t);

  void tick() override;

  float movementSpeed = 10;  // world units per second at full "Vertical"
  float turningSpeed = 60;   // degrees per second at full "Horizontal"; positive turns right
};

}  // namespace drift
