#include "platform/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "core/runtime.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "platform/physics/track_builder.h"
#include "platform/physics/triangle_grid.h"

namespace drift {

static_assert(sizeof(btScalar) == sizeof(float), "the tick callbacks take float steps");

namespace {

// What an object with a body but no collider collides as.
constexpr float kBareBodyRadius = 0.25f;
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

btVector3 bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform transformOf(SceneObject o) { return btTransform(bt(o.rotation()), bt(o.position())); }

// Sizes follow the scale of the object and all its parents; a mirror does not change a size.
Vec3 worldScale(SceneObject o) {
  Vec3 s{1, 1, 1};
  for (SceneObject p = o; p.present(); p = p.parent()) {
    Vec3 l = p.localScale();
    s = {s.x * std::fabs(l.x), s.y * std::fabs(l.y), s.z * std::fabs(l.z)};
  }
  return s;
}

float largest(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

bool live(SceneObject o) {
  return o.present() && !o.graph()->pendingDestroy(o.index()) && o.activeInHierarchy();
}

// Completes the begins of a step just before its contacts are solved: by then narrowphase has
// put every point of the step into the new manifolds, and no velocity has been changed by them.
class FinishingSolver final : public btSequentialImpulseConstraintSolver {
 public:
  explicit FinishingSolver(ContactQueue& queue) : queue_(queue) {
    // Room for a busy scene up front, so that a step with more contacts than any before it
    // does not grow the solver's arrays.
    m_tmpSolverBodyPool.reserve(kReservedBodies);
    m_tmpSolverContactConstraintPool.reserve(kReservedPoints);
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * kReservedPoints);
    m_orderTmpConstraintPool.reserve(kReservedPoints);
    m_orderFrictionConstraintPool.reserve(2 * kReservedPoints);
  }
  void prepareSolve(int, int) override { queue_.finishPending(); }

 private:
  ContactQueue& queue_;
};

class ReservingDispatcher final : public btCollisionDispatcher {
 public:
  explicit ReservingDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    m_manifoldsPtr.reserve(kReservedManifolds);
  }
};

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
  // `local`: the inverse of the object's world transform.
  void begin(const btCollisionObject* co, const btTransform& local, const btVector3& from,
             const btVector3& to, btVector3& lo, btVector3& hi) {
    object_ = co;
    m_from = local * from;
    m_to = local * to;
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
  int group = 0, mask = 0;
  Vec3 lastPosition;  // the object's transform when the body last matched it
  Quat lastRotation;
};

struct PhysicsWorld::Scene {
  explicit Scene(ContactQueue& queue)
      : config(poolSizes()),
        dispatcher(&config),
        solver(queue),
        world(&dispatcher, &broadphase, &solver, &config) {}
  ~Scene() {
    // Out of the world before anything is freed; the world goes before the objects' memory.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->inWorld) world.removeCollisionObject(it->co.get());
  }

  btDefaultCollisionConfiguration config;
  ReservingDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  FinishingSolver solver;
  btDiscreteDynamicsWorld world;
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<TriangleGrid>> grids;
  std::vector<TrackPart> trackParts;
  std::vector<Entry> entries;   // a collision object's user index is its place here
  std::vector<int> bySlot;      // object slot -> the entry of its collider or body, or -1
  std::vector<int> rayTargets;  // entries a ray may hit, renewed when membership changes
  bool targetsStale = true;

  btCollisionShape* keep(std::unique_ptr<btCollisionShape> s) {
    shapes.push_back(std::move(s));
    return shapes.back().get();
  }

  // The collider's shape at `scale`, and in `core` the shape without its offset (for inertia).
  // Null for a mesh with no triangles.
  btCollisionShape* makeShape(const ColliderShape& c, Vec3 scale, bool dynamic,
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
        auto hull = std::make_unique<btConvexHullShape>();
        for (std::int32_t i = 0; i < count; ++i) hull->addPoint(at(i), false);
        hull->recalcLocalAabb();
        core = keep(std::move(hull));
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
        core = keep(std::make_unique<btBoxShape>(bt(half)));
        break;
      }
    }
    if (center == Vec3{}) return core;
    auto compound = std::make_unique<btCompoundShape>(false, 1);
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), bt(center)), core);
    return keep(std::move(compound));
  }
};

PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::~PhysicsWorld() = default;

btDiscreteDynamicsWorld* PhysicsWorld::world() { return scene_ ? &scene_->world : nullptr; }

void PhysicsWorld::addStepListener(StepListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void PhysicsWorld::removeStepListener(StepListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  if (walking_ > 0) {
    *it = nullptr;  // the walk in progress keeps its places; compacted when it ends
    listenerRemoved_ = true;
  } else {
    listeners_.erase(it);
  }
}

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

void PhysicsWorld::preTick(btDynamicsWorld* world, float h) {
  static_cast<PhysicsWorld*>(world->getWorldUserInfo())->eachListener([h](StepListener& l) {
    l.preStep(h);
  });
}

void PhysicsWorld::postTick(btDynamicsWorld* world, float h) {
  static_cast<PhysicsWorld*>(world->getWorldUserInfo())->eachListener([h](StepListener& l) {
    l.postStep(h);
  });
}

void PhysicsWorld::applyFilter(Entry& e) {
  using namespace collision_group;
  if (e.vehicle && !e.trigger) {
    e.group = kVehicle;
    e.mask = kVehicle | kStatic | kDynamic | kTrigger;
  } else if (e.trigger) {
    e.group = kTrigger;
    e.mask = kVehicle | kDynamic;  // never the ground or another trigger
  } else if (e.kind == Entry::Kind::Static) {
    e.group = kStatic;
    e.mask = kVehicle | kDynamic;
  } else if (e.kind == Entry::Kind::Kinematic) {
    // Neither it nor a static collider moves in response, so that pair would only cost.
    e.group = kDynamic;
    e.mask = kVehicle | kDynamic | kTrigger;
  } else {
    e.group = kDynamic;
    e.mask = kVehicle | kStatic | kDynamic | kTrigger;
  }
}

void PhysicsWorld::rebuild(Runtime& rt) {
  scene_.reset();  // the old world first: its teardown still ends contacts
  contacts_.clear();
  accumulator_ = 0;
  scene_ = std::make_unique<Scene>(contacts_);
  Scene& s = *scene_;
  s.world.setGravity(btVector3(0, -kGravity, 0));
  s.world.setInternalTickCallback(&PhysicsWorld::preTick, this, true);
  s.world.setInternalTickCallback(&PhysicsWorld::postTick, this, false);

  SceneGraph& graph = rt.graph();
  const std::vector<std::uint32_t>& order = graph.order();
  std::uint32_t slots = 0;
  for (std::uint32_t i : order) slots = std::max(slots, i + 1);
  s.bySlot.assign(slots, -1);
  s.entries.reserve(order.size());

  for (std::uint32_t index : order) {
    SceneObject o = graph.handle(index);
    const ColliderShape* c = o.get<ColliderShape>();
    const RigidBody* rb = o.get<RigidBody>();
    if (c || rb) {
      Entry e;
      e.object = o;
      e.settings = rb;
      e.trigger = c && c->isTrigger;
      e.kind = !rb             ? Entry::Kind::Static
               : rb->kinematic ? Entry::Kind::Kinematic
                               : Entry::Kind::Dynamic;
      const bool dynamic = e.kind == Entry::Kind::Dynamic;
      btCollisionShape* core = nullptr;
      btCollisionShape* shape = c ? s.makeShape(*c, worldScale(o), dynamic, core) : nullptr;
      if (!shape && rb) shape = core = s.keep(std::make_unique<btSphereShape>(kBareBodyRadius));
      if (shape) {
        const btTransform t = transformOf(o);
        const float friction = c ? c->friction : 0.5f;
        const float restitution = c ? c->restitution : 0.0f;
        if (rb) {
          const float mass = dynamic ? (rb->mass > 0 ? rb->mass : 1.0f) : 0.0f;
          btVector3 inertia(0, 0, 0);
          if (dynamic) core->calculateLocalInertia(mass, inertia);
          btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
          info.m_startWorldTransform = t;
          info.m_friction = friction;
          info.m_restitution = restitution;
          auto body = std::make_unique<btRigidBody>(info);
          if (!dynamic) {
            // Awake for good: Bullet gives a kinematic body the velocity of its moves only
            // while it is active.
            body->setCollisionFlags(body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
          }
          if (!rb->useGravity) {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
          }
          if (rb->rotationLocked()) {
            body->setAngularFactor(0);
            e.locked = true;
          }
          e.body = body.get();
          e.co = std::move(body);
        } else {
          auto co = std::make_unique<btCollisionObject>();
          co->setCollisionShape(shape);
          co->setWorldTransform(t);
          co->setFriction(friction);
          co->setRestitution(restitution);
          e.co = std::move(co);
        }
        if (e.trigger)
          e.co->setCollisionFlags(e.co->getCollisionFlags() |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        e.lastPosition = o.position();
        e.lastRotation = o.rotation();
        applyFilter(e);
        e.co->setUserIndex(static_cast<int>(s.entries.size()));
        s.bySlot[index] = static_cast<int>(s.entries.size());
        s.entries.push_back(std::move(e));
      }
    }
    if (Track* track = o.get<Track>()) {
      const TrackGeometry g = trackGeometry(*track, o);
      track->centerLine = g.center;
      for (TrackPart& part : buildTrackParts(*track, g)) {
        Entry e;
        e.object = o;
        e.fixed = true;
        auto co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(part.shape.get());
        co->setFriction(part.friction);
        co->setUserIndex(static_cast<int>(s.entries.size()));
        e.toLocal = co->getWorldTransform().inverse();
        e.co = std::move(co);
        applyFilter(e);
        s.entries.push_back(std::move(e));
        s.trackParts.push_back(std::move(part));
      }
    }
  }

  s.rayTargets.reserve(s.entries.size());
  // Rays skip the tree of every static mesh and meet planes without the world's wrapping.
  for (Entry& e : s.entries) {
    btCollisionShape* shape = e.co->getCollisionShape();
    if (shape->getShapeType() == STATIC_PLANE_PROXYTYPE) e.plane = true;
    if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && !e.body) {
      auto* mesh = static_cast<btBvhTriangleMeshShape*>(shape);
      s.grids.push_back(std::make_unique<TriangleGrid>(*mesh->getMeshInterface()));
      e.grid = s.grids.back().get();
    }
  }

  // Marks of objects that are gone went with their scene.
  vehicleMarks_.erase(std::remove_if(vehicleMarks_.begin(), vehicleMarks_.end(),
                                     [](SceneObject o) { return !o.present(); }),
                      vehicleMarks_.end());
  for (SceneObject o : vehicleMarks_) markVehicle(o);

  builtSerial_ = rt.sceneSerial();
  eachListener([](StepListener& l) { l.worldBuilt(); });
}

void PhysicsWorld::join(Entry& e) {
  if (!e.fixed) {
    const btTransform t = transformOf(e.object);
    e.co->setWorldTransform(t);
    e.lastPosition = e.object.position();
    e.lastRotation = e.object.rotation();
    if (e.body) {
      e.body->setInterpolationWorldTransform(t);
      if (e.joinedBefore) {
        // Shown again: it comes back where its object is, at rest.
        e.body->setLinearVelocity(btVector3(0, 0, 0));
        e.body->setAngularVelocity(btVector3(0, 0, 0));
        e.body->clearForces();
      }
    }
  }
  if (e.body) {
    if (e.kind == Entry::Kind::Kinematic || e.vehicle)
      e.body->forceActivationState(DISABLE_DEACTIVATION);
    else
      e.body->forceActivationState(ACTIVE_TAG);
    e.body->setDeactivationTime(0);
    scene_->world.addRigidBody(e.body, e.group, e.mask);
  } else {
    scene_->world.addCollisionObject(e.co.get(), e.group, e.mask);
  }
  e.inWorld = true;
  e.joinedBefore = true;
  e.refilter = false;
}

void PhysicsWorld::leave(Entry& e) {
  scene_->world.removeCollisionObject(e.co.get());
  e.inWorld = false;
}

void PhysicsWorld::updateMembership(Runtime&) {
  Scene& s = *scene_;
  bool changed = s.targetsStale;
  s.targetsStale = false;
  for (Entry& e : s.entries) {
    const bool want = live(e.object);
    if (e.inWorld && (!want || e.refilter)) {
      leave(e);
      changed = true;
    }
    if (want && !e.inWorld) {
      join(e);
      changed = true;
    }
  }
  if (!changed) return;
  // What a ray may hit: solid colliders in the world, in the groups rays see.
  s.rayTargets.clear();
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    const Entry& e = s.entries[i];
    if (!e.inWorld || !e.co->hasContactResponse()) continue;
    const btBroadphaseProxy* proxy = e.co->getBroadphaseHandle();
    if (proxy && (proxy->m_collisionFilterGroup &
                  (collision_group::kStatic | collision_group::kDynamic)) != 0)
      s.rayTargets.push_back(static_cast<int>(i));
  }
}

void PhysicsWorld::syncTransforms() {
  for (Entry& e : scene_->entries) {
    if (!e.inWorld || e.fixed) continue;
    if (e.body && e.settings && e.settings->rotationLocked() != e.locked) {
      // Scripts lock a body's rotation once they start, after the world was built.
      e.locked = !e.locked;
      e.body->setAngularFactor(e.locked ? 0.0f : 1.0f);
      if (e.locked) e.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    const Vec3 p = e.object.position();
    const Quat q = e.object.rotation();
    if (e.kind != Entry::Kind::Kinematic && p == e.lastPosition && q == e.lastRotation) continue;
    // A kinematic body follows its object every step (Bullet derives its velocity from the
    // move); anything else only when a script has moved its object.
    const btTransform t(bt(q), bt(p));
    e.co->setWorldTransform(t);
    if (e.body && e.kind != Entry::Kind::Kinematic) {
      e.body->setInterpolationWorldTransform(t);
      e.body->activate(true);
    }
    e.lastPosition = p;
    e.lastRotation = q;
  }
}

void PhysicsWorld::writeBack() {
  for (Entry& e : scene_->entries) {
    if (!e.inWorld || e.kind != Entry::Kind::Dynamic || !e.body->isActive()) continue;
    btTransform& t = e.body->getWorldTransform();
    e.object.setPosition(vec(t.getOrigin()));
    if (e.locked)
      t.setRotation(bt(e.object.rotation()));  // integration drifts the basis by rounding
    else
      e.object.setRotation(quat(t.getRotation()));
    e.lastPosition = e.object.position();
    e.lastRotation = e.object.rotation();
  }
}

void PhysicsWorld::report(Runtime& rt) {
  const auto count = static_cast<int>(scene_->entries.size());
  for (int i = 0; i < contacts_.size(); ++i) {
    const ContactRecord& r = contacts_[i];
    if (r.a >= count || r.b >= count) continue;
    const SceneObject a = scene_->entries[static_cast<std::size_t>(r.a)].object;
    const SceneObject b = scene_->entries[static_cast<std::size_t>(r.b)].object;
    // An earlier report may have hidden or destroyed either of them.
    if (!live(a) || !live(b)) continue;
    if (r.aTrigger || r.bTrigger) {
      rt.dispatchBodyEntered(a, Collider(b, r.bTrigger));
      if (!live(a) || !live(b)) continue;
      rt.dispatchBodyEntered(b, Collider(a, r.aTrigger));
    } else {
      ContactBegin c;
      c.a = a;
      c.b = b;
      c.impactSpeed = r.impactSpeed;
      c.point = r.point;
      c.normal = r.normal;
      c.points = r.points;
      eachListener([&c](StepListener& l) { l.collisionBegan(c); });
    }
  }
  contacts_.clear();
}

void PhysicsWorld::step(Runtime& rt) {
  updateMembership(rt);
  syncTransforms();
  contacts_.open();
  scene_->world.stepSimulation(kStep, 0, kStep);
  contacts_.close();
  ++steps_;
  writeBack();
  report(rt);
}

void PhysicsWorld::run(Runtime& rt) {
  if (!scene_ || rt.sceneSerial() != builtSerial_) rebuild(rt);
  const double h = kStep;
  accumulator_ += std::max(0.0f, rt.clock().deltaTime());
  int n = 0;
  while (accumulator_ >= h && n < kMaxStepsPerFrame) {
    step(rt);
    accumulator_ -= h;
    ++n;
  }
  // Time that the cap left over is dropped, keeping only the part of a step.
  if (accumulator_ >= h) accumulator_ = std::fmod(accumulator_, h);
  stepsLastFrame_ = n;
}

PhysicsWorld::Entry* PhysicsWorld::entryOf(SceneObject object) const {
  if (!scene_ || !object.present()) return nullptr;
  const std::uint32_t index = object.index();
  if (index >= scene_->bySlot.size()) return nullptr;
  const int k = scene_->bySlot[index];
  if (k < 0) return nullptr;
  Entry& e = scene_->entries[static_cast<std::size_t>(k)];
  return e.object == object ? &e : nullptr;
}

btRigidBody* PhysicsWorld::bodyOf(SceneObject object) const {
  Entry* e = entryOf(object);
  return e ? e->body : nullptr;
}

SceneObject PhysicsWorld::objectOf(const btCollisionObject* co) const {
  if (!scene_ || !co) return {};
  const int k = co->getUserIndex();
  if (k < 0 || k >= static_cast<int>(scene_->entries.size())) return {};
  const Entry& e = scene_->entries[static_cast<std::size_t>(k)];
  return e.co.get() == co ? e.object : SceneObject{};
}

void PhysicsWorld::markVehicle(SceneObject object) {
  if (!object.present()) return;
  if (std::find(vehicleMarks_.begin(), vehicleMarks_.end(), object) == vehicleMarks_.end())
    vehicleMarks_.push_back(object);
  Entry* e = entryOf(object);
  if (!e || !e->body || e->vehicle) return;
  e->vehicle = true;
  applyFilter(*e);
  e->body->forceActivationState(DISABLE_DEACTIVATION);
  // The world may be mid-step: the new groups take effect at the next membership pass.
  if (e->inWorld) e->refilter = true;
}

bool PhysicsWorld::raycast(Vec3 from, Vec3 to, const btCollisionObject* ignore, RayHit& out) const {
  if (!scene_) return false;
  // Wheel rays are short and a scene has few solid colliders: checking each one's bounds
  // directly costs far less than a walk of the broadphase, and meets the same objects in a
  // fixed order. The closest hit over them all wins, as in a world ray test.
  const btVector3 f = bt(from), t = bt(to);
  ClosestRay ray(f, t);
  TriangleRay triangles(ray);
  btVector3 lo = f, hi = f;
  lo.setMin(t);
  hi.setMax(t);
  const btTransform fromT(btQuaternion::getIdentity(), f), toT(btQuaternion::getIdentity(), t);
  for (int k : scene_->rayTargets) {
    const Entry& e = scene_->entries[static_cast<std::size_t>(k)];
    const btCollisionObject* co = e.co.get();
    if (co == ignore) continue;
    const btBroadphaseProxy* proxy = co->getBroadphaseHandle();
    if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
    if (e.grid || e.plane) {
      btVector3 localLo, localHi;
      btTransform moved;
      const btTransform* local = &e.toLocal;
      if (!e.fixed) {
        moved = co->getWorldTransform().inverse();
        local = &moved;
      }
      triangles.begin(co, *local, f, t, localLo, localHi);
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
  out.point = vec(ray.m_hitPointWorld);
  out.normal = vec(ray.m_hitNormalWorld);
  out.fraction = ray.m_closestHitFraction;
  out.object = objectOf(ray.m_collisionObject);
  return true;
}

Vec3 PhysicsWorld::linearVelocity(SceneObject object) const {
  btRigidBody* b = bodyOf(object);
  return b ? vec(b->getLinearVelocity()) : Vec3{};
}

Vec3 PhysicsWorld::angularVelocity(SceneObject object) const {
  btRigidBody* b = bodyOf(object);
  return b ? vec(b->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::setLinearVelocity(SceneObject object, Vec3 v) {
  if (btRigidBody* b = bodyOf(object)) {
    b->setLinearVelocity(bt(v));
    b->activate(true);
  }
}

void PhysicsWorld::setAngularVelocity(SceneObject object, Vec3 w) {
  if (btRigidBody* b = bodyOf(object)) {
    b->setAngularVelocity(bt(w));
    b->activate(true);
  }
}

}  // namespace drift
