// The vehicle package in a small physics world: the player registry, crash reports and the
// drift flag on real bodies.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>

#include "app/game.h"
#include "core/car_lineup.h"
#include "core/collider_shape.h"
#include "core/rigid_body.h"
#include "core/runtime.h"
#include "core/track.h"
#include "platform/physics/bullet_vehicle_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_stepper.h"
#include "support/scene_builder.h"
#include "vehicle/car.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_package.h"

namespace drift {
namespace {

// One frame is 1/60 s, so the frame counts in the tests read as time: frames(30) is half a second.
constexpr float kDt = 1.0f / 60;

// Holds a whole runtime with physics and vehicles but no window. A test places its objects with
// ground(), box() and car(), calls b.commit, and only then runs frames or throws a car by setting
// its velocity. Crashes reported through the static playerCollision event are collected in
// crashes.
class VehicleWorld : public ::testing::Test {
 protected:
  VehicleWorld() {
    std::string error;
    // ADD_FAILURE records the error and lets construction go on; the fatal ASSERT macros cannot be
    // used in a constructor.
    if (!loadCarCatalog(assetDir(), cars, error)) ADD_FAILURE() << error;
    rt.setVehicles(&vehicles);
    rt.setPhysicsStage(&physics);
    // The event is static and outlives each fixture, so handlers left by earlier code are dropped
    // before this one is added.
    VehicleSystem::playerCollision.clear();
    VehicleSystem::playerCollision.add<&VehicleWorld::onCrash>(this);
  }
  // The handler is bound to this fixture, so it must be gone before the object is.
  ~VehicleWorld() override { VehicleSystem::playerCollision.clear(); }

  SceneObject box(const char* name, Vec3 at, Vec3 size) {
    SceneGraph::ObjectDesc d;
    d.name = name;
    d.position = at;
    SceneObject o = rt.stageObject(d);
    auto& c = rt.graph().addComponent<ColliderShape>(o);
    c.size = size;
    return o;
  }
  // The body and collider are added with their default values; the Car script fills in mass and
  // size from the catalog when the scene starts. The tag and isPlayer are set together so that
  // they agree.
  SceneObject car(const char* name, Vec3 at, float yaw, bool player) {
    SceneGraph::ObjectDesc d;
    d.name = name;
    d.tag = player ? "Player" : "Untagged";
    d.position = at;
    d.eulerAngles = {0, yaw, 0};
    SceneObject o = rt.stageObject(d);
    rt.graph().addComponent<RigidBody>(o);
    rt.graph().addComponent<ColliderShape>(o);
    b.script<Car>(o).isPlayer = player;
    return o;
  }
  // The top face is at y = 0: centre -0.5 plus half the height of 1. Cars placed at y = 0.5 drop
  // onto it and need some frames to settle.
  void ground() { box("Ground", {0, -0.5f, 0}, {200, 1, 200}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kDt);
  }
  // The other object's name is copied into a string, so the record stays readable after the
  // callback returns.
  void onCrash(Vehicle* v, const Collision& c) {
    crashes.push_back({v, c.impactSpeed, std::string(c.other.name())});
  }

