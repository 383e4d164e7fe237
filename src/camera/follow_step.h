#pragma once
// The minimap follower's step, shared by miniCameraScript and FollowCharacter, which differ only
// in the name of their target field.
#include "core/scene_object.h"

namespace drift {

// Moves `self` over `target` at its own height and gives it the target's yaw, keeping its own
// pitch and roll. Does nothing when the target is absent.
void followOver(SceneObject self, SceneObject target);

}  // namespace drift
