#pragma once
// The run's countdown, on the object that carries its label. From 180 seconds it shows the
// remaining whole seconds every frame; below one second it switches the scene to its end state
// once (final panel shown, SURE and the minimap hidden) and goes on counting below zero. It runs
// beside the lap controller; neither stops the other.
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class sureManager final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "sureManager";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<sureManager>& t);

  void started() override;
  void tick() override;
  bool runEndShown() const override { return finalPanel.activeSelf(); }

  // Back to the first scene, during the countdown or after it.
  void GoBack();

  float sure = 180;  // remaining seconds, with no lower bound
  SceneObject finalPanel;
  SceneObject SURE;
  SceneObject MiniMap;
  ScriptRef lpsystem;     // the Player's controller, taken at start; nothing reads it
  bool gameison = false;  // true until the end switch has run
};

}  // namespace drift
