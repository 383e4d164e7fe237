#pragma once
// A closed Catmull-Rom curve through control points, sampled at even steps along its length.
#include <vector>

#include "core/math.h"

namespace drift {

// Points along the closed curve through `controls`, about `spacing` apart; the last sample does
// not repeat the first. Fewer than three controls give them back as they are.
std::vector<Vec3> sampleClosedSpline(const std::vector<Vec3>& controls, float spacing);

// The point of the closed curve at parameter t in [0, n) (segment i runs from controls[i] to
// controls[i + 1]).
Vec3 closedSplinePoint(const std::vector<Vec3>& controls, float t);

}  // namespace drift
