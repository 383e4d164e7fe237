#pragma once
// The minimap camera: hangs over MiniMapTarget at its own height and takes its heading, after
// every script's tick so it sees where the target ended the frame.
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class miniCameraScript final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "miniCameraScript";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<miniCameraScript>& t);

  void lateTick() override;

  SceneObject MiniMapTarget;
};

}  // namespace drift
