#pragma once
// The car body's collider: the collider box with its ends rounded in plan and its top and bottom
// edges drawn in, as the points of a convex hull.
//
// A box meets a wall at a corner: the push lands at the box's top or bottom edge, a third of a
// metre off the centre of mass, and at the far end of the car, two metres off it, so a glancing
// hit at speed rolled the car or spun it round into the wall. The widest part of this hull is at
// the height of the box's middle, where the centre of mass is, so a wall pushes level through
// it; and its rounded ends put the push of a tail or nose hit close to the middle of the car.
#include <vector>

#include "core/math.h"

namespace drift {

// `size`: width, height, length of the box; `chamfer`: metres the top and bottom outlines are
// drawn in; `rounding`: radius of the rounded ends as a share of the half width (0 keeps the
// corners square). Centred on the box's middle.
std::vector<Vec3> colliderHull(Vec3 size, float chamfer, float rounding);

}  // namespace drift
