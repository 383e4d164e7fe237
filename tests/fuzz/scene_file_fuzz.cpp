// Scene files: any bytes build a scene, which then runs a frame, or give one error, against the
// real build list, library and scripts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/game.h"
#include "app/script_catalog.h"
#include "core/runtime.h"
#include "fuzz_file.h"
#include "platform/scenefile/scene_file_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drift;
  static ScriptRegistry registry;
  static PersistentStore store;
  static Runtime* runtime = new Runtime(store);
  static SceneFileSource* source = [] {
    registerGameScripts(registry);
    auto* s = new SceneFileSource(assetDir(), registry);
    std::string error;
    if (!s->loadBuildList(error) || !s->loadLibrary(runtime->materials(), error)) __builtin_trap();
    return s;
  }();
  std::string error;
  if (!source->buildFile(fuzz::writeInput("scene.json", data, size), *runtime, error)) {
    runtime->discardStaged();
    return 0;
  }
  // Scripts build what they hold (a track's geometry, say) when the scene starts: run a frame.
  runtime->commitStaged(-1);
  runtime->frame(1.0f / 60);
  return 0;
}
