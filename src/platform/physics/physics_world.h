#pragma once
// The physics stage: the scene's colliders, triggers and bodies in a Bullet world, stepped at a
// fixed 60 Hz, with contact begins reported after each step.
//
// Each frame (step 3 of Runtime::frame) adds the frame's time to an accumulator and takes fixed
// steps of kStep seconds, at most kMaxStepsPerFrame of them (the rest is dropped, so a stall
// never snowballs). One step:
//   a. membership   an object that is hidden, destroyed or being destroyed leaves the world;
//                   one shown again comes back at its object's transform, at rest
//   b. transforms   kinematic bodies take their objects' transforms; any other collider whose
//                   object a script moved is moved there
//   c. simulate     stepSimulation(kStep, 0): Bullet's pre-tick callback runs the listeners'
//                   preStep (forces and impulses go through this step's solve), its post-tick
//                   callback their postStep
//   d. write back   dynamic bodies move their objects; a rotation-locked body keeps its
//                   object's orientation
//   e. report       the begins of this step, in the order Bullet found them: a contact with a
//                   trigger calls bodyEntered on both objects, a solid one goes to the listeners
//   f. end          the listeners' stepEnded
//
// A new scene (Runtime::sceneSerial changes) gets a fresh Bullet world built from scratch, with
// objects added in scene order, so that the same scene and inputs give the same transforms bit
// for bit. Once built, a step allocates nothing; an object leaving or rejoining the world does.
//
// Only one PhysicsWorld may exist at a time: Bullet's contact callbacks are process-wide.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/contact_begin.h"
#include "core/frame_stage.h"
#include "core/math.h"
#include "core/scene_object.h"
#include "platform/physics/contact_queue.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btRigidBody;

namespace drift {

class Runtime;

// Collision groups (bits): who can meet whom. Triggers meet only moving things; wheel rays see
// only Static and Dynamic, so they skip cars and triggers.
namespace collision_group {
inline constexpr int kVehicle = 1 << 0;  // a car's chassis (PhysicsWorld::markVehicle)
inline constexpr int kStatic = 1 << 1;   // colliders without a body, the track
inline constexpr int kDynamic = 1 << 2;  // dynamic and kinematic bodies
inline constexpr int kTrigger = 1 << 3;  // trigger volumes
}  // namespace collision_group

struct RayHit {
  Vec3 point, normal;
  float fraction = 1;  // along from -> to
  SceneObject object;
};

// The vehicles' hooks into each step (platform/physics/vehicle_stepper.h).
class StepListener {
 public:
  virtual ~StepListener() = default;
  // Inside the step, before velocities are integrated and contacts solved.
  virtual void preStep(float h) = 0;
  // Inside the step, after positions are integrated: velocities are the step's results.
  virtual void postStep(float h) = 0;
  // After the step, in the report, for each solid contact begin between live objects.
  virtual void collisionBegan(const ContactBegin&) {}
  // After the report: the step's results are in the objects' transforms.
  virtual void stepEnded() {}
  // A new world was built for a new scene; bodies exist but join the world at the first step.
  virtual void worldBuilt() {}
};

class PhysicsWorld final : public FrameStage {
 public:
  static constexpr float kStep = 1.0f / 60;
  static constexpr int kMaxStepsPerFrame = 6;
  static constexpr float kGravity = 9.81f;

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void run(Runtime& runtime) override;

  // Called in the order added. Safe to add or remove from inside a callback; one added there
  // hears from the next callback on.
  void addStepListener(StepListener* listener);
  void removeStepListener(StepListener* listener);

  // The Bullet world of the current scene; null before the first frame.
  btDiscreteDynamicsWorld* world();
  // The dynamic or kinematic body of an object, or null (no body, static, absent).
  btRigidBody* bodyOf(SceneObject object) const;
  // The scene object a collision object stands for.
  SceneObject objectOf(const btCollisionObject* collisionObject) const;
  // The object's body is a car chassis: it joins the vehicle group and never sleeps. Kept
  // until the next scene, so it may be called before the world is built.
  void markVehicle(SceneObject object);

  // The closest hit of a static or dynamic, solid collider on the segment, skipping `ignore`
  // and every trigger. Exact against meshes, planes and large boxes alike.
  bool raycast(Vec3 from, Vec3 to, const btCollisionObject* ignore, RayHit& out) const;

  // Velocities of a body (zero when the object has none).
  Vec3 linearVelocity(SceneObject object) const;
  Vec3 angularVelocity(SceneObject object) const;
  void setLinearVelocity(SceneObject object, Vec3 v);
  void setAngularVelocity(SceneObject object, Vec3 w);

  // Fixed steps taken since this stage was made, and in the last frame.
  std::uint64_t stepCount() const { return steps_; }
  int stepsLastFrame() const { return stepsLastFrame_; }
  // Begins lost to a full contact queue (a step with more than ContactQueue::kCapacity).
  std::uint64_t droppedContacts() const { return contacts_.dropped(); }

 private:
  struct Scene;
  struct Entry;

  void rebuild(Runtime& rt);
  void step(Runtime& rt);
  void updateMembership(Runtime& rt);
  void syncTransforms();
  void writeBack();
  void report(Runtime& rt);
  void join(Entry& e);
  void leave(Entry& e);
  void applyFilter(Entry& e);
  Entry* entryOf(SceneObject object) const;

  template <class F>
  void eachListener(F&& f);
  static void preTick(btDynamicsWorld* world, float h);
  static void postTick(btDynamicsWorld* world, float h);

  ContactQueue contacts_;
  std::unique_ptr<Scene> scene_;
  std::uint64_t builtSerial_ = 0;
  double accumulator_ = 0;
  std::uint64_t steps_ = 0;
  int stepsLastFrame_ = 0;
  std::vector<SceneObject> vehicleMarks_;
  std::vector<StepListener*> listeners_;
  int walking_ = 0;
  bool listenerRemoved_ = false;
};

}  // namespace drift
