// The build list (scenes/build.json) and the material library (library.json): any bytes load or
// give one error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/material_library.h"
#include "core/script_registry.h"
#include "fuzz_file.h"
#include "platform/scenefile/scene_file_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drift;
  static const ScriptRegistry registry;
  // The first byte picks the reader, so one corpus serves both.
  if (size == 0) return 0;
  const bool library = data[0] & 1;
  fuzz::writeInput(library ? "assets/library.json" : "assets/scenes/build.json", data + 1,
                   size - 1);
  SceneFileSource source(fuzz::fuzzFolder() + "/assets", registry);
  std::string error;
  if (library) {
    MaterialLibrary materials;
    (void)source.loadLibrary(materials, error);
  } else {
    (void)source.loadBuildList(error);
  }
  return 0;
}
