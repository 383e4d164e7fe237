// The car controller on a rigid box over a flat (or tilted) ground plane: parking, launching,
// cornering and sliding, read through the drift flag and the wheel states.
#include "vehicle/car_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math.h"
#include "support/allocation_counter.h"

namespace drift {
namespace {

constexpr float kH = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979323846f;
const Vec3 kGravity{0, -9.81f, 0};

float rad(float deg) { return deg * kPi / 180.0f; }

// A rigid box over an infinite plane through the origin. It integrates like the physics world
// does after the controller's step: gravity into the velocity, then the position, then the
// orientation from the angular velocity. Nothing but the wheel rays touches the ground.
class BoxOnPlane final : public VehicleBody {
 public:
  BoxOnPlane(float mass, Vec3 inertia, Vec3 groundNormal)
      : mass_(mass), inertia_(inertia), ground_(normalized(groundNormal)) {}

  Vec3 pos;
  Quat rot;
  Vec3 vel;
  Vec3 angVel;

  Vec3 position() const override { return pos; }
  Quat rotation() const override { return rot; }
  Vec3 linearVelocity() const override { return vel; }
  Vec3 angularVelocity() const override { return angVel; }
  Vec3 velocityAt(Vec3 p) const override { return vel + cross(angVel, p - pos); }
  void applyImpulse(Vec3 j, Vec3 p) override {
    vel = vel + j * (1.0f / mass_);
    angVel = angVel + invInertia(cross(p - pos, j));
  }
  float effectiveMass(Vec3 p, Vec3 d) const override {
    Vec3 r = p - pos;
    return 1.0f / (1.0f / mass_ + dot(d, cross(invInertia(cross(r, d)), r)));
  }
  float mass() const override { return mass_; }
  bool castRay(Vec3 from, Vec3 to, Vec3& hit, Vec3& normal, float& fraction) const override {
    float a = dot(ground_, from), b = dot(ground_, to);
    if (a < 0 || b > 0 || a == b) return false;
    fraction = a / (a - b);
    hit = from + (to - from) * fraction;
    normal = ground_;
    return true;
  }

  void integrate(float h) {
    vel = vel + kGravity * h;
    pos = pos + vel * h;
    Quat spin = Quat{angVel.x, angVel.y, angVel.z, 0} * rot;
    Quat q{rot.x + 0.5f * h * spin.x, rot.y + 0.5f * h * spin.y, rot.z + 0.5f * h * spin.z,
           rot.w + 0.5f * h * spin.w};
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    rot = {q.x / n, q.y / n, q.z / n, q.w / n};
  }

  Vec3 ground() const { return ground_; }

 private:
  Vec3 invInertia(Vec3 v) const {
    Vec3 l = inverse(rot) * v;
    return rot * Vec3{l.x / inertia_.x, l.y / inertia_.y, l.z / inertia_.z};
  }

  float mass_;
  Vec3 inertia_;
  Vec3 ground_;
};

// One car on its plane, stepped like the world steps it: controller, integration, post-step.
struct Drive {
  // `slopeDeg` tilts the ground about x, so the car faces straight down (or up) the slope.
  explicit Drive(const CarParams& params = CarParams{}, float slopeDeg = 0, Vec3 velocity = {},
                 float headingDeg = 0)
      : tilt(Quat::axisAngle({1, 0, 0}, slopeDeg)),
        body(params.body.mass, carInertia(params), tilt * Vec3{0, 1, 0}),
        car(params) {
    body.rot = tilt * Quat::axisAngle({0, 1, 0}, headingDeg);
    body.pos = tilt * Vec3{0, params.chassis.comHeight, 0};
    body.vel = velocity;
    car.reset(dot(velocity, forward()));
    start = body.pos;
  }

