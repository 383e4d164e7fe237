#include "platform/physics/track_builder.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>

#include "platform/physics/bullet_convert.h"

namespace drift {

TrackPart::TrackPart() = default;
TrackPart::TrackPart(TrackPart&&) noexcept = default;
TrackPart& TrackPart::operator=(TrackPart&&) noexcept = default;
TrackPart::~TrackPart() = default;

namespace {

// The contact normal of a triangle's point taken from the mesh's surface rather than from a
// seam; either body may be the mesh's triangle.
bool smoothEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA, int indexA,
                 const btCollisionObjectWrapper* b, int partB, int indexB) {
  btAdjustInternalEdgeContacts(cp, b, a, partB, indexB);
  btAdjustInternalEdgeContacts(cp, a, b, partA, indexA);
  return true;
}

// A mesh and the bounds of its vertices, handed to the shape so that it need not search its
// triangles six times for them (the same values it would find).
struct Mesh {
  std::unique_ptr<btTriangleMesh> mesh = std::make_unique<btTriangleMesh>();
  btVector3 lo, hi;
  bool empty = true;

  void add(const btVector3& v) {
    if (empty) lo = hi = v;
    lo.setMin(v);
    hi.setMax(v);
    empty = false;
  }
  void quad(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& d) {
    mesh->addTriangle(a, b, c);
    mesh->addTriangle(a, c, d);
    for (const btVector3* v : {&a, &b, &c, &d}) add(*v);
  }
  TrackPart part(float friction) {
    TrackPart p;
    mesh->setPremadeAabb(lo, hi);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    p.edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(shape.get(), p.edges.get());
    p.shape = std::move(shape);
    p.mesh = std::move(mesh);
    p.friction = friction;
    return p;
  }
};

// A wall standing on `edge`, `thickness` thick toward `outward`: inner face, top and outer face,
// as one closed strip. One mesh per side keeps the wall seamless for a car sliding along it.
TrackPart barrier(const std::vector<Vec3>& edge, const std::vector<Vec3>& outward, float sign,
                  float height, float thickness) {
  Mesh mesh;
  const std::size_t n = edge.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const btVector3 down(0, -kBarrierFootDepth, 0), up(0, height, 0);
    const btVector3 e0 = toBt(edge[i]), e1 = toBt(edge[j]);
    const btVector3 o0 = e0 + toBt(outward[i] * (sign * thickness));
    const btVector3 o1 = e1 + toBt(outward[j] * (sign * thickness));
    mesh.quad(e0 + down, e1 + down, e1 + up, e0 + up);  // inner face
    mesh.quad(e0 + up, e1 + up, o1 + up, o0 + up);      // top
    mesh.quad(o0 + up, o1 + up, o1 + down, o0 + down);  // outer face
  }
  return mesh.part(kBarrierFriction);
}

TrackPart road(const std::vector<Vec3>& left, const std::vector<Vec3>& right) {
  Mesh mesh;
  const std::size_t n = left.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    mesh.quad(toBt(left[i]), toBt(left[j]), toBt(right[j]), toBt(right[i]));
  }
  return mesh.part(kGroundFriction);
}

}  // namespace

void installEdgeSmoothing() { gContactAddedCallback = &smoothEdges; }

std::vector<TrackPart> buildTrackParts(const Track& track, const TrackGeometry& g) {
  std::vector<TrackPart> parts;
  float low = 0, high = 0;
  if (!g.center.empty()) {
    low = high = g.center[0].y;
    for (const Vec3& p : g.center) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
  }
  TrackPart ground;
  ground.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), low);
  ground.friction = kGroundFriction;
  parts.push_back(std::move(ground));

  if (g.center.size() < 3) return parts;  // no road to line
  if (high - low > 0.01f) parts.push_back(road(g.left, g.right));
  parts.push_back(barrier(g.left, g.rightward, -1, track.barrierHeight, track.barrierThickness));
  parts.push_back(barrier(g.right, g.rightward, 1, track.barrierHeight, track.barrierThickness));
  return parts;
}

}  // namespace drift
