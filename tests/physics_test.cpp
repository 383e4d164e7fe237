// The physics stage against a real Bullet world: trigger entries, collision begins and their
// impact speed, the rotation lock, fixed steps, determinism, the track's barriers, rays, and
// frames that allocate nothing.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "core/runtime.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "platform/physics/physics_world.h"
#include "support/allocation_counter.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

// Bullet allocates through its own hooks, not operator new: count those as well.
std::atomic<long long> gBulletAllocations{0};
void* countedBulletAlloc(std::size_t n) {
  ++gBulletAllocations;
  return std::malloc(n);
}
void bulletFree(void* p) { std::free(p); }
const bool gBulletCounted = [] {
  btAlignedAllocSetCustom(&countedBulletAlloc, &bulletFree);
  return true;
}();

constexpr float kDt = 1.0f / 60;
constexpr float kG = PhysicsWorld::kGravity;

// Logs each bodyEntered as "self<other" (with "*" when the other is a trigger), and may hide or
// destroy its own object on the first one.
class EntryLog final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "EntryLog";
  const char* typeName() const override { return kTypeName; }
  enum class Reaction { None, Hide, Destroy };

  void bodyEntered(Collider other) override {
    ++count;
    if (log)
      log->push_back(std::string(object().name()) + "<" + std::string(other.object().name()) +
                     (other.isTrigger() ? "*" : ""));
    xAtEntry = object().position().x;
    if (reaction == Reaction::Hide) object().setActive(false);
    if (reaction == Reaction::Destroy) object().destroy();
  }

  std::vector<std::string>* log = nullptr;
  Reaction reaction = Reaction::None;
  int count = 0;
  float xAtEntry = 0;
};

class BeginLog final : public StepListener {
 public:
  void preStep(float) override { ++pre; }
  void postStep(float) override { ++post; }
  void collisionBegan(const ContactBegin& c) override { begins.push_back(c); }
  std::vector<ContactBegin> begins;
  int pre = 0, post = 0;
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { rt.setPhysicsStage(&physics); }

  SceneObject place(const std::string& name, Vec3 position, Vec3 euler = {}, bool active = true) {
    SceneGraph::ObjectDesc d;
    d.name = name;
    d.position = position;
    d.eulerAngles = euler;
    d.active = active;
    return rt.stageObject(d);
  }
  ColliderShape& box(SceneObject o, Vec3 size, bool trigger = false) {
    auto& c = rt.graph().addComponent<ColliderShape>(o);
    c.shape = ColliderShape::Shape::Box;
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  ColliderShape& sphere(SceneObject o, float radius, bool trigger = false) {
    auto& c = rt.graph().addComponent<ColliderShape>(o);
    c.shape = ColliderShape::Shape::Sphere;
    c.radius = radius;
    c.isTrigger = trigger;
    return c;
  }
  RigidBody& body(SceneObject o, bool kinematic = false, bool gravity = true, float mass = 1) {
    auto& r = rt.graph().addComponent<RigidBody>(o);
    r.kinematic = kinematic;
    r.useGravity = gravity;
    r.mass = mass;
    return r;
  }
  // A kinematic ball that the test moves by setting its position.
  SceneObject mover(const std::string& name, Vec3 at, float radius = 0.5f) {
    SceneObject o = place(name, at);
    sphere(o, radius);
    body(o, true, false);
    return o;
  }
  EntryLog& entries(SceneObject o) {
    auto& s = b.script<EntryLog>(o);
    s.log = &log;
    return s;
  }
  // Entries logged by objects whose name starts with `prefix`.
  int heard(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  void frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) rt.frame(dt);
  }
  // Moves `o` along x to `toX` in steps of `dx` metres, one frame each.
  void sweepX(SceneObject o, float toX, float dx = 0.1f) {
    Vec3 p = o.position();
    const float dir = toX > p.x ? 1.0f : -1.0f;
    while ((toX - p.x) * dir > 0) {
      p.x += dir * std::min(dx, (toX - p.x) * dir);
      o.setPosition(p);
      rt.frame(kDt);
    }
  }

  PersistentStore store;
  PhysicsWorld physics;
  Runtime rt{store};
  test::SceneBuilder b{rt};
  std::vector<std::string> log;
};

// --- The contact queue, fed as Bullet's narrowphase feeds it -----------------------------------

