#pragma once
// Shows the pickup score on a label, every frame.
#include <cstdint>

#include "core/scene_object.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class ScoringSystem final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "ScoringSystem";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<ScoringSystem>& t);

  void tick() override;

  // The object whose label shows the score.
  SceneObject scoreText;

  // One per process, 0 at start; only stars raise it and nothing sets it back, so it survives
  // scene loads.
  static inline std::int32_t theScore = 0;
};

}  // namespace drift
