#pragma once
// Static colliders of a Track, from its world-space geometry: the ground under it all, a barrier
// wall along each edge and, where the road climbs, the road surface.
#include <memory>
#include <vector>

#include "core/track.h"
#include "core/track_geometry.h"

class btCollisionShape;
class btTriangleMesh;

namespace drift {

struct TrackPart {
  std::unique_ptr<btTriangleMesh> mesh;  // null for the ground plane
  std::unique_ptr<btCollisionShape> shape;
  float friction = 0;
  // Contacts with the mesh push along each triangle's face normal (see installFaceNormals).
  bool faceNormals = false;
};

// Contacts with a part that has `faceNormals` are taken through this: the collision object
// needs the custom material flag, and the world's contact-added hook must be installed.
void installFaceNormals();

// A barrier's foot goes this far below the road, so that nothing slips under it at a dip.
inline constexpr float kBarrierFootDepth = 0.25f;
// Ground grip is the tire model's business; the chassis rarely touches it.
inline constexpr float kGroundFriction = 0.8f;
// Low, so that a car sliding along a wall is not grabbed by it.
inline constexpr float kBarrierFriction = 0.05f;

// The ground is a plane at the lowest point of the centre line: rays against a plane are exact,
// where against a huge box they are off by centimetres. A road that is not flat also gets its
// surface as a mesh; a flat one lies on the plane and needs none.
std::vector<TrackPart> buildTrackParts(const Track& track, const TrackGeometry& geometry);

}  // namespace drift
