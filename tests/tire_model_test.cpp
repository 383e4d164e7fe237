// The tire curve, combined slip, friction circle, load sensitivity and crawl hold; the sideways
// slip at a contact and the drift flag built on it.
#include "vehicle/tire_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math.h"
#include "vehicle/drift_detector.h"

namespace drift {
namespace {

constexpr float kPi = 3.14159265358979323846f;
float rad(float deg) { return deg * kPi / 180.0f; }

TEST(TireModelTest, CurvePeaksAtCombinedSlipOneForAnyShape) {
  for (float c : {1.2f, 1.4f, 1.7f, 1.9f}) {
    CarTireParams p;
    p.shape = c;
    TireModel tire(p);
    EXPECT_NEAR(tire.shape(1.0f), 1.0f, 1e-6f) << "C = " << c;
    for (float rho : {0.5f, 0.9f, 0.99f, 1.01f, 1.1f, 2.0f, 10.0f})
      EXPECT_LT(tire.shape(rho), tire.shape(1.0f)) << "C = " << c << ", rho = " << rho;
    EXPECT_EQ(tire.shape(0), 0);
  }
}

TEST(TireModelTest, SlidingPlateauIsSinOfCTimesHalfPi) {
  CarTireParams p;  // C = 1.4: the plateau is 0.81 of the peak
  TireModel tire(p);
  EXPECT_NEAR(tire.shape(1e5f), std::sin(0.7f * kPi), 1e-4f);
  EXPECT_NEAR(std::sin(0.7f * kPi), 0.809f, 1e-3f);
  // The same through the force: a rear tire sliding far sideways keeps 81 % of its peak.
  float load = p.referenceLoad;
  float peak = tire.limits(0, p.peakSlip, load, 1).lateral;
  float sliding = tire.limits(0, 1e4f * p.peakSlip, load, 1).lateral;
  EXPECT_NEAR(sliding / peak, 0.809f, 1e-3f);
  EXPECT_NEAR(peak, p.mu * load, 1e-2f);
}

TEST(TireModelTest, FrictionCircleSharesForceByEachSlipsPartOfRho) {
  CarTireParams p;
  TireModel tire(p);
  const float load = p.referenceLoad;
  const float full = p.mu * load;  // μ at the reference load
  struct Case {
    float a, b;  // κ/κ_p and s/s_p
  } cases[] = {{1, 0}, {0, 1}, {0.6f, 0.8f}, {-0.6f, 0.8f}, {0.8f, -0.6f}, {3, 4}, {0.1f, 0.05f}};
  for (const auto& c : cases) {
    TireLimits l = tire.limits(c.a * p.peakSlipRatio, c.b * p.peakSlip, load, 1);
    float rho = std::hypot(c.a, c.b);
    float total = full * tire.shape(rho);
    EXPECT_NEAR(l.combinedSlip, rho, 1e-5f);
    EXPECT_NEAR(l.longitudinal, total * std::fabs(c.a) / rho, 0.05f) << c.a << ", " << c.b;
    EXPECT_NEAR(l.lateral, total * std::fabs(c.b) / rho, 0.05f) << c.a << ", " << c.b;
    EXPECT_NEAR(std::hypot(l.longitudinal, l.lateral), total, 0.05f);
  }
  // Wheelspin takes the lateral grip away: the same sideways slip keeps less and less of it.
  float s = 0.5f * p.peakSlip;
  float grip = tire.limits(0, s, load, 1).lateral;
  float spinning = tire.limits(4 * p.peakSlipRatio, s, load, 1).lateral;
  EXPECT_LT(spinning, 0.2f * grip);
  // No slip, no force.
  TireLimits none = tire.limits(0, 0, load, 1);
  EXPECT_EQ(none.longitudinal, 0);
  EXPECT_EQ(none.lateral, 0);
}

TEST(TireModelTest, FrictionFallsWithLoadAndScalesWithGrip) {
  CarTireParams p;
  TireModel tire(p);
  struct Case {
    float load, grip, mu;
  } cases[] = {
      {p.referenceLoad, 1, p.mu},
      {2 * p.referenceLoad, 1, p.mu * (1 - p.loadSensitivity)},
      {0.5f * p.referenceLoad, 1, p.mu * (1 + 0.5f * p.loadSensitivity)},
      {p.referenceLoad, 0.97f, 0.97f * p.mu},
      // Loads beyond the cap count as the cap.
      {3 * p.maxLoad, 1, p.mu * (1 - p.loadSensitivity * (p.maxLoad / p.referenceLoad - 1))},
  };
  for (const auto& c : cases) EXPECT_NEAR(tire.friction(c.load, c.grip), c.mu, 1e-5f) << c.load;
  EXPECT_NEAR(tire.limits(0, 1e4f, 3 * p.maxLoad, 1).lateral,
              tire.limits(0, 1e4f, p.maxLoad, 1).lateral, 1e-2f);
}

TEST(TireModelTest, CrawlHoldsLikeStaticFrictionOnlyNearAStandstill) {
  CarTireParams p;
  TireModel tire(p);
  EXPECT_EQ(tire.crawl(0), 1);
  EXPECT_NEAR(tire.crawl(0.5f * p.crawlSpeed), 0.5f, 1e-6f);
  EXPECT_EQ(tire.crawl(p.crawlSpeed), 0);
  EXPECT_EQ(tire.crawl(10), 0);

  const float load = p.referenceLoad;
  TireLimits tiny = tire.limits(1e-4f, 1e-4f, load, 1);
  TireLimits held = tire.withCrawl(tiny, load, 0);
  EXPECT_NEAR(held.longitudinal, tiny.friction * load, 1e-2f);
  EXPECT_NEAR(held.lateral, tiny.friction * load, 1e-2f);
  TireLimits half = tire.withCrawl(tiny, load, 0.5f * p.crawlSpeed);
  EXPECT_NEAR(half.lateral, 0.5f * tiny.friction * load, 1e-2f);
  // At speed the curve is left alone.
  TireLimits moving = tire.limits(0.05f, 0.05f, load, 1);
  TireLimits after = tire.withCrawl(moving, load, 2 * p.crawlSpeed);
  EXPECT_EQ(after.longitudinal, moving.longitudinal);
  EXPECT_EQ(after.lateral, moving.lateral);
}

TEST(TireModelTest, SlipRatioUsesTheSameFloorAsSidewaysSlip) {
  struct Case {
    float surface, vLong, kappa;
  } cases[] = {
      {11, 10, 0.1f},   // spinning 10 % fast
      {0, 10, -1},      // locked
      {0.5f, 0, 0.5f},  // pulling away: divided by the floor, not by zero
      {-10, -10, 0},    // rolling backward
      {0.2f, 0.1f, 0.1f},
  };
  for (const auto& c : cases) EXPECT_NEAR(slipRatio(c.surface, c.vLong, 1), c.kappa, 1e-6f);
}

// A contact sliding at `angle` from its heading at `speed`, on flat ground.
ContactSlip slideAt(float speed, float angleDeg) {
  ContactFrame f = contactFrame({0, 1, 0}, {0, 0, 1});
  Vec3 v = Vec3{std::sin(rad(angleDeg)), 0, std::cos(rad(angleDeg))} * speed;
  return contactSlip(v, f, 1.0f);
}

TEST(DriftDetectorTest, SlipIsTheSameAtAnySpeedForTheSameAngle) {
  DriftDetector detector(0.25f);
  struct Case {
    float angle, slip;
    bool drifting;
  } cases[] = {{10, 0.176f, false}, {20, 0.364f, true}, {-20, -0.364f, true}, {14, 0.249f, false}};
  for (const auto& c : cases) {
    for (float speed : {1.5f, 3.0f, 10.0f, 30.0f}) {
      ContactSlip s = slideAt(speed, c.angle);
      EXPECT_NEAR(s.slip, std::tan(rad(c.angle)), 1e-5f) << c.angle << "° at " << speed;
      EXPECT_NEAR(s.slip, c.slip, 5e-4f);
      RearWheelSlip rear[2] = {{true, s.slip}, {true, 0}};
      EXPECT_EQ(detector.update(rear), c.drifting) << c.angle << "° at " << speed;
    }
  }
}

TEST(DriftDetectorTest, SlipFadesLinearlyBelowTheFloorSpeed) {
  // Below 1 m/s forward the slip is v_lat / 1 m/s, so it shrinks with the speed.
  const float angle = 40;
  float atFloor = std::sin(rad(angle)) * 1.0f;
  for (float speed : {0.0f, 0.25f, 0.5f, 1.0f, 1.2f}) {
    ContactSlip s = slideAt(speed, angle);
    ASSERT_LT(s.vLong, 1.0f);
    EXPECT_NEAR(s.slip, atFloor * speed, 1e-5f) << speed;
  }
  // Jitter on a parked car reads as nothing.
  EXPECT_NEAR(sidewaysSlip(1e-4f, 1e-5f, 1.0f), 1e-4f, 1e-9f);
}

TEST(DriftDetectorTest, ThresholdIsStrictAndAirborneWheelsDoNotCount) {
  DriftDetector detector(0.25f);
  struct Case {
    RearWheelSlip left, right;
    bool drifting;
  } cases[] = {
      {{true, 0.25f}, {true, 0.25f}, false},   // exactly at the threshold
      {{true, 0.2501f}, {true, 0}, true},      // just over it
      {{true, 0}, {true, -0.2501f}, true},     // either side, either direction
      {{true, -0.25f}, {true, 0.1f}, false},   // exactly, the other way
      {{false, 0.9f}, {true, 0.1f}, false},    // the sliding wheel is in the air
      {{false, 2.0f}, {false, -2.0f}, false},  // both in the air
      {{false, 2.0f}, {true, 0.3f}, true},     // one down and sliding is enough
  };
  for (const auto& c : cases) {
    RearWheelSlip rear[2] = {c.left, c.right};
    EXPECT_EQ(detector.update(rear), c.drifting) << c.left.slip << ", " << c.right.slip;
    EXPECT_EQ(detector.isDrifting(), c.drifting);
  }
}

TEST(DriftDetectorTest, ContactFrameLiesInTheGroundPlane) {
  // A 10° bank and a heading that points into it: lon is flattened onto the ground and
  // lat = n × lon is the right-hand side seen from above.
  Vec3 n = Quat::axisAngle({0, 0, 1}, 10) * Vec3{0, 1, 0};
  Vec3 heading = normalized({0.3f, -0.2f, 1});
  ContactFrame f = contactFrame(n, heading);
  EXPECT_NEAR(dot(f.lon, n), 0, 1e-6f);
  EXPECT_NEAR(length(f.lon), 1, 1e-6f);
  EXPECT_NEAR(dot(f.lat, n), 0, 1e-6f);
  EXPECT_NEAR(dot(f.lat, f.lon), 0, 1e-6f);
  EXPECT_GT(dot(f.lon, heading), 0.9f);
  ContactFrame flat = contactFrame({0, 1, 0}, {0, 0, 1});
  EXPECT_NEAR(flat.lat.x, 1, 1e-6f);  // +x is right in our world
  // Moving along the ground's normal is neither forward nor sideways.
  ContactSlip up = contactSlip(n * 3.0f, f, 1.0f);
  EXPECT_NEAR(up.vLong, 0, 1e-6f);
  EXPECT_NEAR(up.slip, 0, 1e-6f);
}

}  // namespace
}  // namespace drift
