#include "platform/physics/physics_scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics/hull_shape.h"

namespace drift {

namespace {

// Contact points and bodies the solver and dispatcher hold room for from the start.
constexpr int kReservedPoints = 1024;
constexpr int kReservedBodies = 256;
constexpr int kReservedManifolds = 512;
// Bullet's pools of contact manifolds and pair algorithms, made with each world: its default of
// 4096 each is megabytes to clear at every scene load and to hold all run, and a scene of ours
// holds a handful at once (an autopilot lap of any track peaks at 4). Past the pool Bullet takes
// more from the heap.
constexpr int kPooled = 128;

btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kPooled;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kPooled;
  return info;
}

float largest(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

}  // namespace

FinishingSolver::FinishingSolver(ContactQueue& queue) : queue_(queue) {
  // Room for a busy scene up front, so that a step with more contacts than any before it
  // does not grow the solver's arrays.
  m_tmpSolverBodyPool.reserve(kReservedBodies);
  m_tmpSolverContactConstraintPool.reserve(kReservedPoints);
  m_tmpSolverContactFrictionConstraintPool.reserve(2 * kReservedPoints);
  m_orderTmpConstraintPool.reserve(kReservedPoints);
  m_orderFrictionConstraintPool.reserve(2 * kReservedPoints);
}

ReservingDispatcher::ReservingDispatcher(btCollisionConfiguration* config)
    : btCollisionDispatcher(config) {
  m_manifoldsPtr.reserve(kReservedManifolds);
}

PhysicsWorld::Scene::Scene(ContactQueue& queue)
    : config(poolSizes()),
      dispatcher(&config),
      solver(queue),
      world(&dispatcher, &broadphase, &solver, &config) {}

void TrackWorld::updateAabbs() {
  for (int i = 0; i < m_collisionObjects.size(); i++) {
    btCollisionObject* co = m_collisionObjects[i];
    if (co->getUserIndex2() == kFixed) continue;
    if (m_forceUpdateAllAabbs || co->isActive()) updateSingleAabb(co);
  }
}

PhysicsWorld::Scene::~Scene() {
  // Out of the world before anything is freed; the world goes before the objects' memory.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->inWorld) world.removeCollisionObject(it->co.get());
}

btCollisionShape* PhysicsWorld::Scene::keep(std::unique_ptr<btCollisionShape> s) {
  shapes.push_back(std::move(s));
  return shapes.back().get();
}

btCollisionShape* PhysicsWorld::Scene::makeShape(const ColliderShape& c, Vec3 scale, bool dynamic,
                                                 btCollisionShape*& core) {
  const Vec3 center{c.center.x * scale.x, c.center.y * scale.y, c.center.z * scale.z};
  if (c.shape == ColliderShape::Shape::Mesh) {
    // The offset goes into the vertices; a moving mesh collides as its convex hull.
    auto at = [&](std::int32_t i) {
      Vec3 v = c.vertices[static_cast<std::size_t>(i)];
      return btVector3(v.x * scale.x + center.x, v.y * scale.y + center.y,
                       v.z * scale.z + center.z);
    };
    const auto count = static_cast<std::int32_t>(c.vertices.size());
    auto valid = [&](std::size_t t) {
      for (std::size_t k = 0; k < 3; ++k)
        if (c.triangles[t + k] < 0 || c.triangles[t + k] >= count) return false;
      return true;
    };
    if (dynamic) {
      if (count == 0) return nullptr;
      std::vector<btVector3> points;
      points.reserve(static_cast<std::size_t>(count));
      for (std::int32_t i = 0; i < count; ++i) points.push_back(at(i));
      core = keep(std::make_unique<HullShape>(points));
      return core;
    }
    auto mesh = std::make_unique<btTriangleMesh>();
    for (std::size_t t = 0; t + 2 < c.triangles.size(); t += 3)
      if (valid(t))
        mesh->addTriangle(at(c.triangles[t]), at(c.triangles[t + 1]), at(c.triangles[t + 2]));
    if (mesh->getNumTriangles() == 0) return nullptr;
    core = keep(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
    meshes.push_back(std::move(mesh));
    return core;
  }
  switch (c.shape) {
    case ColliderShape::Shape::Sphere:
      core = keep(std::make_unique<btSphereShape>(c.radius * largest(scale)));
      break;
    case ColliderShape::Shape::Capsule: {
      const float r = c.radius * std::max(scale.x, scale.z);
      const float cylinder = std::max(0.0f, c.height * scale.y - 2 * r);
      core = keep(std::make_unique<btCapsuleShape>(r, cylinder));
      break;
    }
    default: {
      const Vec3 half{c.size.x * scale.x * 0.5f, c.size.y * scale.y * 0.5f,
                      c.size.z * scale.z * 0.5f};
      core = keep(std::make_unique<btBoxShape>(toBt(half)));
      break;
    }
  }
  if (center == Vec3{}) return core;
  auto compound = std::make_unique<btCompoundShape>(false, 1);
  compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(center)), core);
  return keep(std::move(compound));
}

}  // namespace drift
