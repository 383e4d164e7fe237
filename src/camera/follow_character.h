#pragma once
// Follows MainTarget exactly as miniCameraScript follows its own: over it at its own height,
// with its heading.
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class FollowCharacter final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "FollowCharacter";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<FollowCharacter>& t);

  void lateTick() override;

  SceneObject MainTarget;
};

}  // namespace drift
