#pragma once
// Vectors, orientations and the helpers the scripts share.
// World space: y up, +z forward, left-handed (a positive turn about y turns clockwise seen from
// above). Euler angles are in degrees; (x, y, z) applies the turn about z, then x, then y.

namespace drift {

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
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float length(Vec2 v);
float length(Vec3 v);
float distance(Vec2 a, Vec2 b);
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
};

Quat operator*(Quat a, Quat b);  // a after b
Vec3 operator*(Quat q, Vec3 v);
inline bool operator==(Quat a, Quat b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
Quat inverse(Quat q);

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
