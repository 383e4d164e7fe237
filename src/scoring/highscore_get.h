#pragma once
// Shows the stored best total on a label when its scene starts; a best reached later shows the
// next time the scene starts.
#include <cstdint>

#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class highscoreget final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "highscoreget";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<highscoreget>& t);

  void started() override;
  void tick() override {}

  std::int32_t hgscore = 0;
  LabelRef hgstext;
};

}  // namespace drift