// Two bodies: `a` above `b`, spinning about z, so that its points close on `b` at different
// speeds. n_B points up, from b toward a.
struct TwoBodies {
  btSphereShape shape{1};
  btRigidBody a{1, nullptr, &shape};
  btRigidBody b{0, nullptr, &shape};
  btPersistentManifold manifold{&a, &b, 0, 0.02f, 0.02f};
  TwoBodies() {
    a.setUserIndex(0);
    b.setUserIndex(1);
    a.setLinearVelocity(btVector3(0, -2, 0));
    a.setAngularVelocity(btVector3(0, 0, 1));
  }
  // A point under a at x: closes at 2 - x (the spin lifts +x and lowers -x).
  void add(float x) {
    btManifoldPoint p(btVector3(x, 0, 0), btVector3(x, 0, 0), btVector3(0, 1, 0), 0);
    p.m_positionWorldOnA = btVector3(x, 0, 0);
    p.m_positionWorldOnB = btVector3(x, 0, 0);
    const bool first = manifold.getNumContacts() == 0;
    manifold.addManifoldPoint(p);
    if (first) gContactStartedCallback(&manifold);  // what narrowphase does on a first point
  }
};

TEST(ContactQueue, ABeginIsCompletedWithEveryPointOfItsStepBeforeTheSolve) {
  ContactQueue queue;
  TwoBodies w;
  queue.open();
  w.add(0.5f);   // closes at 1.5
  w.add(-0.5f);  // closes at 2.5, found later in the same narrowphase
  ASSERT_EQ(queue.size(), 1);
  queue.finishPending();
  queue.close();
  EXPECT_NEAR(queue[0].impactSpeed, 2.5f, 1e-5f);
  EXPECT_EQ(queue[0].points, 2);
  EXPECT_EQ(queue[0].a, 0);
  EXPECT_EQ(queue[0].b, 1);
  EXPECT_FALSE(queue[0].aTrigger || queue[0].bTrigger);
  EXPECT_NEAR(queue[0].normal.y, 1, 1e-6f);
}

TEST(ContactQueue, AManifoldClearedBeforeTheSolveKeepsWhatItHad) {
  ContactQueue queue;
  TwoBodies w;
  queue.open();
  w.add(0.5f);
  w.add(-0.5f);
  w.manifold.clearManifold();  // the pair went away within the same step
  queue.finishPending();
  queue.close();
  ASSERT_EQ(queue.size(), 1);
  EXPECT_NEAR(queue[0].impactSpeed, 2.5f, 1e-5f);
  EXPECT_EQ(queue[0].points, 2);
}

TEST(ContactQueue, TakesBeginsOnlyDuringAStepAndFromTheWorldsOwnObjects) {
  ContactQueue queue;
  TwoBodies closed;
  closed.add(0);  // outside a step
  TwoBodies stranger;
  stranger.b.setUserIndex(-1);
  queue.open();
  stranger.add(0);
  queue.close();
  EXPECT_EQ(queue.size(), 0);
}

TEST(ContactQueue, ImpactIsNeverNegative) {
  ContactQueue queue;
  TwoBodies w;
  w.a.setLinearVelocity(btVector3(0, 3, 0));  // leaving
  queue.open();
  w.add(0);
  queue.finishPending();
  queue.close();
  ASSERT_EQ(queue.size(), 1);
  EXPECT_EQ(queue[0].impactSpeed, 0);
}

// --- Triggers ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, KinematicMoverEnteringATriggerReportsOnceOnBothSidesAndAgainAfterLeaving) {
  // The gate stands in the ground, as markers do; neither it nor the mover meets the ground.
  SceneObject ground = place("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  entries(ground);
  SceneObject gate = place("Gate", {});
  box(gate, {2, 2, 2}, true);
  EntryLog& gateLog = entries(gate);
  SceneObject ball = mover("Ball", {-5, 0, 0});
  EntryLog& ballLog = entries(ball);
  b.commit(3);

  sweepX(ball, 5);
  ASSERT_EQ(gateLog.count, 1);
  ASSERT_EQ(ballLog.count, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Gate<Ball", "Ball<Gate*"}));
  // It began when the ball reached the box (half size 1 plus radius 0.5), not before.
  EXPECT_GT(ballLog.xAtEntry, -1.6f);
  EXPECT_LE(ballLog.xAtEntry, -1.4f);

  sweepX(ball, -5);
  EXPECT_EQ(gateLog.count, 2);
  EXPECT_EQ(ballLog.count, 2);
}

TEST_F(PhysicsTest, ABodyRestingInsideATriggerEntersOnlyOnce) {
  SceneObject gate = place("Gate", {});
  box(gate, {4, 4, 4}, true);
  EntryLog& gateLog = entries(gate);
  SceneObject ball = mover("Ball", {-5, 0, 0});
  b.commit(3);
  sweepX(ball, 0);
  frames(120);
  EXPECT_EQ(gateLog.count, 1);
}

struct HiddenCase {
  const char* hidden;
};

class HiddenInTrigger : public PhysicsTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenInTrigger, HiddenObjectsTakePartInNoEntriesUntilShownAgain) {
  SceneObject gate = place("Gate", {});
  box(gate, {2, 2, 2}, true);
  EntryLog& gateLog = entries(gate);
  SceneObject ball = mover("Ball", {-5, 0, 0});
  EntryLog& ballLog = entries(ball);
  b.commit(3);
  SceneObject hidden = std::string(GetParam().hidden) == "Gate" ? gate : ball;

