// A car driven into a track's barrier at the speeds the cars reach, square on and glancing,
// with and without steering, and sliding into it sideways while it turns, as a drift that runs
// wide does: it slides along or stops, stays on its wheels inside the walls, and is never
// thrown up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/track.h"
#include "core/track_geometry.h"
#include "support/track_scene.h"
#include "vehicle/car.h"

namespace drift {
namespace {

constexpr float kH = 1.0f / 60;

float distanceToLine(const std::vector<Vec3>& line, Vec3 p) {
  float best = 1e30f;
  for (const Vec3& q : line) best = std::min(best, length(Vec3{p.x - q.x, 0, p.z - q.z}));
  return best;
}

TEST(BarrierHitTest, ACarDrivenIntoTheWallStaysUprightOnTheRoad) {
  // The travel's angle to the wall; the heading turned from the travel (a slide) and the yaw
  // rate the car brings to the wall.
  const struct {
    float speed, angleDeg, steer, slipDeg = 0, yawRate = 0;
  } cases[] = {{45, 15, 0},         {45, 15, 1},           {45, 30, 0},         {45, 30, 1},
               {45, 60, 0},         {45, 90, 0},           {35, 15, 1},         {35, 30, 0},
               {20, 30, 0},         {30, 8, -1, -25, 1},   {30, 8, -1, -10, 1}, {30, 15, 1, 40, -1},
               {35, 15, 1, 40, -1}, {35, 25, -1, -40, -1}, {35, 25, -1, -25, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/s at " << c.angleDeg << "°, steer " << c.steer
                                    << ", slip " << c.slipDeg << "°, yaw rate " << c.yawRate);
    test::LoadedScene scene(3);  // the start straight, the wall 7 m to the right
    Runtime& rt = scene.runtime;
    rt.frame(kH);
    SceneObject trackObject = rt.graph().find("Track");
    const std::vector<Vec3> centre = trackGeometry(*trackObject.get<Track>(), trackObject).center;
    const float halfWidth = trackObject.get<Track>()->roadWidth / 2;
    Car* car = scene.vehicles.cars().at(0);
    SceneObject o = car->object();
    const Vec3 start = o.position(), ahead = o.rotation() * Vec3{0, 0, 1};
    const float travel = std::atan2(ahead.x, ahead.z) + c.angleDeg * kDegToRad;
    scene.stepper.placeAtRest(o, start, travel + c.slipDeg * kDegToRad);
    scene.physics.setLinearVelocity(o, Vec3{std::sin(travel), 0, std::cos(travel)} * c.speed);
    scene.physics.setAngularVelocity(o, Vec3{0, c.yawRate, 0});
    car->controller()->reset(c.speed);
    rt.input().drive.throttle = 1;
    rt.input().drive.steer = c.steer;

    float highest = 0, onSide = 0, longestOnSide = 0;
    for (int i = 0; i < 240; ++i) {
      rt.frame(kH);
      const Vec3 up = o.rotation() * Vec3{0, 1, 0};
      highest = std::max(highest, o.position().y - start.y);
      onSide = up.y < 0.5f ? onSide + kH : 0;
      longestOnSide = std::max(longestOnSide, onSide);
    }
    EXPECT_LT(highest, 1.0f) << "thrown up";
    EXPECT_LT(longestOnSide, 0.5f);
    EXPECT_GT((o.rotation() * Vec3{0, 1, 0}).y, 0.9f) << "upright at the end";
    EXPECT_LT(distanceToLine(centre, o.position()), halfWidth) << "inside the walls";
  }
}

}  // namespace
}  // namespace drift