  struct Crash {
    Vehicle* vehicle;
    float impact;
    std::string other;
  };
  // Members are built in the order declared, and the later ones are given the earlier ones, so
  // keep this order. The catalog is still empty when vehicles is built from it; the constructor's
  // body loads it afterwards.
  std::vector<CarParams> cars;
  PersistentStore store;
  PhysicsWorld physics;
  Runtime rt{store};
  VehiclePackage vehicles{rt, cars};
  VehicleStepper stepper{physics, vehicles};
  test::SceneBuilder b{rt};
  std::vector<Crash> crashes;
};

TEST_F(VehicleWorld, PlayerRegistryFollowsCarsAndTheirObjects) {
  ground();
  SceneObject first = car("First", {0, 0.5f, 0}, 0, true);
  SceneObject second = car("Second", {5, 0.5f, 0}, 0, true);
  SceneObject parked = car("Parked", {-5, 0.5f, 0}, 0, false);
  b.commit(3);
  ASSERT_NE(vehicles.playerVehicle(), nullptr);
  EXPECT_EQ(vehicles.playerVehicle()->object(), second);  // the later registration replaces
  frames(10);
  second.setActive(false);  // hidden: still the player, flag kept
  EXPECT_EQ(vehicles.playerVehicle()->object(), second);
  second.setActive(true);
  second.destroy();
  frames(1);
  EXPECT_EQ(vehicles.playerVehicle(), nullptr);  // gone with its object; no fallback to the first
  // Another player car is still in the scene here, so the null above comes from losing Second and
  // not from having no cars left.
  EXPECT_TRUE(first.present());
  EXPECT_TRUE(parked.present());
}

TEST_F(VehicleWorld, HiddenPlayerKeepsItsLastDriftFlag) {
  ground();
  SceneObject o = car("Car", {0, 0.5f, 0}, 0, true);
  b.commit(3);
  frames(30);  // settle on its springs
  // Throw it sideways: a slide far past the threshold.
  physics.setLinearVelocity(o, {12, 0, 12});
  // The car faces +z, so {12, 0, 12} is a slide at 45 degrees. Two frames are 1/30 s, which reads
  // the flag while the slide is still fresh.
  frames(2);
  Vehicle* v = vehicles.playerVehicle();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->isDrifting());
  o.setActive(false);
  // Two seconds go by, time enough for a flag that was still being updated to change as the slide
  // died down.
  frames(120);
  EXPECT_TRUE(v->isDrifting());  // no steps while hidden
}

TEST_F(VehicleWorld, DriftFlagOnAThrownSlideOffAtRestAndInAStraightRoll) {
  ground();
  SceneObject o = car("Car", {0, 0.5f, 0}, 0, true);
  b.commit(3);
  frames(60);
  Vehicle* v = vehicles.playerVehicle();
  EXPECT_FALSE(v->isDrifting());  // at rest
  physics.setLinearVelocity(o, {0, 0, 20});
  frames(30);
  EXPECT_FALSE(v->isDrifting());  // rolling straight
  const float a = 30 * 3.14159265f / 180;
  // The car still faces +z, so this moves it 10 m/s sideways and 17.3 m/s forward, a slip of tan
  // 30° = 0.577.
  physics.setLinearVelocity(o, {20 * std::sin(a), 0, 20 * std::cos(a)});
  frames(2);
  EXPECT_TRUE(v->isDrifting());
}

// A chassis seen only through the body's calls: the tire rows go impulse by impulse.
class ThroughCalls final : public VehicleBody {
 public:
  // Forwards the plain calls to the wrapped chassis and overrides nothing else, so a controller
  // given this object cannot use the velocity copy.
  explicit ThroughCalls(VehicleBody& b) : b_(b) {}
  Vec3 position() const override { return b_.position(); }
  Quat rotation() const override { return b_.rotation(); }
  Vec3 linearVelocity() const override { return b_.linearVelocity(); }
  Vec3 angularVelocity() const override { return b_.angularVelocity(); }
  Vec3 velocityAt(Vec3 p) const override { return b_.velocityAt(p); }
  void applyImpulse(Vec3 j, Vec3 p) override { b_.applyImpulse(j, p); }
  float effectiveMass(Vec3 p, Vec3 d) const override { return b_.effectiveMass(p, d); }
  float mass() const override { return b_.mass(); }
  bool castRay(Vec3 from, Vec3 to, Vec3& hit, Vec3& normal, float& fraction) const override {
    return b_.castRay(from, to, hit, normal, fraction);
  }

 private:
  // A reference, not a copy: the wrapped chassis must outlive this object, and impulses land on
  // the same Bullet body.
  VehicleBody& b_;
};

// Compares x, y and z only, since the fourth float of a btVector3 is not part of the vector.
// Unlike ==, memcmp tells 0 from -0. The size assumes a Bullet build with single-precision
// scalars.
bool sameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0;
}

