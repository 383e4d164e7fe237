#pragma once
// A contact between two solid objects that began in the last physics step, as the physics
// reports it to whoever listens to its steps (the vehicles, for crashes).
#include "core/math.h"
#include "core/scene_object.h"

namespace drift {

struct ContactBegin {
  SceneObject a, b;
  bool aTrigger = false, bTrigger = false;  // always false here: triggers go to bodyEntered
  float impactSpeed = 0;  // the largest pre-solve normal closing speed over the points
  Vec3 point;             // the first contact point, on b's surface
  Vec3 normal;            // at that point, from b toward a
  int points = 0;
};

}  // namespace drift
