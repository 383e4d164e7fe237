/*
 * Turns angles or a direction into quaternions, and reads angles back by rotating the basis axes
 * and measuring where they land.
 */
#include "core/math.h"

#include <cmath>

namespace drift {

namespace {
float wrap360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-6 rounds to exactly 360 in the addition above, and this brings it
  // back to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Vec3 normalized(Vec3 v) {
  float len = length(v);
  if (len <= 0) return {};
  return v * (1.0f / len);
}

Quat Quat::axisAngle(Vec3 a, float degrees) {
  float h = degrees * kDegToRad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::euler(Vec3 d) {
  return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

Quat Quat::lookRotation(Vec3 forward) {
  Vec3 f = normalized(forward);
  if (f == Vec3{}) return {};
  float yaw = std::atan2(f.x, f.z) * kRadToDeg;
  // Positive pitch looks down, hence the minus. Rounding can push a unit vector's y just past 1,
  // where asin would give NaN.
  float pitch = std::asin(clamp(-f.y, -1.0f, 1.0f)) * kRadToDeg;
  return euler({pitch, yaw, 0});
}

Vec3 Quat::eulerAngles() const {
  Vec3 f = *this * Vec3{0, 0, 1};
  Vec3 r = *this * Vec3{1, 0, 0};
  Vec3 u = *this * Vec3{0, 1, 0};
  float pitch = std::asin(clamp(-f.y, -1.0f, 1.0f));
  float yaw, roll;
  // Near 90 degrees of pitch f.x and f.z almost vanish, so a yaw taken from them would be noise.
  if (std::cos(pitch) > 1e-4f) {
    yaw = std::atan2(f.x, f.z);
    roll = std::atan2(r.y, u.y);
  } else {
    // Looking straight up or down: yaw and roll are one turn; report it all as yaw.
    roll = 0;
    yaw = std::atan2(-r.z, r.x);
  }
  return {wrap360(pitch * kRadToDeg), wrap360(yaw * kRadToDeg), wrap360(roll * kRadToDeg)};
}

// Keep the threshold and the formulas identical to those in eulerAngles(), or the two yaws stop
// matching bit for bit.
float Quat::eulerYaw() const {
  // As eulerAngles() finds it.
  Vec3 f = *this * Vec3{0, 0, 1};
  float pitch = std::asin(clamp(-f.y, -1.0f, 1.0f));
  if (std::cos(pitch) > 1e-4f) return wrap360(std::atan2(f.x, f.z) * kRadToDeg);
  Vec3 r = *this * Vec3{1, 0, 0};
  return wrap360(std::atan2(-r.z, r.x) * kRadToDeg);
}

}  // namespace drift
