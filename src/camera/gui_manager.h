#pragma once
// Draws the minimap camera's picture into a small rectangle near the top-left corner of the
// screen, sized from the screen on every call so a resize or a turn of the phone follows at once.
#include "core/material_library.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class GUIManager final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "GUIManager";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<GUIManager>& t);

  void drawGui() override;

  Texture* MiniMapTexture = nullptr;  // the render texture the minimap camera draws into
  Material* MiniMapMaterial = nullptr;
};

}  // namespace drift