  void step(const DriveControls& in) {
    car.step(body, in, kH);
    body.integrate(kH);
    car.postStep(body);
    everDrifted = everDrifted || car.isDrifting();
    for (int w = CarController::kRearLeft; w <= CarController::kRearRight; ++w) {
      maxRearSlip = std::max(maxRearSlip, std::fabs(car.wheel(w).slip));
      maxRearKappa = std::max(maxRearKappa, car.wheel(w).slipRatio);
    }
    float heading = headingDeg();
    float turn = heading - lastHeading;
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    turned += turn;
    lastHeading = heading;
  }
  void run(const DriveControls& in, float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kH)); ++i) step(in);
  }

  Vec3 forward() const { return body.rot * Vec3{0, 0, 1}; }
  float headingDeg() const {
    Vec3 f = inverse(tilt) * forward();
    return std::atan2(f.x, f.z) * 180 / kPi;
  }
  // How far the centre of mass has moved along the ground since the start.
  float crept() const {
    Vec3 d = body.pos - start;
    Vec3 n = body.ground();
    return length(d - n * dot(d, n));
  }

  Quat tilt;
  BoxOnPlane body;
  CarController car;
  Vec3 start;
  bool everDrifted = false;
  float maxRearSlip = 0;
  float maxRearKappa = 0;
  float turned = 0;  // degrees of heading, summed
  float lastHeading = 0;
};

DriveControls controls(float throttle, float steer = 0, float brake = 0, float handbrake = 0) {
  DriveControls c;
  c.throttle = throttle;
  c.steer = steer;
  c.brake = brake;
  c.handbrake = handbrake;
  return c;
}

TEST(CarControllerTest, ParkedCarDoesNotCreep) {
  struct Case {
    const char* what;
    float slope, heading;
    DriveControls in;
  } cases[] = {
      {"flat, no controls", 0, 0, controls(0)},
      {"flat, turned", 0, 37, controls(0)},
      {"10° slope, nose down, brakes", 10, 0, controls(0, 0, 1, 1)},
      {"10° slope, nose up, brakes", -10, 0, controls(0, 0, 1, 1)},
      {"10° slope, nose down, handbrake only", 10, 0, controls(0, 0, 0, 1)},
  };
  for (const auto& c : cases) {
    Drive d(CarParams{}, c.slope, {}, c.heading);
    d.run(c.in, 5);
    EXPECT_LT(d.crept(), 0.01f) << c.what;
    EXPECT_FALSE(d.everDrifted) << c.what;
    EXPECT_EQ(d.car.gear(), 1) << c.what;
  }
}

TEST(CarControllerTest, ParkedWheelsCarryTheWeightInTheCarsSplit) {
  CarParams p;
  p.chassis.frontWeight = 0.55f;
  Drive d(p);
  d.run(controls(0), 3);
  float front = 0, rear = 0;
  for (int w = 0; w < CarController::kWheels; ++w) {
    const WheelState& s = d.car.wheel(w);
    EXPECT_TRUE(s.contact);
    EXPECT_NEAR(s.normal.y, 1, 1e-6f);
    EXPECT_NEAR(s.point.y, 0, 1e-4f);
    EXPECT_LT(s.slidingSpeed, 1e-3f);
    EXPECT_GT(s.suspensionLength, p.wheels.minLength);
    EXPECT_LT(s.suspensionLength, p.wheels.restLength);
    (w < CarController::kRearLeft ? front : rear) += s.load;
  }
  float weight = p.body.mass * 9.81f;
  EXPECT_NEAR(front + rear, weight, 0.01f * weight);
  EXPECT_NEAR(front / (front + rear), p.chassis.frontWeight, 0.01f);
}

TEST(CarControllerTest, FullThrottleLaunchStaysStraightAndNeverFlags) {
  Drive d;
  d.run(controls(1), 6);
  EXPECT_FALSE(d.everDrifted);
  EXPECT_LT(std::fabs(d.turned), 2.0f);
  EXPECT_LT(std::fabs(d.body.pos.x), 0.5f);
  EXPECT_GT(d.car.forwardSpeed(), 25);  // it did go: about 30 m/s after 6 s
  EXPECT_GE(d.car.gear(), 3);
  // The traction limiter kept the rear near its peak slip ratio the whole way.
  EXPECT_LT(d.maxRearKappa, 0.15f + CarParams{}.assists.tractionBand);

  // Without the limiter the same launch is wheelspin.
  CarParams raw;
  raw.assists.tractionLimiter = 0;
  Drive spin(raw);
  spin.run(controls(1), 2);
  EXPECT_GT(spin.maxRearKappa, 1.0f);
}

