#pragma once
// Vectors, orientations and the helpers the scripts share. The small ones are inline: the
// physics step calls them thousands of times a frame.
// World space: y up, +z forward, left-handed (a positive turn about y turns clockwise seen from
// above). Euler angles are in degrees; (x, y, z) applies the turn about z, then x, then y.

#include <cmath>
#include <cstdint>

namespace drift {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;
inline float radians(float degrees) { return degrees * kDegToRad; }
inline float degrees(float radians) { return radians * kRadToDeg; }

// Two's-complement wrap, the way the counters behave on 32 bits, instead of undefined overflow.
inline std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float distance(Vec2 a, Vec2 b) { return length(a - b); }
Vec3 normalized(Vec3 v);

// Unit quaternion; identity by default.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat axisAngle(Vec3 unitAxis, float degrees);
  // Turn about z, then x, then y.
  static Quat euler(Vec3 degrees);
  // Forward (+z) toward `forward`, the up axis as close to (0, 1, 0) as it can be.
  static Quat lookRotation(Vec3 forward);
  // Euler angles read back, each in [0, 360).
  Vec3 eulerAngles() const;
  // eulerAngles().y, bit for bit, without finding the roll.
  float eulerYaw() const;
};

// a after b
inline Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Vec3 operator*(Quat q, Vec3 v) {
  // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
  Vec3 u{q.x, q.y, q.z};
  Vec3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
  return {v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
          v.z + q.w * t.z + (u.x * t.y - u.y * t.x)};
}
inline bool operator==(Quat a, Quat b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline Quat inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

// Lower bound tested first: below lo gives lo, otherwise above hi gives hi.
inline float clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

// current + (goal - current) * t, component by component.
inline Vec3 blend(Vec3 current, Vec3 goal, float t) {
  return {current.x + (goal.x - current.x) * t, current.y + (goal.y - current.y) * t,
          current.z + (goal.z - current.z) * t};
}

}  // namespace drift
