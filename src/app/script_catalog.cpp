/*
 * Registers the game's script classes with the registry it is given, one add call for each type.
 * The class is passed as a template argument, so a new script needs both its header included above
 * and a line in the function; with the header alone it compiles but stays unregistered here.
 */
#include "app/script_catalog.h"

#include "ads/ad_manager.h"
#include "camera/camera_move.h"
#include "camera/chase_camera.h"
#include "camera/follow_character.h"
#include "camera/garage_camera.h"
#include "camera/gui_manager.h"
#include "camera/mini_camera_script.h"
#include "core/car_lineup.h"
#include "garage/car_figures.h"
#include "garage/car_paint_system.h"
#include "garage/rim_paint_system.h"
#include "garage/swatch_mark.h"
#include "menu/pause_menu.h"
#include "menu/scene_menu.h"
#include "menu/tab_pages.h"
#include "pickups/collect_star.h"
#include "pickups/player.h"
#include "pickups/scoring_system.h"
#include "scoring/drift_manager.h"
#include "scoring/highscore_get.h"
#include "track/lap_system.h"
#include "track/speed_readout.h"
#include "track/sure_manager.h"
#include "vehicle/car.h"

namespace drift {

void registerGameScripts(ScriptRegistry& r) {
  // Names must match the class declarations letter for letter, whose style varies: lapsystem and
  // driftManager stand beside CarLineup.
  r.add<driftManager>();
  r.add<highscoreget>();
  r.add<lapsystem>();
  r.add<sureManager>();
  r.add<CameraMove>();
  r.add<GarageCamera>();
  r.add<miniCameraScript>();
  r.add<FollowCharacter>();
  r.add<GUIManager>();
  r.add<CarLineup>();
  r.add<carpaintsystem>();
  r.add<rimpaintsystem>();
  r.add<CarFigures>();
  r.add<SwatchMark>();
  r.add<AdManager>();
  r.add<CollectStar>();
  r.add<ScoringSystem>();
  r.add<Player>();
  r.add<Car>();
  r.add<SceneMenu>();
  r.add<PauseMenu>();
  r.add<TabPages>();
  r.add<ChaseCamera>();
  r.add<SpeedReadout>();
}

}  // namespace drift
