#include "support/track_scene.h"

#include <stdexcept>

#include "app/game.h"
#include "app/script_catalog.h"

namespace drift::test {

namespace {
ScriptRegistry& registered(ScriptRegistry& r) {
  registerGameScripts(r);
  return r;
}
}  // namespace

LoadedScene::LoadedScene(int buildIndex)
    : source(assetDir(), registered(registry)), runtime(store) {
  std::string error;
  if (!source.loadBuildList(error) || !source.loadLibrary(runtime.materials(), error))
    throw std::runtime_error(error);
  runtime.setSceneSource(&source);
  if (!runtime.loadNow(buildIndex, error)) throw std::runtime_error(error);
}

}  // namespace drift::test
