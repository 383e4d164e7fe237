#include "core/math.h"

#include <cmath>

namespace drift {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float wrap360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float distance(Vec2 a, Vec2 b) { return length(a - b); }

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
  float pitch = std::asin(clamp(-f.y, -1.0f, 1.0f)) * kRadToDeg;
  return euler({pitch, yaw, 0});
}

Vec3 Quat::eulerAngles() const {
  Vec3 f = *this * Vec3{0, 0, 1};
  Vec3 r = *this * Vec3{1, 0, 0};
  Vec3 u = *this * Vec3{0, 1, 0};
  float pitch = std::asin(clamp(-f.y, -1.0f, 1.0f));
  float yaw, roll;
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

Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 operator*(Quat q, Vec3 v) {
  // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
  Vec3 u{q.x, q.y, q.z};
  Vec3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
  return {v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
          v.z + q.w * t.z + (u.x * t.y - u.y * t.x)};
}

Quat inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

}  // namespace drift