  hidden.setActive(false);
  sweepX(ball, 5);
  EXPECT_EQ(gateLog.count + ballLog.count, 0);

  hidden.setActive(true);
  sweepX(ball, -5);
  EXPECT_EQ(gateLog.count, 1);
  EXPECT_EQ(ballLog.count, 1);
}

TEST_F(PhysicsTest, ATriggerShownAgainAroundABodyIsEnteredAgain) {
  SceneObject gate = place("Gate", {});
  box(gate, {4, 4, 4}, true);
  EntryLog& gateLog = entries(gate);
  SceneObject ball = mover("Ball", {-5, 0, 0});
  b.commit(3);
  sweepX(ball, 0);
  ASSERT_EQ(gateLog.count, 1);
  gate.setActive(false);
  frames(1);
  gate.setActive(true);
  frames(1);
  EXPECT_EQ(gateLog.count, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, HiddenInTrigger,
                         ::testing::Values(HiddenCase{"Gate"}, HiddenCase{"Ball"}));

// One "hub" met by two "spokes" in the same step; the hub may hide or destroy itself on its
// first entry. A trigger hub is a pickup collected by two movers at once; a mover hub drives
// into two overlapping gates.
struct ReactionCase {
  bool hubIsTrigger;
  EntryLog::Reaction reaction;
  int hubEntries;
  int spokeEntriesAtMost;
};

class ReactionDuringReports : public PhysicsTest,
                              public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(ReactionDuringReports, AnObjectHiddenOrDestroyedByAReportHearsNothingMore) {
  const ReactionCase c = GetParam();
  SceneObject hub, spokes[2];
  if (c.hubIsTrigger) {
    hub = place("Hub", {});
    box(hub, {2, 2, 2}, true);
    spokes[0] = mover("SpokeA", {-10, 0, 0});
    spokes[1] = mover("SpokeB", {10, 0, 0});
  } else {
    hub = mover("Hub", {-10, 0, 0});
    spokes[0] = place("SpokeA", {});
    box(spokes[0], {2, 2, 2}, true);
    spokes[1] = place("SpokeB", {});
    box(spokes[1], {3, 3, 3}, true);
  }
  // Counted from the log: a destroyed hub takes its script with it.
  entries(hub).reaction = c.reaction;
  entries(spokes[0]);
  entries(spokes[1]);
  b.commit(3);
  frames(2);

  // Everything that moves lands on the origin in one frame.
  for (SceneObject o : {hub, spokes[0], spokes[1]})
    if (o.get<RigidBody>()) o.setPosition({0, 0, 0});
  rt.frame(kDt);
  EXPECT_EQ(heard("Hub"), c.hubEntries);
  EXPECT_LE(heard("Spoke"), c.spokeEntriesAtMost);
  if (c.reaction != EntryLog::Reaction::None) {
    // Nobody hears of the hub after its own report, not even the other side of that contact.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("Hub<", 0), 0u) << log.back();
    if (log.size() == 2) {
      EXPECT_EQ(log[0].substr(log[0].find('<')), "<Hub");
    }
  }

  // Staying inside, or moving about, raises nothing more.
  const int spokesBefore = heard("Spoke");
  for (int i = 0; i < 30; ++i) {
    for (SceneObject o : {hub, spokes[0], spokes[1]})
      if (o.get<RigidBody>()) o.setPosition({0.01f * static_cast<float>(i % 3), 0, 0});
    rt.frame(kDt);
  }
  EXPECT_EQ(heard("Hub"), c.hubEntries);
  EXPECT_EQ(heard("Spoke"), spokesBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, ReactionDuringReports,
                         ::testing::Values(ReactionCase{true, EntryLog::Reaction::None, 2, 2},
                                           ReactionCase{true, EntryLog::Reaction::Hide, 1, 1},
                                           ReactionCase{true, EntryLog::Reaction::Destroy, 1, 1},
                                           ReactionCase{false, EntryLog::Reaction::None, 2, 2},
                                           ReactionCase{false, EntryLog::Reaction::Hide, 1, 1},
                                           ReactionCase{false, EntryLog::Reaction::Destroy, 1, 1}));

TEST_F(PhysicsTest, ATriggerDoesNotSlowABodyFallingThroughIt) {
  const float ballY = 10.5f;
  SceneObject ground = place("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  SceneObject slab = place("Slab", {0, 5, 0});
  box(slab, {4, 0.5f, 4}, true);
  EntryLog& slabLog = entries(slab);
  SceneObject ball = place("Ball", {0, ballY, 0});
  sphere(ball, 0.5f);
  body(ball);
  BeginLog begins;
  physics.addStepListener(&begins);
  b.commit(3);
  frames(120);
  physics.removeStepListener(&begins);

  EXPECT_EQ(slabLog.count, 1);
  ASSERT_EQ(begins.begins.size(), 1u);
  EXPECT_NEAR(begins.begins[0].impactSpeed, std::sqrt(2 * kG * (ballY - 0.5f)),
              0.03f * std::sqrt(2 * kG * (ballY - 0.5f)));
}

// --- Collision begins -------------------------------------------------------------------------

struct DropCase {
  float height;  // of the ball's bottom above the ground
};

class Drop : public PhysicsTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Drop, OneBeginWithTheFallSpeedAndNoneWhileResting) {
  const float h = GetParam().height, radius = 0.5f;
  SceneObject ground = place("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  SceneObject ball = place("Ball", {0, h + radius, 0});
  sphere(ball, radius);
  body(ball);
  BeginLog begins;
  physics.addStepListener(&begins);
  b.commit(3);
  frames(240);
  physics.removeStepListener(&begins);

  ASSERT_EQ(begins.begins.size(), 1u);
  const ContactBegin& c = begins.begins[0];
  const float fall = std::sqrt(2 * kG * h);
  EXPECT_NEAR(c.impactSpeed, fall, 0.03f * fall);
  EXPECT_GE(c.points, 1);
  EXPECT_TRUE((c.a == ball && c.b == ground) || (c.a == ground && c.b == ball));
  // The normal points from b toward a, and here that is straight up or down.
  const float toward = (c.a == ball ? 1.0f : -1.0f);
  EXPECT_NEAR(c.normal.y, toward, 1e-3f);
  // Found at most one step's fall into the ground.
  EXPECT_NEAR(c.point.y, 0, fall * kDt + 0.05f);
  EXPECT_NEAR(ball.position().y, radius, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Table, Drop, ::testing::Values(DropCase{1}, DropCase{5}, DropCase{12}));

TEST_F(PhysicsTest, AKinematicMoverHitsWithTheSpeedOfItsMoves) {
  const float speed = 6;  // 0.1 m a frame
  SceneObject ground = place("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  SceneObject ball = place("Ball", {3, 0.5f, 0});
  sphere(ball, 0.5f);
  body(ball);
  SceneObject pusher = mover("Pusher", {-3, 0.5f, 0});
  BeginLog begins;
  physics.addStepListener(&begins);
  b.commit(3);
  frames(30);  // the ball settles: its begin with the ground comes first
  const std::size_t settled = begins.begins.size();
  sweepX(pusher, 2.5f, speed * kDt);
  physics.removeStepListener(&begins);

  ASSERT_GT(begins.begins.size(), settled);
  const ContactBegin& c = begins.begins[settled];
  EXPECT_TRUE((c.a == ball && c.b == pusher) || (c.a == pusher && c.b == ball));
  EXPECT_NEAR(c.impactSpeed, speed, 0.05f * speed);
  // Pushed along, the ball loses and finds the pusher again without closing on it.
  for (std::size_t i = settled + 1; i < begins.begins.size(); ++i)
    EXPECT_LT(begins.begins[i].impactSpeed, 0.5f);
  EXPECT_GT(ball.position().x, 3.0f);  // and pushed it
}

TEST_F(PhysicsTest, ABoxLandingOnSeveralCornersReportsTheFastestClosingOne) {
  SceneObject ground = place("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  // Slightly tilted and spinning so that its corners meet the ground at different speeds.
  SceneObject crate = place("Crate", {0, 0.32f, 0}, {0, 0, 1.5f});
  box(crate, {2, 0.5f, 2});
  body(crate, false, false);
  b.commit(3);
  rt.frame(kDt);

  // Before each step, how fast each bottom corner closes on the ground, and whether it is
  // within reach of a contact.
  struct Corners final : StepListener {
    PhysicsWorld* physics = nullptr;
    SceneObject crate;
    float fastestTouching = 0;
    std::vector<ContactBegin> begins;
    std::vector<float> expected, atFirstPoint;
    btVector3 v, w, com;
    void preStep(float) override {
      btRigidBody* body = physics->bodyOf(crate);
      const btTransform& t = body->getWorldTransform();
      v = body->getLinearVelocity();
      w = body->getAngularVelocity();
      com = t.getOrigin();
      fastestTouching = 0;
      for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f}) {
          const btVector3 corner = t * btVector3(x, -0.25f, z);
          const float closes = -(v + w.cross(corner - com)).y();
          if (corner.y() < 0.03f) fastestTouching = std::max(fastestTouching, closes);
        }
    }
    void postStep(float) override {}
    void collisionBegan(const ContactBegin& c) override {
      begins.push_back(c);
      expected.push_back(fastestTouching);
      const btVector3 p(c.point.x, c.point.y, c.point.z);
      atFirstPoint.push_back(-(v + w.cross(p - com)).y());
    }
  } corners;
  corners.physics = &physics;
  corners.crate = crate;
  physics.addStepListener(&corners);
  physics.setLinearVelocity(crate, {0, -6, 0});
  physics.setAngularVelocity(crate, {0, 0, -3});
  frames(10);
  physics.removeStepListener(&corners);

  ASSERT_EQ(corners.begins.size(), 1u);
  EXPECT_NEAR(corners.begins[0].impactSpeed, corners.expected[0], 1e-3f);
  EXPECT_GT(corners.begins[0].points, 1);
  // The case the test is for: the first point found was not the fastest.
  EXPECT_LT(corners.atFirstPoint[0], corners.begins[0].impactSpeed - 0.5f);
}

TEST_F(PhysicsTest, ListenersRunInsideEveryStepAndTheirForcesActOnIt) {
  SceneObject ball = place("Ball", {0, 10, 0});
  sphere(ball, 0.5f);
  body(ball, false, true, 2);
  b.commit(3);

  // Holds the ball up against gravity with a force applied before each step's solve.
  struct Hover final : StepListener {
    PhysicsWorld* physics = nullptr;
    SceneObject ball;
    int pre = 0, post = 0;
    void preStep(float) override {
      ++pre;
      if (btRigidBody* body = physics->bodyOf(ball))
        body->applyCentralForce(btVector3(0, 2 * kG, 0));
    }
    void postStep(float) override { ++post; }
  } hover;
  hover.physics = &physics;
  hover.ball = ball;
  physics.addStepListener(&hover);
  const auto before = physics.stepCount();
  frames(30, 1.0f / 30);
  physics.removeStepListener(&hover);

  EXPECT_EQ(physics.stepCount() - before, 60u);
  EXPECT_EQ(hover.pre, 60);
  EXPECT_EQ(hover.post, 60);
  EXPECT_FLOAT_EQ(ball.position().y, 10.0f);
}

// --- Rotation lock ----------------------------------------------------------------------------

struct LockCase {
  const char* name;
  bool lockBeforeBuild;
  bool lockAfterFirstFrame;
};

class RotationLock : public PhysicsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(RotationLock, ALockedBodyHitOffCentreMovesButKeepsItsOrientation) {
  const LockCase c = GetParam();
  SceneObject crate = place("Crate", {}, {17, 33, 71});
  box(crate, {1, 1, 1});
  RigidBody& crateBody = body(crate, false, false);
  if (c.lockBeforeBuild) crateBody.lockRotation();
  SceneObject ball = place("Ball", {-3, 0, 0.4f});
  sphere(ball, 0.25f);
  body(ball, false, false);
  b.commit(3);
  rt.frame(kDt);
  if (c.lockAfterFirstFrame) crateBody.lockRotation();
  const Quat start = crate.rotation();
  physics.setLinearVelocity(ball, {6, 0, 0});
  frames(60);

  EXPECT_GT(crate.position().x, 0.1f);  // it was hit
  const bool locked = c.lockBeforeBuild || c.lockAfterFirstFrame;
  if (locked) {
    const Quat now = crate.rotation();
    EXPECT_EQ(std::memcmp(&start, &now, sizeof(Quat)), 0);
    EXPECT_EQ(length(physics.angularVelocity(crate)), 0.0f);
  } else {
    const Quat now = crate.rotation();
    const float dot =
        std::fabs(start.x * now.x + start.y * now.y + start.z * now.z + start.w * now.w);
    EXPECT_LT(dot, std::cos(0.5f * 1.0f * 3.14159265f / 180));  // turned by more than 1 degree
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RotationLock,
                         ::testing::Values(LockCase{"free", false, false},
                                           LockCase{"lockedInTheScene", true, false},
                                           LockCase{"lockedOnceRunning", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Fixed steps ------------------------------------------------------------------------------

struct StepCase {
  float dt;
  int frames;
  int perFrameAtMost;
  int total;
};

class FixedSteps : public PhysicsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, FramesTakeWholeSixtiethsUpToSix) {
  const StepCase c = GetParam();
  SceneObject ball = place("Ball", {0, 100, 0});
  sphere(ball, 0.5f);
  body(ball);
  b.commit(3);
  const auto before = physics.stepCount();
  for (int i = 0; i < c.frames; ++i) {
    rt.frame(c.dt);
    EXPECT_LE(physics.stepsLastFrame(), c.perFrameAtMost);
  }
  EXPECT_EQ(physics.stepCount() - before, static_cast<std::uint64_t>(c.total));
}

INSTANTIATE_TEST_SUITE_P(Table, FixedSteps,
                         ::testing::Values(StepCase{1.0f / 60, 600, 1, 600},
                                           StepCase{1.0f / 30, 60, 2, 120},
                                           StepCase{0.2f, 10, 6, 60},
                                           StepCase{1.0f / 120, 60, 1, 30}));

// --- Determinism ------------------------------------------------------------------------------

// A track with a mixed pile dropped onto it and a few bodies thrown at the barriers.
void buildPile(Runtime& rt) {
  SceneGraph& g = rt.graph();
  SceneGraph::ObjectDesc d;
  d.name = "Track";
  SceneObject trackObject = rt.stageObject(d);
  Track& track = g.addComponent<Track>(trackObject);
  track.controlPoints = {{0, 0, 0}, {40, 0, 0}, {40, 0, 30}, {0, 0, 30}};
  for (int i = 0; i < 12; ++i) {
    d.name = "Body" + std::to_string(i);
    d.position = {3.0f + 0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i),
                  0.2f * static_cast<float>(i % 2)};
    d.eulerAngles = {7.0f * static_cast<float>(i), 13.0f * static_cast<float>(i), 0};
    SceneObject o = rt.stageObject(d);
    auto& c = g.addComponent<ColliderShape>(o);
    c.shape = static_cast<ColliderShape::Shape>(i % 4);
    c.size = {1, 0.6f, 0.8f};
    c.radius = 0.4f;
    c.height = 1.4f;
    c.center = {0, 0.1f * static_cast<float>(i % 2), 0};
    c.restitution = 0.2f;
    c.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 0.7f, 0}};
    c.triangles = {0, 1, 2, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    g.addComponent<RigidBody>(o).mass = 1.0f + static_cast<float>(i);
  }
}

struct Pose {
  Vec3 position;
  Quat rotation;
};

std::vector<Pose> runPile(Runtime& rt, PhysicsWorld& physics) {
  for (int f = 0; f < 240; ++f) {
    if (f == 1)
      for (int i = 0; i < 12; i += 3)
        physics.setLinearVelocity(rt.graph().find("Body" + std::to_string(i)),
                                  {-8, 0, 6.0f - static_cast<float>(i)});
    rt.frame(kDt);
  }
  std::vector<Pose> poses;
  for (int i = 0; i < 12; ++i) {
    SceneObject o = rt.graph().find("Body" + std::to_string(i));
    poses.push_back({o.position(), o.rotation()});
  }
  return poses;
}

bool sameBits(const std::vector<Pose>& a, const std::vector<Pose>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Pose)) == 0;
}

TEST(PhysicsDeterminism, TheSameSceneGivesTheSameTransformsBitForBit) {
  std::vector<Pose> first, second, reloaded;
  PersistentStore store;
  {
    PhysicsWorld physics;
    Runtime rt(store);
    rt.setPhysicsStage(&physics);
    buildPile(rt);
    rt.commitStaged(3);
    first = runPile(rt, physics);
    // The same scene again in the same runtime: a fresh world, not the old one's leftovers.
    buildPile(rt);
    rt.commitStaged(3);
    reloaded = runPile(rt, physics);
  }
  {
    PhysicsWorld physics;
    Runtime rt(store);
    rt.setPhysicsStage(&physics);
    buildPile(rt);
    rt.commitStaged(3);
    second = runPile(rt, physics);
  }
  // Something happened: the pile fell and spread.
  EXPECT_LT(first[11].position.y, 10.0f);
  EXPECT_TRUE(sameBits(first, second));
  EXPECT_TRUE(sameBits(first, reloaded));
}

// --- Track ------------------------------------------------------------------------------------

float distanceToLine(const std::vector<Vec3>& line, Vec3 p) {
  float best = 1e30f;
  for (const Vec3& q : line) best = std::min(best, length(Vec3{p.x - q.x, 0, p.z - q.z}));
  return best;
}

TEST_F(PhysicsTest, ATrackFillsItsCentreLineAndItsBarriersStopABodyThrownAtThem) {
  SceneGraph::ObjectDesc d;
  d.name = "Track";
  d.position = {100, 2, 50};
  d.eulerAngles = {0, 90, 0};
  SceneObject trackObject = rt.stageObject(d);
  Track& track = rt.graph().addComponent<Track>(trackObject);
  track.controlPoints = {{0, 0, 0}, {60, 0, 0}, {60, 0, 40}, {0, 0, 40}};
  track.roadWidth = 14;
  track.sampleSpacing = 2;
  SceneObject ball = place("Ball", {0, 50, 0});
  sphere(ball, 0.5f);
  body(ball);
  BeginLog begins;
  physics.addStepListener(&begins);
  b.commit(3);
  rt.frame(kDt);

  // World space: each control point, placed by the track's transform, is on the line.
  // The line the barriers were built along.
  const std::vector<Vec3> centerLine = trackGeometry(track, trackObject).center;
  ASSERT_GE(centerLine.size(), 50u);
  for (const Vec3& p : track.controlPoints) {
    const Vec3 world = trackObject.position() + trackObject.rotation() * p;
    EXPECT_LT(distanceToLine(centerLine, world), track.sampleSpacing);
  }
  for (std::size_t i = 0; i < centerLine.size(); ++i) {
    const Vec3 step = centerLine[(i + 1) % centerLine.size()] - centerLine[i];
    EXPECT_NEAR(length(step), track.sampleSpacing, 0.2f * track.sampleSpacing);
  }

  // Thrown from the middle of a straight, square at the right-hand barrier.
  const std::size_t k = centerLine.size() / 8;
  const Vec3 at = centerLine[k];
  const Vec3 along = normalized(centerLine[k + 1] - centerLine[k - 1]);
  const Vec3 right{along.z, 0, -along.x};
  ball.setPosition({at.x, at.y + 0.5f, at.z});
  rt.frame(kDt);
  physics.setLinearVelocity(ball, right * 20.0f);
  frames(120);
  physics.removeStepListener(&begins);

  EXPECT_NEAR(ball.position().y, at.y + 0.5f, 0.05f);  // on the ground plane
  EXPECT_LT(distanceToLine(centerLine, ball.position()), track.roadWidth / 2);
  bool hitWall = false;
  for (const ContactBegin& c : begins.begins)
    if (c.impactSpeed > 15 && (c.a == trackObject || c.b == trackObject)) hitWall = true;
  EXPECT_TRUE(hitWall);
}

// --- Rays -------------------------------------------------------------------------------------

struct RayCase {
  const char* name;
  Vec3 from;
  const char* ignore;  // "" for none
  bool hits;
  const char* hitObject;
  float hitY;
};

class Raycast : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Raycast, HitsTheClosestSolidColliderSkippingTriggersTheIgnoredBodyAndCars) {
  const RayCase c = GetParam();
  // A large box: the plain ray test is off by centimetres against it.
  SceneObject ground = place("Ground", {0, -0.5f, 0});
  box(ground, {1000, 1, 1000});
  SceneObject gate = place("Gate", {0, 2, 0});
  box(gate, {2, 2, 2}, true);
  SceneObject crate = place("Crate", {5, 0.5f, 0});
  box(crate, {1, 1, 1});
  body(crate);
  SceneObject car = place("Car", {-5, 0.5f, 0});
  box(car, {1, 1, 1});
  body(car);
  SceneObject hidden = place("Hidden", {-8, 0.5f, 0});
  box(hidden, {1, 1, 1});
  b.commit(3);
  physics.markVehicle(car);
  hidden.setActive(false);
  frames(2);

  const btCollisionObject* ignore =
      std::string(c.ignore).empty() ? nullptr : physics.bodyOf(rt.graph().find(c.ignore));
  RayHit hit;
  const Vec3 to{c.from.x, -10, c.from.z};
  ASSERT_EQ(physics.raycast(c.from, to, ignore, hit), c.hits);
  if (!c.hits) return;
  EXPECT_EQ(hit.object, rt.graph().find(c.hitObject));
  EXPECT_NEAR(hit.point.y, c.hitY, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  EXPECT_NEAR(hit.fraction, (c.from.y - c.hitY) / (c.from.y - to.y), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Raycast,
    ::testing::Values(RayCase{"throughTrigger", {0, 10, 0}, "", true, "Ground", 0},
                      RayCase{"ontoCrate", {5, 10, 0}, "", true, "Crate", 1},
                      RayCase{"crateIgnored", {5, 10, 0}, "Crate", true, "Ground", 0},
                      RayCase{"throughCar", {-5, 10, 0}, "", true, "Ground", 0},
                      RayCase{"throughHidden", {-8, 10, 0}, "", true, "Ground", 0},
                      RayCase{"farGround", {400, 10, 300}, "", true, "Ground", 0},
                      RayCase{"offTheGround", {600, 10, 0}, "", false, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The wheel rays take their own way to static triangles; the world's ray test walks Bullet's
// trees. Over a hilly track (road surface, barriers and ground) and a scene mesh that a script
// then moves, both must find the same hits, to the bit: rays down onto the road, tilted ones
// into the walls and their tops, and some outside.
TEST_F(PhysicsTest, RaysOnATrackHitWhatTheWorldsOwnRayTestHits) {
  SceneGraph::ObjectDesc d;
  d.name = "Track";
  d.position = {-20, 1, 10};
  d.eulerAngles = {0, 30, 0};
  SceneObject trackObject = rt.stageObject(d);
  Track& track = rt.graph().addComponent<Track>(trackObject);
  track.controlPoints = {{0, 0, 0}, {50, 3, 0}, {70, 1, 30}, {40, -2, 50}, {0, 1, 40}};
  SceneObject crate = place("Crate", {0, 0, 0});
  box(crate, {1, 1, 1});
  body(crate);
  // A static mesh of the scene's own, tilted over the road; later a script moves it.
  SceneObject ramp = place("Ramp", {-20, 1.3f, 10}, {12, 40, 0});
  auto& mesh = rt.graph().addComponent<ColliderShape>(ramp);
  mesh.shape = ColliderShape::Shape::Mesh;
  mesh.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0.5f, 5}, {-5, 0.5f, 5}};
  mesh.triangles = {0, 2, 1, 0, 3, 2};
  b.commit(3);
  frames(1);
  // The line the barriers were built along.
  const std::vector<Vec3> centerLine = trackGeometry(track, trackObject).center;
  ASSERT_FALSE(centerLine.empty());

  struct Closest final : btCollisionWorld::ClosestRayResultCallback {
    Closest(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse() &&
             ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  int hits = 0, walls = 0, total = 0, onRamp = 0;
  const std::size_t n = centerLine.size();
  auto compare = [&](std::size_t i) {
    const Vec3 at = centerLine[i];
    const Vec3 along = normalized(centerLine[(i + 1) % n] - at);
    const Vec3 right{along.z, 0, -along.x};
    // Across the road and past both walls, some rays leaning toward the nearer wall.
    for (float across = -9; across <= 9; across += 0.37f) {
      for (float lean : {0.0f, 0.6f, 1.5f}) {
        const Vec3 from = at + right * across + Vec3{0, 1.6f, 0};
        const Vec3 to = from + right * (across < 0 ? -lean : lean) + Vec3{0, -2.5f, 0};
        Closest world(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        physics.world()->rayTest(world.m_rayFromWorld, world.m_rayToWorld, world);
        RayHit hit;
        const bool ours = physics.raycast(from, to, nullptr, hit);
        ++total;
        ASSERT_EQ(ours, world.hasHit()) << "sample " << i << " across " << across;
        if (!ours) continue;
        ++hits;
        if (std::fabs(hit.normal.y) < 0.5f) ++walls;
        if (hit.object == ramp) ++onRamp;
        EXPECT_EQ(hit.fraction, world.m_closestHitFraction)
            << "sample " << i << " across " << across;
        EXPECT_EQ(hit.object, physics.objectOf(world.m_collisionObject));
        EXPECT_EQ(hit.normal.x, world.m_hitNormalWorld.x());
        EXPECT_EQ(hit.normal.y, world.m_hitNormalWorld.y());
        EXPECT_EQ(hit.normal.z, world.m_hitNormalWorld.z());
      }
    }
  };
  for (std::size_t i = 0; i < n; i += 2) compare(i);
  const int rampBefore = onRamp;
  const Vec3 elsewhere = centerLine[n / 3];
  ramp.setPosition({elsewhere.x, elsewhere.y + 0.6f, elsewhere.z});
  frames(1);
  for (std::size_t i = n / 3 - 4; i < n / 3 + 4; ++i) compare(i);
  EXPECT_GT(rampBefore, 0);
  EXPECT_GT(onRamp, rampBefore);  // found where it was moved to
  // Every kind of hit came up: most rays land, a good share of them on a wall.
  EXPECT_GT(hits, total / 2);
  EXPECT_GT(walls, total / 50);
}

// --- Allocation -------------------------------------------------------------------------------

TEST_F(PhysicsTest, FramesOfARunningSceneAllocateNothing) {
  SceneObject trackObject = place("Track", {});
  Track& track = rt.graph().addComponent<Track>(trackObject);
  track.controlPoints = {{0, 0, 0}, {30, 0, 0}, {30, 0, 20}, {0, 0, 20}};
  SceneObject gate = place("Gate", {0, 1, 0});
  box(gate, {2, 2, 2}, true);
  EntryLog& gateLog = b.script<EntryLog>(gate);  // counts only: no log to grow
  SceneObject ball = mover("Mover", {-4, 1, 0});
  for (int i = 0; i < 4; ++i) {
    SceneObject o = place("Box" + std::to_string(i), {2.0f * static_cast<float>(i), 3, 1});
    box(o, {1, 1, 1}).restitution = 0.5f;
    body(o);
  }
  SceneObject roller = place("Roller", {0, 0.5f, 5});
  sphere(roller, 0.5f);
  body(roller);
  BeginLog begins;
  begins.begins.reserve(100000);
  physics.addStepListener(&begins);
  b.commit(3);

  auto frame = [&](int f) {
    ball.setPosition({4 * std::sin(0.05f * static_cast<float>(f)), 1, 0});
    if (f % 60 == 0) physics.setLinearVelocity(roller, {0, 0, f % 120 == 0 ? 12.0f : -12.0f});
    rt.frame(kDt);
  };
  for (int f = 0; f < 120; ++f) frame(f);
  const long long heap = test::allocationCount();
  const long long bullet = gBulletAllocations.load();
  const int entered = gateLog.count;
  const std::size_t began = begins.begins.size();
  for (int f = 120; f < 720; ++f) frame(f);
  physics.removeStepListener(&begins);

  EXPECT_EQ(test::allocationCount() - heap, 0);
  EXPECT_EQ(gBulletAllocations.load() - bullet, 0);
  // The frames measured did report contacts.
  EXPECT_GT(gateLog.count, entered);
  EXPECT_GT(begins.begins.size(), began);
  EXPECT_TRUE(gBulletCounted);
}

}  // namespace
}  // namespace drift
