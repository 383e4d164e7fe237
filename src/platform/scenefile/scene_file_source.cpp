#include "platform/scenefile/scene_file_source.h"

#include "platform/reading/json_text.h"
#include "platform/reading/read_file.h"
#include "platform/scenefile/build_list.h"
#include "platform/scenefile/library_file.h"
#include "platform/scenefile/scene_loader.h"

namespace drift {

SceneFileSource::SceneFileSource(std::string assetDir, const ScriptRegistry& registry)
    : assetDir_(std::move(assetDir)), registry_(registry) {}

bool SceneFileSource::loadBuildList(std::string& error) {
  const std::string path = assetDir_ + "/scenes/build.json";
  std::string text;
  if (!readDataFile(path, kBuildListCap, text, error)) return false;
  return parseBuildList(text, path, assetDir_ + "/scenes", scenes_, error);
}

int SceneFileSource::buildIndexOf(const std::string& path) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i] == path) return static_cast<int>(i);
  return -1;
}

bool SceneFileSource::build(int buildIndex, Runtime& runtime, std::string& error) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    error = "no scene with build index " + std::to_string(buildIndex);
    return false;
  }
  return buildFile(scenes_[buildIndex], runtime, error);
}

bool SceneFileSource::loadLibrary(MaterialLibrary& library, std::string& error) const {
  const std::string path = assetDir_ + "/library.json";
  std::string text;
  if (!readDataFile(path, kLibraryFileCap, text, error)) return false;
  return parseLibrary(text, path, library, error);
}

bool SceneFileSource::buildFile(const std::string& path, Runtime& runtime,
                                std::string& error) const {
  std::string text;
  if (!readDataFile(path, kSceneFileCap, text, error)) return false;
  return buildSceneText(text, path, registry_, runtime, error);
}

bool buildSceneText(const std::string& text, const std::string& file,
                    const ScriptRegistry& registry, Runtime& runtime, std::string& error) {
  // The deepest a scene needs: root, "objects", an object, "scripts", a script, "fields", a
  // reference object (or "components", a component, a list of points, a point).
  constexpr int kSceneDepth = 10;
  json root;
  std::string why;
  if (!parseJsonText(text, kSceneDepth, root, why)) return error = file + ": " + why, false;
  if (!guardedRead(file, error,
                   [&] { return loadSceneJson(root, file, registry, runtime, error); })) {
    runtime.discardStaged();
    return false;
  }
  return true;
}

}  // namespace drift
