#include "support/track_scene.h"

#include <stdexcept>

#include "app/game.h"
#include "app/script_catalog.h"
#include "scoring/drift_manager.h"

namespace drift::test {

namespace {
ScriptRegistry& registered(ScriptRegistry& r) {
  registerGameScripts(r);
  return r;
}
}  // namespace

LoadedScene::LoadedScene(int buildIndex, bool autopilot)
    : source(assetDir(), registered(registry)),
      runtime(store),
      vehicles(runtime, cars),
      stepper(physics, vehicles) {
  // The running drift is class-wide and outlives a scene on purpose; a loaded scene starts as
  // a fresh game would, not with the last test's drift.
  driftManager::driftPoint = 0;
  std::string error;
  if (!source.loadBuildList(error) || !source.loadLibrary(runtime.materials(), error) ||
      !loadCarCatalog(assetDir(), cars, error))
    throw std::runtime_error(error);
  vehicles.setAutopilot(autopilot);
  runtime.setVehicles(&vehicles);
  runtime.setPhysicsStage(&physics);
  runtime.setSceneSource(&source);
  if (!runtime.loadNow(buildIndex, error)) throw std::runtime_error(error);
}

bool LoadedScene::runUntilShown(const char* object, double seconds) {
  while (runtime.clock().time() < seconds) {
    runtime.frame(1.0f / 60);
    if (runtime.graph().find(object).activeSelf()) return true;
  }
  return false;
}

}  // namespace drift::test