// The chassis takes the tire rows on a copy of its velocities; that copy must end where the
// body itself would, impulse by impulse, to the bit, or runs would change with the shortcut.
TEST_F(VehicleWorld, TireRowsOnTheChassisCopyEndWhereTheBodyWouldToTheBit) {
  ground();
  SceneObject o = car("Car", {0, 0.5f, 0}, 20, true);
  b.commit(3);
  frames(30);
  btRigidBody& body = *physics.bodyOf(o);
  struct Case {
    btVector3 velocity, spin;
    DriveControls controls;
  };
  // The car faces about 20 degrees from +z towards +x, so these world velocities meet it at an
  // angle: {9, 0, 12} points at 36.9 degrees, a slide of about 17 degrees to its heading.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {.throttle = 1}},
      {{3, -0.5f, 18}, {0, 0.8f, 0}, {.throttle = 0.6f, .steer = -1}},
      {{9, 0, 12}, {0.1f, -1.5f, 0}, {.steer = 0.8f, .handbrake = 1}},
      {{-2, 0.3f, -6}, {0, 0.2f, 0.4f}, {.brake = 1}},
  };
  int moved = 0;
  for (const Case& c : cases) {
    const btTransform pose = body.getWorldTransform();
    // Both runs start from copies of the same controller, so wheel spin and the rest of its state
    // begin equal, and the car's own controller is left as it was for the next case.
    CarController byCopy(*o.get<Car>()->controller());
    CarController byCalls = byCopy;
    body.setLinearVelocity(c.velocity);
    body.setAngularVelocity(c.spin);
    BulletVehicleBody chassis(body, physics);
    byCopy.step(chassis, c.controls, kDt);
    // These must be copies. Bullet's getters return references into the body, and holding those
    // would compare the second run with itself.
    const btVector3 v = body.getLinearVelocity(), w = body.getAngularVelocity();

    // Puts back everything the first run started from; a difference in input would show up as a
    // difference in bits.
    body.setWorldTransform(pose);
    body.setLinearVelocity(c.velocity);
    body.setAngularVelocity(c.spin);
    ThroughCalls calls(chassis);
    byCalls.step(calls, c.controls, kDt);
    EXPECT_TRUE(sameBits(v, body.getLinearVelocity()));
    EXPECT_TRUE(sameBits(w, body.getAngularVelocity()));
    for (int i = 0; i < CarController::kWheels; ++i)
      EXPECT_EQ(byCopy.wheel(i).spin, byCalls.wheel(i).spin) << "wheel " << i;
    // The world is not stepped in this loop, so a velocity other than c.velocity can only come
    // from the controller. Without this count, two runs that both did nothing would pass.
    moved += !sameBits(v, c.velocity) ? 1 : 0;
  }
  EXPECT_EQ(moved, 4);  // every case had its wheels on the ground and forces to solve
}

TEST_F(VehicleWorld, ParkedCarDoesNotCreep) {
  ground();
  SceneObject o = car("Car", {0, 0.5f, 0}, 30, true);
  b.commit(3);
  frames(60);
  const Vec3 settled = o.position();
  bool flagged = false;
  // The flag is read after every frame, so a flicker that ends before the last frame is still
  // caught.
  for (int i = 0; i < 300; ++i) {
    frames(1);
    flagged |= vehicles.playerVehicle()->isDrifting();
  }
  const Vec3 moved = o.position() - settled;
  // Height is left out, as the springs may still move the body a little. One centimetre in five
  // seconds allows a mean creep of 2 mm/s.
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.01f);
  EXPECT_FALSE(flagged);
}

TEST_F(VehicleWorld, CrashesCountOnlyAtOrAboveTheMinimumImpactAndOnlyForThePlayer) {
  struct Case {
    float speed;
    bool player;
    std::size_t crashes;
  } cases[] = {{10, true, 1}, {3, true, 0}, {10, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    // The handler keeps appending, so each row starts from none. The count then takes in the drop
    // onto the ground as well, which must not be reported as a crash.
    crashes.clear();
    ground();
    box("Wall", {0, 1, 12}, {20, 2, 1});
    SceneObject o = car("Car", {0, 0.5f, 0}, 0, c.player);
    b.commit(3);
    frames(30);
    // The wall's near face is at z = 11.5, so at 10 m/s the car reaches it well within the 240
    // frames. At 3 m/s an impact stays below the minimum of 5.
    physics.setLinearVelocity(o, {0, 0, c.speed});
    frames(240);
    EXPECT_EQ(crashes.size(), c.crashes);
    for (const auto& k : crashes) {
      EXPECT_EQ(k.other, "Wall");
      EXPECT_GE(k.impact, 5.0f);
      EXPECT_EQ(k.vehicle, vehicles.playerVehicle());
    }
  }
}

}  // namespace
}  // namespace drift

namespace drift {
namespace {

TEST_F(VehicleWorld, TheCarChosenInTheGarageIsThePlayersCarOnTheTrack) {
  CarLineup::chosenCarIndex = 7;
  ground();
  SceneObject o = car("Car", {0, 0.5f, 0}, 0, true);
  // Must be set before the commit, which is when the index is resolved: -1 gives way to the chosen
  // 7, and entry 7 of the catalog then supplies the mass and collider size. The catalog needs at
  // least eight cars.
  o.get<Car>()->carIndex = -1;  // as on a track: whichever car was chosen
  b.commit(3);
  const Car* c = o.get<Car>();
  EXPECT_EQ(c->resolvedIndex(), 7);
  EXPECT_EQ(o.get<RigidBody>()->mass, cars[7].body.mass);
  EXPECT_EQ(o.get<ColliderShape>()->size, cars[7].body.colliderSize);
  // The choice is static and would carry over into later tests. The checks above are non-fatal, so
  // this line is reached even when one fails.
  CarLineup::chosenCarIndex = -1;
}

}  // namespace
}  // namespace drift

