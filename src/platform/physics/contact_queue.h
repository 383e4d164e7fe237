#pragma once
// Contact begins, collected while the world steps and read after it.
//
// Bullet calls gContactStartedCallback during narrowphase when a persistent manifold gets its
// first point. Nothing may change the world there, so the callback only writes a record into a
// fixed-capacity buffer; the world reports the records once the step is over. A record is taken
// when the manifold starts and completed just before the solver runs, when every point of this
// step's narrowphase is in the manifold and velocities are still the pre-solve ones.
//
// The callbacks are process-wide function pointers, so one queue collects at a time: the live
// PhysicsWorld's.
#include <array>
#include <cstdint>

#include "core/math.h"

class btPersistentManifold;

namespace drift {

struct ContactRecord {
  int a = -1, b = -1;  // the collision objects' user indices (the world's entry numbers)
  bool aTrigger = false, bTrigger = false;
  float impactSpeed = 0;  // the largest normal closing speed over the points, >= 0
  Vec3 point;             // the first point, on b
  Vec3 normal;            // the first point's normal, from b toward a
  int points = 0;
};

class ContactQueue {
 public:
  static constexpr int kCapacity = 512;

  ContactQueue();  // installs the callbacks once and becomes the collecting queue
  ~ContactQueue();
  ContactQueue(const ContactQueue&) = delete;
  ContactQueue& operator=(const ContactQueue&) = delete;

  // Begins are taken only between open and close, that is during one step; contacts made by
  // queries or removals outside a step are not begins of the simulation.
  void open() { open_ = true; }
  void close();
  // Before the solver: measure every point of the manifolds that started in this step.
  void finishPending();

  int size() const { return count_; }
  const ContactRecord& operator[](int i) const { return records_[static_cast<unsigned>(i)]; }
  void clear() { count_ = pendingFrom_ = 0; }
  // Begins lost because a step made more than kCapacity of them.
  std::uint64_t dropped() const { return dropped_; }

 private:
  static void onStarted(btPersistentManifold* const& manifold);
  static void onEnded(btPersistentManifold* const& manifold);
  void started(const btPersistentManifold& m);
  void ended(const btPersistentManifold& m);

  std::array<ContactRecord, kCapacity> records_;
  // The manifold of each record still being completed; null once done.
  std::array<const btPersistentManifold*, kCapacity> manifolds_{};
  int count_ = 0;
  int pendingFrom_ = 0;
  bool open_ = false;
  std::uint64_t dropped_ = 0;
};

}  // namespace drift
