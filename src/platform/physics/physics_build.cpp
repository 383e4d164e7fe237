#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/runtime.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "platform/physics/physics_scene.h"

// Building the world of a new scene: an entry for each collider and body in scene order, the
// track's parts, the rays' shortcuts and the collision groups.
namespace drift {

namespace {

// What an object with a body but no collider collides as.
constexpr float kBareBodyRadius = 0.25f;

// A unit basis and no offset: each coordinate of a point it moves comes out as x·1 + y·0 + z·0
// + 0, which is x itself unless x is zero (whose sign the sum may change).
bool isIdentity(const btTransform& t) {
  const btMatrix3x3& b = t.getBasis();
  for (int i = 0; i < 3; ++i) {
    if (t.getOrigin()[i] != 0) return false;
    for (int j = 0; j < 3; ++j)
      if (b[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  }
  return true;
}

// What a collider's sizes are multiplied by: the scale of the object and all its parents, each
// without its sign, as a mirror does not change a size.
Vec3 sizeScale(SceneObject o) {
  Vec3 s{1, 1, 1};
  for (SceneObject p = o; p.present(); p = p.parent()) {
    Vec3 l = p.localScale();
    s = {s.x * std::fabs(l.x), s.y * std::fabs(l.y), s.z * std::fabs(l.z)};
  }
  return s;
}

}  // namespace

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
      btCollisionShape* shape = c ? s.makeShape(*c, sizeScale(o), dynamic, core) : nullptr;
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
      for (TrackPart& part : buildTrackParts(*track, g)) {
        Entry e;
        e.object = o;
        e.fixed = true;
        auto co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(part.shape.get());
        co->setFriction(part.friction);
        if (part.faceNormals) {
          co->setCollisionFlags(co->getCollisionFlags() |
                                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
          installFaceNormals();
        }
        co->setUserIndex(static_cast<int>(s.entries.size()));
        e.toLocal = co->getWorldTransform().inverse();
        e.localIsIdentity = isIdentity(e.toLocal);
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

}  // namespace drift