TEST(CarControllerTest, ThrownSlideSetsTheFlagAndTheAlignmentCatchesIt) {
  const float angle = 30;
  Vec3 velocity = Vec3{std::sin(rad(angle)), 0, std::cos(rad(angle))} * 20;
  Drive d(CarParams{}, 0, velocity);
  d.step(controls(0));
  EXPECT_TRUE(d.car.isDrifting());
  EXPECT_NEAR(d.car.wheel(CarController::kRearLeft).slip, std::tan(rad(angle)), 0.02f);
  EXPECT_NEAR(d.car.bodySlipAngle(), rad(angle), rad(1));
  // Hands off: the front wheels follow the travel and the slide dies out.
  d.run(controls(0), 3);
  EXPECT_FALSE(d.car.isDrifting());
  EXPECT_LT(std::fabs(d.car.bodySlipAngle()), rad(2));
}

TEST(CarControllerTest, SteadyGentleCornerNeverFlags) {
  CarParams p;
  Drive d(p, 0, {0, 0, 15});
  d.run(controls(0.3f, 0.15f), 5);
  EXPECT_FALSE(d.everDrifted);
  EXPECT_GT(d.turned, 45);  // a real corner, to the right
  // In grip the rear stays under the tire's peak slip.
  EXPECT_LT(d.maxRearSlip, p.tire.peakSlip);
  EXPECT_LT(std::fabs(d.car.bodySlipAngle()), rad(3));
}

TEST(CarControllerTest, HandbrakeEntrySetsTheFlagAndTheCarRecovers) {
  Drive d(CarParams{}, 0, {0, 0, 20});
  bool flagged = false;
  float worstSlip = 0;
  for (int i = 0; i < 360; ++i) {
    float t = i * kH;
    DriveControls in = controls(t > 0.4f && t < 2 ? 0.6f : 0, t < 1.5f ? 1 : 0, 0, t < 0.4f);
    d.step(in);
    if (t < 1) flagged = flagged || d.car.isDrifting();
    worstSlip = std::max(worstSlip, std::fabs(d.car.bodySlipAngle()));
  }
  EXPECT_TRUE(flagged);
  EXPECT_LT(worstSlip, rad(90)) << "no spin";
  EXPECT_GT(d.turned, 60);
  EXPECT_FALSE(d.car.isDrifting());
}

// On keys the throttle stays down through a handbrake tap: a 0.3 s tap must still lock the rear,
// not be eaten by the engine driving against it.
TEST(CarControllerTest, AHandbrakeTapAtFullThrottleLocksTheRearAxle) {
  Drive d(CarParams{}, 0, {0, 0, 20});
  float locked = 0;  // seconds of the tap with the rear axle stopped
  for (int i = 0; i < 18; ++i) {
    d.step(controls(1, 0, 0, 1));
    if (std::fabs(d.car.wheel(CarController::kRearLeft).spin) < 1) locked += kH;
  }
  EXPECT_GT(locked, 0.05f);
}

