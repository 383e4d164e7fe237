#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cstddef>

#include "platform/physics/physics_scene.h"

// The wheel rays: against each solid collider's bounds directly, and straight into the
// triangles of static meshes and planes.
namespace drift {

namespace {

// The closest hit over the colliders it is handed.
class ClosestRay final : public btCollisionWorld::ClosestRayResultCallback {
 public:
  ClosestRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    // The default ray test is off by centimetres against large boxes.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
};

// Bullet's own ray-triangle test over the triangles we pick, reporting to the closest-hit
// callback just as a world ray test does for a mesh or a plane: the same hits, bit for bit.
class TriangleRay final : public btTriangleRaycastCallback {
 public:
  explicit TriangleRay(ClosestRay& out)
      : btTriangleRaycastCallback(btVector3(0, 0, 0), btVector3(0, 0, 0), out.m_flags), out_(out) {}

  // Takes the segment into the object's frame; returns its bounds there.
  // `local`: the inverse of the object's world transform, or null when it leaves the segment's
  // ends as they are.
  void begin(const btCollisionObject* co, const btTransform* local, const btVector3& from,
             const btVector3& to, btVector3& lo, btVector3& hi) {
    object_ = co;
    m_from = local ? *local * from : from;
    m_to = local ? *local * to : to;
    m_hitFraction = out_.m_closestHitFraction;
    lo = m_from;
    lo.setMin(m_to);
    hi = m_from;
    hi.setMax(m_to);
  }

  btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int index) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    const btVector3 world = object_->getWorldTransform().getBasis() * normal;
    btCollisionWorld::LocalRayResult result(object_, &info, world, fraction);
    return out_.addSingleResult(result, true);
  }

 private:
  ClosestRay& out_;
  const btCollisionObject* object_ = nullptr;
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 from, Vec3 to, const btCollisionObject* ignore, RayHit& out) const {
  if (!scene_) return false;
  // Wheel rays are short and a scene has few solid colliders: checking each one's bounds
  // directly costs far less than a walk of the broadphase, and meets the same objects in a
  // fixed order. The closest hit over them all wins, as in a world ray test.
  const btVector3 f = toBt(from), t = toBt(to);
  ClosestRay ray(f, t);
  TriangleRay triangles(ray);
  btVector3 lo = f, hi = f;
  lo.setMin(t);
  hi.setMax(t);
  const btTransform fromT(btQuaternion::getIdentity(), f), toT(btQuaternion::getIdentity(), t);
  // An identity transform moves a point with a zero coordinate by the sign of that zero alone;
  // only such a segment takes it the long way.
  const bool noZero =
      f.x() != 0 && f.y() != 0 && f.z() != 0 && t.x() != 0 && t.y() != 0 && t.z() != 0;
  for (int k : scene_->rayTargets) {
    const Entry& e = scene_->entries[static_cast<std::size_t>(k)];
    const btCollisionObject* co = e.co.get();
    if (co == ignore) continue;
    const btBroadphaseProxy* proxy = co->getBroadphaseHandle();
    if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
    if (e.grid || e.plane) {
      btVector3 localLo, localHi;
      btTransform moved;
      const btTransform* local = e.localIsIdentity && noZero ? nullptr : &e.toLocal;
      if (!e.fixed) {
        moved = co->getWorldTransform().inverse();
        local = &moved;
      }
      triangles.begin(co, local, f, t, localLo, localHi);
      if (e.grid)
        e.grid->query(localLo, localHi, triangles);
      else
        static_cast<const btConcaveShape*>(co->getCollisionShape())
            ->processAllTriangles(&triangles, localLo, localHi);
      continue;
    }
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(co),
                                    co->getCollisionShape(), co->getWorldTransform(), ray);
  }
  if (!ray.hasHit()) return false;
  out.point = fromBt(ray.m_hitPointWorld);
  out.normal = fromBt(ray.m_hitNormalWorld);
  out.fraction = ray.m_closestHitFraction;
  out.object = objectOf(ray.m_collisionObject);
  return true;
}

}  // namespace drift
