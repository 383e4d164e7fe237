#pragma once
// The shape of a Track in world space: its closed centre line and the two road edges. The
// physics builds barriers along the edges from it; the renderer can build the road from it.
#include <vector>

#include "core/math.h"
#include "core/scene_object.h"
#include "core/track.h"

namespace drift {

struct TrackGeometry {
  // Closed: the last sample does not repeat the first. All four have one entry per sample.
  std::vector<Vec3> center;
  std::vector<Vec3> left;       // center - rightward * roadWidth / 2
  std::vector<Vec3> right;      // center + rightward * roadWidth / 2
  std::vector<Vec3> rightward;  // horizontal unit vector toward the right of the driving direction
};

// The control points are placed by the transform (scaled, turned, moved) and then sampled with
// the closed spline, so `sampleSpacing` and `roadWidth` are world metres.
TrackGeometry trackGeometry(const Track& track, Vec3 position, Quat rotation, Vec3 scale);
// The same at the transform of `at` (its world position and orientation, its own scale).
TrackGeometry trackGeometry(const Track& track, SceneObject at);

// The horizontal unit vector to the right of travel along `direction` (y up, left-handed: facing
// +z, right is +x). Zero for a vertical or zero direction.
Vec3 rightOf(Vec3 direction);

}  // namespace drift