namespace drift {
namespace {

// The renderer and the sound see cars only through their snapshots: these must list the cars
// in scene order while they exist, and hold what the last step left in the controller and
// the object.
TEST_F(VehicleWorld, SnapshotsListTheCarsAndHoldWhatEachStepLeft) {
  ground();
  SceneObject parked = car("Parked", {-5, 0.5f, 0}, 0, false);
  SceneObject o = car("Car", {0, 0.5f, 0}, 30, true);
  b.commit(3);
  ASSERT_EQ(vehicles.carSnapshots().size(), 2u);
  EXPECT_EQ(vehicles.carSnapshots()[0]->object, parked);
  EXPECT_FALSE(vehicles.carSnapshots()[0]->player);
  // Refers to the snapshot itself and not to its slot in the list, and is read again after each
  // moment below to see the new values.
  const CarSnapshot& s = *vehicles.carSnapshots()[1];
  EXPECT_TRUE(s.player);

  const Car& c = *o.get<Car>();
  const CarController& cc = *c.controller();
  struct Moment {
    const char* name;
    Vec3 velocity;  // thrown at the start
    int frames;
  };
  const Moment moments[] = {{"settled", {0, 0, 0}, 30}, {"sliding", {12, 0, 12}, 2}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    physics.setLinearVelocity(o, m.velocity);
    frames(m.frames);
    // Exact equality is meant here and below: a snapshot taken a step early or late would differ
    // while the car is sliding.
    EXPECT_EQ(s.position, o.position());
    EXPECT_EQ(s.rotation, o.rotation());
    EXPECT_EQ(s.rpm, cc.rpm());
    EXPECT_EQ(s.gear, cc.gear());
    EXPECT_EQ(s.resolvedIndex, c.resolvedIndex());
    EXPECT_EQ(s.restLength, cc.params().wheels.restLength);
    for (int i = 0; i < CarController::kWheels; ++i) {
      const WheelState& w = cc.wheel(i);
      const WheelSnapshot& ws = s.wheels[static_cast<std::size_t>(i)];
      EXPECT_EQ(ws.hardpoint, cc.hardpoint(i)) << "wheel " << i;
      EXPECT_EQ(ws.contact, w.contact) << "wheel " << i;
      EXPECT_EQ(ws.point, w.point) << "wheel " << i;
      EXPECT_EQ(ws.combinedSlip, w.combinedSlip) << "wheel " << i;
      EXPECT_EQ(ws.slidingSpeed, w.slidingSpeed) << "wheel " << i;
      EXPECT_EQ(ws.suspensionLength, w.suspensionLength) << "wheel " << i;
      EXPECT_EQ(ws.spinAngle, w.spinAngle) << "wheel " << i;
      // The wheel hangs below its hardpoint along the car's own down axis: the suspension length
      // is taken off in body space, and the result is then turned and moved into the world.
      const Vec3 centre =
          o.position() + o.rotation() * (cc.hardpoint(i) - Vec3{0, w.suspensionLength, 0});
      EXPECT_LT(length(ws.position - centre), 1e-4f) << "wheel " << i;
    }
  }
  // Shows that the comparisons above covered a wheel on the ground, and not just contact fields
  // left at their initial values.
  EXPECT_TRUE(s.wheels[CarSnapshot::kRearLeft].contact);

  parked.destroy();
  frames(1);
  ASSERT_EQ(vehicles.carSnapshots().size(), 1u);
  EXPECT_EQ(vehicles.carSnapshots()[0]->object, o);
}

// Without a track, the autopilot drives a curve through the lap's markers: the objects with
// their tag, whatever they are named.
TEST_F(VehicleWorld, WithoutATrackTheAutopilotsPathComesFromTheTaggedMarkers) {
  struct Row {
    const char* tag;
    bool path;
  } rows[] = {{kLapMarkerTag, true}, {"Untagged", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    ground();
    // Four points on a circle of radius 30 around {30, 0, 30}. They share one name, so only the
    // tag can tell the two rows apart. The car starts at the first point, facing along the circle.
    const Vec3 at[] = {{0, 0, 30}, {30, 0, 60}, {60, 0, 30}, {30, 0, 0}};
    for (const Vec3& p : at) {
      SceneGraph::ObjectDesc d;
      d.name = "Point1";
      d.tag = row.tag;
      d.position = p;
      rt.stageObject(d);
    }
    car("Car", {0, 0.5f, 30}, 0, true);
    vehicles.setAutopilot(true);
    b.commit(3);
    frames(1);
    // The second row expects no path, so it relies on the first row's tagged markers being gone
    // after the new commit.
    EXPECT_EQ(vehicles.autopilotState().hasPath(), row.path);
    vehicles.setAutopilot(false);
  }
}

}  // namespace
}  // namespace drift
