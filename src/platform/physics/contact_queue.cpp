#include "platform/physics/contact_queue.h"

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>

namespace drift {

namespace {

ContactQueue* gCollecting = nullptr;

btVector3 velocityAt(const btCollisionObject& o, const btVector3& p) {
  const btRigidBody* body = btRigidBody::upcast(&o);
  if (!body) return btVector3(0, 0, 0);  // a static collider does not move
  return body->getVelocityInLocalPoint(p - body->getCenterOfMassPosition());
}

// The impact speed of one point: how fast the two surfaces close along the normal, before the
// solver acts. A scrape along a wall closes slowly however fast it slides, which is what makes it
// a scrape and not a crash.
float closingSpeed(const btManifoldPoint& p, const btCollisionObject& a,
                   const btCollisionObject& b) {
  btVector3 relative =
      velocityAt(a, p.getPositionWorldOnA()) - velocityAt(b, p.getPositionWorldOnB());
  return static_cast<float>(-relative.dot(p.m_normalWorldOnB));
}

void measure(const btPersistentManifold& m, ContactRecord& r) {
  const int n = m.getNumContacts();
  if (n == 0) return;
  const btCollisionObject& a = *m.getBody0();
  const btCollisionObject& b = *m.getBody1();
  float impact = 0;
  for (int i = 0; i < n; ++i) {
    float s = closingSpeed(m.getContactPoint(i), a, b);
    if (s > impact) impact = s;
  }
  const btManifoldPoint& first = m.getContactPoint(0);
  const btVector3& p = first.getPositionWorldOnB();
  const btVector3& nb = first.m_normalWorldOnB;
  r.impactSpeed = impact;
  r.point = {p.x(), p.y(), p.z()};
  r.normal = {nb.x(), nb.y(), nb.z()};
  r.points = n;
}

}  // namespace

ContactQueue::ContactQueue() {
  if (gCollecting) {
    // Two worlds would share the process-wide callbacks and steal each other's begins.
    std::fputs("drift: a second physics world while one is alive\n", stderr);
    std::abort();
  }
  gCollecting = this;
  gContactStartedCallback = &ContactQueue::onStarted;
  gContactEndedCallback = &ContactQueue::onEnded;
}

ContactQueue::~ContactQueue() {
  if (gCollecting == this) gCollecting = nullptr;
}

void ContactQueue::onStarted(btPersistentManifold* const& manifold) {
  if (gCollecting && manifold) gCollecting->started(*manifold);
}

void ContactQueue::onEnded(btPersistentManifold* const& manifold) {
  if (gCollecting && manifold) gCollecting->ended(*manifold);
}

void ContactQueue::started(const btPersistentManifold& m) {
  if (!open_) return;
  const int a = m.getBody0()->getUserIndex();
  const int b = m.getBody1()->getUserIndex();
  if (a < 0 || b < 0) return;  // not one of the world's own objects
  if (count_ == kCapacity) {
    ++dropped_;
    return;
  }
  const auto i = static_cast<unsigned>(count_++);
  ContactRecord& r = records_[i];
  r = ContactRecord{};
  r.a = a;
  r.b = b;
  r.aTrigger = !m.getBody0()->hasContactResponse();
  r.bTrigger = !m.getBody1()->hasContactResponse();
  measure(m, r);  // the first point now, in case the manifold goes before the solver
  manifolds_[i] = &m;
}

void ContactQueue::ended(const btPersistentManifold& m) {
  for (int i = pendingFrom_; i < count_; ++i) {
    const auto k = static_cast<unsigned>(i);
    if (manifolds_[k] != &m) continue;
    measure(m, records_[k]);  // still holds its points when it is cleared or released
    manifolds_[k] = nullptr;
  }
}

void ContactQueue::finishPending() {
  for (int i = pendingFrom_; i < count_; ++i) {
    const auto k = static_cast<unsigned>(i);
    if (manifolds_[k]) measure(*manifolds_[k], records_[k]);
    manifolds_[k] = nullptr;
  }
  pendingFrom_ = count_;
}

void ContactQueue::close() {
  // Whatever was not completed keeps what it had; its manifold may not outlive the step.
  for (int i = pendingFrom_; i < count_; ++i) manifolds_[static_cast<unsigned>(i)] = nullptr;
  pendingFrom_ = count_;
  open_ = false;
}

}  // namespace drift
