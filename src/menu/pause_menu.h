#pragma once
// The pause of a run: the pause button (or the window losing the focus) stops game time and
// shows the menu; RESUME goes on where the run stood (the menu's RESTART and GARAGE are scene
// loads, which end a pause by themselves). Once the run is over (one of `runOver` shows) there is
// nothing to pause: the button hides and a focus loss is let be. The on-screen driving controls
// show only while the run goes on: a panel with buttons (pause, results, time up) never has a
// pedal over it or under the thumb that reaches for it.
#include <cstdint>
#include <vector>

#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class PauseMenu final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "PauseMenu";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<PauseMenu>& t);

  SceneObject menu;      // the panel with RESUME, RESTART and GARAGE, shown while paused
  SceneObject button;    // the pause button, shown while the run goes on
  SceneObject controls;  // the on-screen driving controls, shown while the run goes on
  std::vector<SceneObject> runOver;  // end panels (results, time up)

  void tick() override;

  void Pause();
  void Resume();

  bool paused() const;

 private:
  bool over() const;
};

}  // namespace drift
