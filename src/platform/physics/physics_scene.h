#pragma once
// What the physics world keeps of one scene: its Bullet world, made with room reserved so that
// steps do not allocate, and an entry for each collider, body and track part. Shared by the
// files of PhysicsWorld (physics_world.cpp, physics_build.cpp, physics_raycast.cpp) only.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "core/scene_graph.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/contact_queue.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/track_builder.h"
#include "platform/physics/triangle_grid.h"

namespace drift {

// Completes the begins of a step just before its contacts are solved: by then narrowphase has
// put every point of the step into the new manifolds, and no velocity has been changed by them.
class FinishingSolver final : public btSequentialImpulseConstraintSolver {
 public:
  explicit FinishingSolver(ContactQueue& queue);
  void prepareSolve(int, int) override { queue_.finishPending(); }

 private:
  ContactQueue& queue_;
};

class ReservingDispatcher final : public btCollisionDispatcher {
 public:
  explicit ReservingDispatcher(btCollisionConfiguration* config);
};

inline btTransform transformOf(SceneObject o) {
  return btTransform(toBt(o.rotation()), toBt(o.position()));
}

// Bullet's world, whose AABB pass leaves out the track: its parts never move, so their bounds,
// set once as each joins (PhysicsWorld::join), would be found the same every step. Every other
// object is updated as Bullet updates it, in the same order.
class TrackWorld final : public btDiscreteDynamicsWorld {
 public:
  // The user index 2 of a collision object that never moves.
  static constexpr int kFixed = 1;

  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;
};

struct PhysicsWorld::Entry {
  enum class Kind { Static, Dynamic, Kinematic };
  SceneObject object;
  const RigidBody* settings = nullptr;  // the object's component; read only while it is present
  std::unique_ptr<btCollisionObject> co;
  btRigidBody* body = nullptr;  // co, when it is a body
  Kind kind = Kind::Static;
  bool trigger = false;
  bool fixed = false;  // built in world space (the track): never follows its object
  bool vehicle = false;
  bool locked = false;
  bool inWorld = false;
  bool joinedBefore = false;
  bool refilter = false;               // its groups changed while it was in the world
  bool plane = false;                  // rays meet its two triangles about the segment directly
  const TriangleGrid* grid = nullptr;  // a static mesh's triangles, for rays
  // Fixed: the inverse of its world transform, which never changes.
  btTransform toLocal = btTransform::getIdentity();
  bool localIsIdentity = false;  // toLocal leaves a point with no zero coordinate as it is
  int group = 0, mask = 0;
  Vec3 lastPosition;  // the object's transform when the body last matched it
  Quat lastRotation;
};

struct PhysicsWorld::Scene {
  explicit Scene(ContactQueue& queue);
  ~Scene();

  btDefaultCollisionConfiguration config;
  ReservingDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  FinishingSolver solver;
  TrackWorld world;
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<TriangleGrid>> grids;
  std::vector<TrackPart> trackParts;
  std::vector<Entry> entries;   // a collision object's user index is its place here
  std::vector<int> bySlot;      // object slot -> the entry of its collider or body, or -1
  std::vector<int> rayTargets;  // entries a ray may hit, renewed when membership changes
  bool targetsStale = true;
  // The membership pass runs again only when the scene graph has changed since the last one
  // (SceneGraph::changes) or an entry's groups changed.
  const SceneGraph* seenGraph = nullptr;
  std::uint64_t seenChanges = 0;
  bool refilterPending = false;

  btCollisionShape* keep(std::unique_ptr<btCollisionShape> s);
  // The collider's shape at `scale`, and in `core` the shape without its offset (for inertia).
  // Null for a mesh with no triangles.
  btCollisionShape* makeShape(const ColliderShape& c, Vec3 scale, bool dynamic,
                              btCollisionShape*& core);
};

template <class F>
void PhysicsWorld::eachListener(F&& f) {
  ++walking_;
  for (std::size_t i = 0, n = listeners_.size(); i < n; ++i)
    if (StepListener* l = listeners_[i]) f(*l);
  if (--walking_ == 0 && listenerRemoved_) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
    listenerRemoved_ = false;
  }
}

}  // namespace drift
