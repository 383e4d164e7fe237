#pragma once
// Loads a scene of the build list into a runtime, with the game's scripts registered.
#include <string>

#include "core/runtime.h"
#include "core/script_registry.h"
#include "platform/scenefile/scene_file_source.h"

namespace drift::test {

struct LoadedScene {
  ScriptRegistry registry;
  PersistentStore store;
  SceneFileSource source;
  Runtime runtime;
  explicit LoadedScene(int buildIndex);
};

}  // namespace drift::test
