#include "vehicle/car_params.h"

#include <cmath>

namespace drift {

float peakPowerKw(const CarEngineParams& e) {
  float most = 0;
  const int n =
      e.pointCount < CarEngineParams::kMaxPoints ? e.pointCount : CarEngineParams::kMaxPoints;
  for (int i = 0; i < n; ++i) {
    const TorquePoint& t = e.torqueCurve[static_cast<std::size_t>(i)];
    most = std::fmax(most, t.torque * e.torqueScale * t.rpm * (2 * kPi / 60) / 1000);
  }
  return most;
}

Vec3 boxInertia(float mass, Vec3 size) {
  float k = mass / 12.0f;
  float xx = size.x * size.x, yy = size.y * size.y, zz = size.z * size.z;
  return {k * (yy + zz), k * (xx + zz), k * (xx + yy)};
}

// The static load splits in inverse proportion to the distances: more weight in front means the
// centre of mass sits nearer the front axle.
float frontAxleOffset(const CarChassisParams& c) { return (1.0f - c.frontWeight) * c.wheelbase; }
float rearAxleOffset(const CarChassisParams& c) { return c.frontWeight * c.wheelbase; }

}  // namespace drift