// Slides of every kind a player makes keep the gear they began in, and the engine never runs
// past its fuel cut: a power slide held with countersteer, a handbrake pull, a slide thrown at
// a wide angle with the throttle off.
TEST(CarControllerTest, ASlideKeepsItsGearAndTheRpmStaysUnderTheCut) {
  const struct {
    const char* name;
    float speed, angleDeg;
    DriveControls in;
    float seconds;
  } cases[] = {
      {"power slide", 24, 35, controls(1, -0.4f), 1.5f},
      {"handbrake pull", 26, 0, controls(0.5f, 1, 0, 1), 0.8f},
      {"thrown wide, lifted", 30, 50, controls(0, -0.6f), 1.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CarParams p;
    Vec3 v = Vec3{std::sin(rad(c.angleDeg)), 0, std::cos(rad(c.angleDeg))} * c.speed;
    Drive d(p, 0, v);
    d.car.reset(c.speed);  // rolling in the gear this speed holds
    const int gear = d.car.gear();
    ASSERT_GE(gear, 2);
    float slid = 0, maxRpm = 0;
    int lowest = gear;
    for (int i = 0; i < static_cast<int>(c.seconds / kH); ++i) {
      d.step(c.in);
      if (d.car.isDrifting()) slid += kH;
      maxRpm = std::max(maxRpm, d.car.rpm());
      lowest = std::min(lowest, d.car.gear());
    }
    EXPECT_GT(slid, 0.5f * c.seconds);  // it was a slide
    EXPECT_EQ(lowest, gear);
    EXPECT_LE(maxRpm, p.engine.fuelCutRpm);
  }
}

// On keys a late driver holds full lock too long one way, then the other, at full throttle. The
// slide guard keeps each swing inside its band and the car at speed; without it the same keys
// swing the car past the band and scrub the speed away, the weave that kept a clumsy driver in
// first gear round a whole lap.
TEST(CarControllerTest, TheSlideGuardStopsAKeyboardOverCorrectionFromSwingingTheCarRound) {
  const struct { float speed, holdSeconds; } cases[] = {{12, 1.2f}, {16, 1.6f}, {20, 1.2f}};
  struct Result {
    float maxSlipDeg = 0, endSpeed = 0;
  };
  auto weave = [](const CarParams& p, float speed, float hold) {
    Drive d(p, 0, {0, 0, speed});
    Result r;
    for (int i = 0; i < 360; ++i) {
      const bool left = static_cast<int>(i * kH / hold) % 2 == 0;
      d.step(controls(1, left ? -1.0f : 1.0f));
      r.maxSlipDeg = std::max(r.maxSlipDeg, std::fabs(d.car.bodySlipAngle()) * 180 / kPi);
    }
    r.endSpeed = d.car.speed();
    return r;
  };
  CarParams guarded, bare;
  bare.assists.slideGuard = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/s, " << c.holdSeconds << " s a key");
    const Result on = weave(guarded, c.speed, c.holdSeconds);
    const Result off = weave(bare, c.speed, c.holdSeconds);
    EXPECT_LT(on.maxSlipDeg, guarded.assists.slideGuardEnd);
    EXPECT_GT(off.maxSlipDeg, guarded.assists.slideGuardEnd);
    EXPECT_GT(on.endSpeed, off.endSpeed + 3);
  }
}

TEST(CarControllerTest, AirborneRearWheelsDoNotFlag) {
  // Sliding sideways a metre above the ground: no wheel reaches it.
  Drive d(CarParams{}, 0, {8, 0, 10});
  d.body.pos.y += 1.0f;
  d.step(controls(0));
  for (int w = 0; w < CarController::kWheels; ++w) EXPECT_FALSE(d.car.wheel(w).contact);
  EXPECT_FALSE(d.car.isDrifting());
}

TEST(CarControllerTest, SameInputsGiveTheSameCar) {
  auto drive = [] {
    Drive d(CarParams{}, 0, {0, 0, 18});
    for (int i = 0; i < 240; ++i) d.step(controls(1, i < 60 ? -1 : 0.4f, 0, i > 20 && i < 40));
    return d;
  };
  Drive a = drive(), b = drive();
  EXPECT_EQ(a.body.pos, b.body.pos);
  EXPECT_EQ(a.body.rot, b.body.rot);
  EXPECT_EQ(a.body.vel, b.body.vel);
  EXPECT_EQ(a.car.wheel(CarController::kRearRight).spin,
            b.car.wheel(CarController::kRearRight).spin);
}

TEST(CarControllerTest, StepsAllocateNothing) {
  Drive d(CarParams{}, 0, {0, 0, 10});
  d.run(controls(1, 0.5f), 0.5f);
  long long before = test::allocationCount();
  for (int i = 0; i < 600; ++i) d.step(controls(1, i % 120 < 60 ? 1 : -1, 0, i % 200 < 10));
  EXPECT_EQ(test::allocationCount() - before, 0);
}

}  // namespace
}  // namespace drift
