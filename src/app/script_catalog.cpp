#include "app/script_catalog.h"

#include "scoring/drift_manager.h"
#include "scoring/highscore_get.h"
#include "track/lap_system.h"
#include "track/sure_manager.h"

namespace drift {

void registerGameScripts(ScriptRegistry& r) {
  r.add<driftManager>();
  r.add<highscoreget>();
  r.add<lapsystem>();
  r.add<sureManager>();
}

}  // namespace drift
