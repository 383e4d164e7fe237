#pragma once
// A collectable star: whatever enters its trigger volume takes it for 50 points.
#include <cstdint>

#include "core/audio_source.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class CollectStar final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "CollectStar";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<CollectStar>& t);

  void bodyEntered(Collider other) override;

  static constexpr std::int32_t kPoints = 50;

  Ref<AudioSource> collectSound;
};

}  // namespace drift
