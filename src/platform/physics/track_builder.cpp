#include "platform/physics/track_builder.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>

#include "platform/physics/bullet_convert.h"

namespace drift {

namespace {

// A contact with one of a track mesh's triangles pushes along that triangle's own face normal.
// A car reaches a wall at most of a metre a step, so its corner is often found well inside
// the wall, and the deepest-point normal there can point anywhere (up, throwing the car over
// the top); a seam between two triangles would likewise stop a car sliding past it.
bool pushAlongFace(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                   const btCollisionObjectWrapper* b, int, int) {
  const btCollisionObjectWrapper* tri = b;
  float sign = 1;  // the normal points from b to a
  if (tri->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) {
    tri = a;
    sign = -1;
  }
  if (tri->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) return false;
  // The meshes are wound so that every face looks out of the solid it bounds.
  btVector3 n;
  static_cast<const btTriangleShape*>(tri->getCollisionShape())->calcNormal(n);
  cp.m_normalWorldOnB = (tri->getWorldTransform().getBasis() * n) * sign;
  cp.m_positionWorldOnB = cp.m_positionWorldOnA - cp.m_normalWorldOnB * cp.m_distance1;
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
  // Two triangles wound a, b, c, d (their face normal by the right-hand rule), or the other
  // way round when flipped.
  void quad(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& d,
            bool flip = false) {
    if (flip) {
      mesh->addTriangle(a, d, c);
      mesh->addTriangle(a, c, b);
    } else {
      mesh->addTriangle(a, b, c);
      mesh->addTriangle(a, c, d);
    }
    for (const btVector3* v : {&a, &b, &c, &d}) add(*v);
  }
  TrackPart part(float friction) {
    TrackPart p;
    mesh->setPremadeAabb(lo, hi);
    p.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    p.faceNormals = true;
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
  // Wound out of the wall on the right; the left one is its mirror image.
  const bool flip = sign < 0;
  const std::size_t n = edge.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const btVector3 down(0, -kBarrierFootDepth, 0), up(0, height, 0);
    const btVector3 e0 = toBt(edge[i]), e1 = toBt(edge[j]);
    const btVector3 o0 = e0 + toBt(outward[i] * (sign * thickness));
    const btVector3 o1 = e1 + toBt(outward[j] * (sign * thickness));
    mesh.quad(e0 + down, e1 + down, e1 + up, e0 + up, flip);  // inner face
    mesh.quad(e0 + up, e1 + up, o1 + up, o0 + up, flip);      // top
    mesh.quad(o0 + up, o1 + up, o1 + down, o0 + down, flip);  // outer face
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

void installFaceNormals() { gContactAddedCallback = &pushAlongFace; }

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
