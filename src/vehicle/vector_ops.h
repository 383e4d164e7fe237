#pragma once
// Dot and cross products for the vehicle math; core's Vec3 has only the basic operators.
#include "core/math.h"

namespace drift {

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }

}  // namespace drift
