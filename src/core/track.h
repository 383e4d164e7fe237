#pragma once
// A closed road built from a centre line: the scene gives control points, the platform builds the
// road surface, kerbs, the barriers along both edges and the ground from them.
#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace drift {

class Track final : public Component {
 public:
  static constexpr const char* kKind = "Track";
  const char* kind() const override { return kKind; }

  std::vector<Vec3> controlPoints;  // in the object's space, in driving order
  float roadWidth = 14;
  float barrierHeight = 1.2f;
  float barrierThickness = 0.6f;
  float sampleSpacing = 2;  // metres between centre-line samples
  float groundSize = 600;   // side of the square ground under it all
  // Its centre line in world space: trackGeometry (core/track_geometry.h).
};

// The tag of a lap's markers, the start and its checkpoints; in scene order they are the order
// in which they light up.
inline constexpr const char* kLapMarkerTag = "points";

}  // namespace drift
