#pragma once
// Scene data in JSON: assets/scenes/build.json lists the scenes in build order; each scene file
// holds its objects with their components and scripts. Loading has two phases: every object
// reads its own data first, references are resolved once every object exists. Any fault fails
// the whole load with one message naming the file, the object and the field.
#include <string>
#include <vector>

#include "core/material_library.h"
#include "core/scene_source.h"
#include "core/script_registry.h"

namespace drift {

class SceneFileSource final : public SceneSource {
 public:
  SceneFileSource(std::string assetDir, const ScriptRegistry& registry);

  // Reads the build list. False with `error` set when it is missing or malformed.
  bool loadBuildList(std::string& error);

  // Reads assets/library.json (textures and materials) into the process-wide library.
  bool loadLibrary(MaterialLibrary& library, std::string& error) const;

  int sceneCount() const override { return static_cast<int>(scenes_.size()); }
  const std::string& scenePath(int buildIndex) const { return scenes_[buildIndex]; }
  // The build index of a scene file, or -1 when it is not in the build list.
  int buildIndexOf(const std::string& path) const;

  bool build(int buildIndex, Runtime& runtime, std::string& error) override;
  // Builds a scene file into the runtime's staged objects.
  bool buildFile(const std::string& path, Runtime& runtime, std::string& error) const;

 private:
  std::string assetDir_;
  const ScriptRegistry& registry_;
  std::vector<std::string> scenes_;  // paths
};

// Builds scene `text` (named `file` in messages) into the runtime's staged objects; on a fault
// nothing stays staged. Takes no file system, so a fuzzer can feed it bytes.
bool buildSceneText(const std::string& text, const std::string& file,
                    const ScriptRegistry& registry, Runtime& runtime, std::string& error);

}  // namespace drift
