/*
 * Drives the scene's Bullet world in fixed steps and keeps scene objects and bodies in agreement.
 * `run` turns frame time into whole steps, rebuilding first when the scene serial has changed. A
 * step settles which entries are in the world, pushes moved objects into Bullet, simulates, writes
 * the bodies' motion back, then reports contacts. The passes share the entries of `scene_` and use
 * it unchecked, so they rely on `run` having built it; the public queries check it themselves.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/runtime.h"
#include "platform/physics/physics_scene.h"

namespace drift {

static_assert(sizeof(btScalar) == sizeof(float), "the tick callbacks take float steps");

namespace {

// An object waiting to be destroyed already counts as gone, though its handle is still present.
// `present` is tested first, so an empty handle is never asked for its graph.
bool live(SceneObject o) {
  return o.present() && !o.graph()->pendingDestroy(o.index()) && o.activeInHierarchy();
}

}  // namespace

// Defaulted here rather than where the class is declared, as deleting the owned `Scene` needs its
// full type.
PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::~PhysicsWorld() = default;

btDiscreteDynamicsWorld* PhysicsWorld::world() { return scene_ ? &scene_->world : nullptr; }

// Null and repeated listeners are ignored. One added during a walk is first called in the next, as
// `eachListener` fixes its count at the start.
void PhysicsWorld::addStepListener(StepListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void PhysicsWorld::removeStepListener(StepListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  // Erasing at once would shift the rest: with three listeners, the first removing itself would
  // bring the second to place 0 and the walk would go on at place 1, skipping it.
  if (walking_ > 0) {
    *it = nullptr;  // the walk in progress keeps its places; compacted when it ends
    listenerRemoved_ = true;
  } else {
    listeners_.erase(it);
  }
}

// The world's user info is the `this` that `rebuild` gave with the callbacks.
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
  // Forced, because Bullet's plain `setActivationState` leaves a body marked DISABLE_DEACTIVATION
  // as it is.
  if (e.body) {
    if (e.kind == Entry::Kind::Kinematic || e.vehicle)
      e.body->forceActivationState(DISABLE_DEACTIVATION);
    else
      e.body->forceActivationState(ACTIVE_TAG);
    e.body->setDeactivationTime(0);
    scene_->world.addRigidBody(e.body, e.group, e.mask);
  } else {
    scene_->world.addCollisionObject(e.co.get(), e.group, e.mask);
    if (e.fixed) {
      // The bounds a step would give it, once (TrackWorld::updateAabbs passes it by).
      scene_->world.updateSingleAabb(e.co.get());
      e.co->setUserIndex2(TrackWorld::kFixed);
    }
  }
  e.inWorld = true;
  e.joinedBefore = true;
  e.refilter = false;
}

// Only takes the object out of the world; the entry still owns it, so `join` can put it back.
void PhysicsWorld::leave(Entry& e) {
  scene_->world.removeCollisionObject(e.co.get());
  e.inWorld = false;
}

void PhysicsWorld::updateMembership(Runtime& rt) {
  Scene& s = *scene_;
  // Whether an object is live changes only with its graph.
  const SceneGraph& graph = rt.graph();
  if (!s.targetsStale && !s.refilterPending && s.seenGraph == &graph &&
      s.seenChanges == graph.changes())
    return;
  s.seenGraph = &graph;
  s.seenChanges = graph.changes();
  s.refilterPending = false;
  bool changed = s.targetsStale;
  s.targetsStale = false;
  for (Entry& e : s.entries) {
    const bool want = live(e.object);
    // Bullet reads the groups when an object is added, so a refiltered entry leaves here and,
    // still wanted, joins again just below with its new ones.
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
  // Walked in entry order, which gives `raycast` its fixed order.
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    const Entry& e = s.entries[i];
    // Triggers carry CF_NO_CONTACT_RESPONSE and drop out here; marked vehicles drop out by their
    // group below.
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
    // Compared exactly with what `writeBack` or the last sync stored, so motion that came from the
    // simulation is not mistaken for a script's move.
    if (e.kind != Entry::Kind::Kinematic && p == e.lastPosition && q == e.lastRotation) continue;
    // A kinematic body follows its object every step (Bullet derives its velocity from the
    // move); anything else only when a script has moved its object.
    const btTransform t(toBt(q), toBt(p));
    e.co->setWorldTransform(t);
    if (e.body && e.kind != Entry::Kind::Kinematic) {
      e.body->setInterpolationWorldTransform(t);
      // A sleeping body would otherwise stay asleep in its new place.
      e.body->activate(true);
    }
    e.lastPosition = p;
    e.lastRotation = q;
  }
}

void PhysicsWorld::writeBack() {
  for (Entry& e : scene_->entries) {
    // A sleeping body has not moved, so its object is left alone.
    if (!e.inWorld || e.kind != Entry::Kind::Dynamic || !e.body->isActive()) continue;
    btTransform& t = e.body->getWorldTransform();
    e.object.setPosition(fromBt(t.getOrigin()));
    if (e.locked)
      t.setRotation(toBt(e.object.rotation()));  // integration drifts the basis by rounding
    else
      e.object.setRotation(fromBt(t.getRotation()));
    // Read back from the object, not from `t`: converting and storing may round, and
    // `syncTransforms` needs an exact match with what the object returns.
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
      // The first handler may have removed either object, so both are checked again before the
      // second is told.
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
  // With zero substeps allowed, Bullet takes the given time as exactly one step and leaves its own
  // time accumulator out of it; `run` does that counting.
  scene_->world.stepSimulation(kStep, 0, kStep);
  contacts_.close();
  ++steps_;
  // Before the reports, so that handlers find objects where the step left them.
  writeBack();
  report(rt);
  eachListener([](StepListener& l) { l.stepEnded(); });
}

void PhysicsWorld::run(Runtime& rt) {
  if (!scene_ || rt.sceneSerial() != builtSerial_) rebuild(rt);
  const double h = kStep;
  // A negative frame time adds nothing.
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

// Finds the entry of an object's own collider or body, never a track part, as `rebuild` fills
// `bySlot` for the former only. The pointer holds until the next rebuild.
PhysicsWorld::Entry* PhysicsWorld::entryOf(SceneObject object) const {
  if (!scene_ || !object.present()) return nullptr;
  const std::uint32_t index = object.index();
  if (index >= scene_->bySlot.size()) return nullptr;
  const int k = scene_->bySlot[index];
  if (k < 0) return nullptr;
  Entry& e = scene_->entries[static_cast<std::size_t>(k)];
  // A slot may since have passed to another object, so the handle itself must match too.
  return e.object == object ? &e : nullptr;
}

btRigidBody* PhysicsWorld::bodyOf(SceneObject object) const {
  Entry* e = entryOf(object);
  return e ? e->body : nullptr;
}

// The reverse lookup, by user index; comparing the pointer turns away an object whose index merely
// happens to fall in range.
SceneObject PhysicsWorld::objectOf(const btCollisionObject* co) const {
  if (!scene_ || !co) return {};
  const int k = co->getUserIndex();
  if (k < 0 || k >= static_cast<int>(scene_->entries.size())) return {};
  const Entry& e = scene_->entries[static_cast<std::size_t>(k)];
  return e.co.get() == co ? e.object : SceneObject{};
}

// The mark is kept even when there is no entry yet, as `rebuild` runs every remaining mark through
// here again. That loop walks `vehicleMarks_` itself, so a mark already listed must not be
// appended.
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
  if (e->inWorld) {
    e->refilter = true;
    // Without this flag `updateMembership` would return early while the graph is unchanged.
    scene_->refilterPending = true;
  }
}

// Zero for an object without a body, as for the angular velocity.
Vec3 PhysicsWorld::linearVelocity(SceneObject object) const {
  btRigidBody* b = bodyOf(object);
  return b ? fromBt(b->getLinearVelocity()) : Vec3{};
}

Vec3 PhysicsWorld::angularVelocity(SceneObject object) const {
  btRigidBody* b = bodyOf(object);
  return b ? fromBt(b->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::setLinearVelocity(SceneObject object, Vec3 v) {
  if (btRigidBody* b = bodyOf(object)) {
    b->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, whatever its velocity, so it is woken.
    b->activate(true);
  }
}

void PhysicsWorld::setAngularVelocity(SceneObject object, Vec3 w) {
  if (btRigidBody* b = bodyOf(object)) {
    b->setAngularVelocity(toBt(w));
    b->activate(true);
  }
}

}  // namespace drift
