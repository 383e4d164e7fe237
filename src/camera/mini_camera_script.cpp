/*
 * Hands the camera and MiniMapTarget to the shared step in lateTick, leaving pitch and roll
 * untouched.
 */
#include "camera/mini_camera_script.h"

#include "camera/follow_step.h"

namespace drift {

void miniCameraScript::describe(TypeBuilder<miniCameraScript>& t) {
  t.field("MiniMapTarget", &miniCameraScript::MiniMapTarget);
}

void miniCameraScript::lateTick() { followOver(object(), MiniMapTarget); }

}  // namespace drift
