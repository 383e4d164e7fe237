#pragma once
// Where the player stands on the lap's ring of checkpoints, as the lap controller tells it: for
// the player's reset and the driver interface, which must not reach into the controller itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/scene_object.h"
#include "core/scene_script.h"

namespace drift {

struct RingState {
  bool running = false;    // a lap is under way (not yet done, or never started)
  std::int32_t lap = 0;    // laps done
  SceneObject lastPassed;  // the checkpoint entered last in this lap; absent before the first
  SceneObject next;        // the checkpoint to drive through next
};

// The ring state of the first script that keeps one; false when none does (no lap in this scene).
// A finished lap's controller is hidden but still tells its count.
inline bool currentRingState(const std::vector<std::unique_ptr<SceneScript>>& scripts,
                             RingState& out) {
  for (const auto& s : scripts)
    if (s->ringState(out)) return true;
  return false;
}

}  // namespace drift
