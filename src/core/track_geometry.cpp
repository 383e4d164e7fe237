#include "core/track_geometry.h"

#include <cmath>
#include <cstddef>

#include "core/spline.h"

namespace drift {

Vec3 rightOf(Vec3 d) {
  // Seen from above with y up and a left-handed frame, a clockwise quarter turn of (x, z).
  return normalized(Vec3{d.z, 0, -d.x});
}

TrackGeometry trackGeometry(const Track& track, Vec3 position, Quat rotation, Vec3 scale) {
  std::vector<Vec3> world;
  world.reserve(track.controlPoints.size());
  for (const Vec3& p : track.controlPoints)
    world.push_back(position + rotation * Vec3{p.x * scale.x, p.y * scale.y, p.z * scale.z});

  TrackGeometry g;
  g.center = sampleClosedSpline(world, track.sampleSpacing);
  const std::size_t n = g.center.size();
  g.left.reserve(n);
  g.right.reserve(n);
  g.rightward.reserve(n);
  const float half = track.roadWidth * 0.5f;
  Vec3 last{1, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    // The central difference keeps the edges symmetric about each sample at bends.
    Vec3 along = g.center[(i + 1) % n] - g.center[(i + n - 1) % n];
    Vec3 r = rightOf(along);
    if (r == Vec3{}) r = last;  // doubled points: keep the previous side
    last = r;
    g.rightward.push_back(r);
    g.left.push_back(g.center[i] - r * half);
    g.right.push_back(g.center[i] + r * half);
  }
  return g;
}

TrackGeometry trackGeometry(const Track& track, SceneObject at) {
  return trackGeometry(track, at.position(), at.rotation(), at.localScale());
}

}  // namespace drift
