#pragma once
// 4×4 matrices for the renderer, column-major as GLSL reads them. World space is left-handed
// with y up and +z forward, and so is view space: a camera looks along its +z, which maps
// straight onto GL's clip space (x right, y up, depth growing away), with no flip anywhere.
#include <cmath>

#include "core/math.h"

namespace drift::gfx {

inline Vec3 scaled(Vec3 a, Vec3 s) { return {a.x * s.x, a.y * s.y, a.z * s.z}; }
inline Vec3 lerp3(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
};

struct Mat3 {
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

inline Vec3 transformPoint(const Mat4& a, Vec3 p) {
  return {a.at(0, 0) * p.x + a.at(0, 1) * p.y + a.at(0, 2) * p.z + a.at(0, 3),
          a.at(1, 0) * p.x + a.at(1, 1) * p.y + a.at(1, 2) * p.z + a.at(1, 3),
          a.at(2, 0) * p.x + a.at(2, 1) * p.y + a.at(2, 2) * p.z + a.at(2, 3)};
}

inline Mat4 translation(Vec3 t) {
  Mat4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

inline Mat4 scaling(Vec3 s) {
  Mat4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

// The same turn as `q * v`.
inline Mat4 rotation(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Mat4 r;
  r.at(0, 0) = 1 - 2 * (y * y + z * z);
  r.at(0, 1) = 2 * (x * y - z * w);
  r.at(0, 2) = 2 * (x * z + y * w);
  r.at(1, 0) = 2 * (x * y + z * w);
  r.at(1, 1) = 1 - 2 * (x * x + z * z);
  r.at(1, 2) = 2 * (y * z - x * w);
  r.at(2, 0) = 2 * (x * z - y * w);
  r.at(2, 1) = 2 * (y * z + x * w);
  r.at(2, 2) = 1 - 2 * (x * x + y * y);
  return r;
}

inline Mat4 trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = rotation(q);
  for (int row = 0; row < 3; ++row) {
    r.at(row, 0) *= s.x;
    r.at(row, 1) *= s.y;
    r.at(row, 2) *= s.z;
  }
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// From world into the space of a camera at `eye` turned by `q` (no scale).
inline Mat4 viewMatrix(Vec3 eye, Quat q) {
  Mat4 r = rotation(inverse(q));
  const Vec3 t = transformPoint(r, eye);
  r.at(0, 3) = -t.x;
  r.at(1, 3) = -t.y;
  r.at(2, 3) = -t.z;
  return r;
}

// Looking along +z: depth -1 at `near`, +1 at `far`.
inline Mat4 perspective(float fovYDegrees, float aspect, float near, float far) {
  const float f = 1.0f / std::tan(radians(fovYDegrees) * 0.5f);
  Mat4 r;
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  r.at(2, 2) = (far + near) / (far - near);
  r.at(2, 3) = -2 * far * near / (far - near);
  r.at(3, 2) = 1;
  r.at(3, 3) = 0;
  return r;
}

inline Mat4 orthographic(float halfWidth, float halfHeight, float near, float far) {
  Mat4 r;
  r.at(0, 0) = 1 / halfWidth;
  r.at(1, 1) = 1 / halfHeight;
  r.at(2, 2) = 2 / (far - near);
  r.at(2, 3) = -(far + near) / (far - near);
  return r;
}

// The inverse transpose of the upper 3×3: turns normals under non-uniform scale.
inline Mat3 normalMatrix(const Mat4& a) {
  const float a00 = a.at(0, 0), a01 = a.at(0, 1), a02 = a.at(0, 2);
  const float a10 = a.at(1, 0), a11 = a.at(1, 1), a12 = a.at(1, 2);
  const float a20 = a.at(2, 0), a21 = a.at(2, 1), a22 = a.at(2, 2);
  const float c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
  const float c10 = a02 * a21 - a01 * a22, c11 = a00 * a22 - a02 * a20, c12 = a01 * a20 - a00 * a21;
  const float c20 = a01 * a12 - a02 * a11, c21 = a02 * a10 - a00 * a12, c22 = a00 * a11 - a01 * a10;
  float det = a00 * c00 + a01 * c01 + a02 * c02;
  if (std::fabs(det) < 1e-12f) det = 1;
  const float k = 1 / det;
  // Cofactor matrix over the determinant is the inverse transpose; column-major out.
  Mat3 r;
  r.m[0] = c00 * k;
  r.m[1] = c10 * k;
  r.m[2] = c20 * k;
  r.m[3] = c01 * k;
  r.m[4] = c11 * k;
  r.m[5] = c21 * k;
  r.m[6] = c02 * k;
  r.m[7] = c12 * k;
  r.m[8] = c22 * k;
  return r;
}

// General inverse, for turning screen rays back into the world (sky).
inline Mat4 inverted(const Mat4& a) {
  const float* m = a.m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  Mat4 r;
  if (std::fabs(det) < 1e-20f) return r;
  const float k = 1 / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * k;
  return r;
}

// Corner k (0 to 7) of the box [low, high]: bit 0 picks high x, bit 1 high y, bit 2 high z.
inline Vec3 boxCorner(Vec3 low, Vec3 high, int k) {
  return {k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z};
}

// The sides of the view of `clip` (clip space from the box's space) that all eight corners of
// the box [low, high] lie beyond: bits -x, +x, -y, +y, -z, +z. None: some of it may show.
inline unsigned beyondSides(const Mat4& clip, Vec3 low, Vec3 high) {
  int beyond[6] = {0, 0, 0, 0, 0, 0};
  for (int c = 0; c < 8; ++c) {
    const Vec3 q = boxCorner(low, high, c);
    const float x = clip.at(0, 0) * q.x + clip.at(0, 1) * q.y + clip.at(0, 2) * q.z + clip.at(0, 3);
    const float y = clip.at(1, 0) * q.x + clip.at(1, 1) * q.y + clip.at(1, 2) * q.z + clip.at(1, 3);
    const float z = clip.at(2, 0) * q.x + clip.at(2, 1) * q.y + clip.at(2, 2) * q.z + clip.at(2, 3);
    const float w = clip.at(3, 0) * q.x + clip.at(3, 1) * q.y + clip.at(3, 2) * q.z + clip.at(3, 3);
    beyond[0] += x < -w;
    beyond[1] += x > w;
    beyond[2] += y < -w;
    beyond[3] += y > w;
    beyond[4] += z < -w;
    beyond[5] += z > w;
  }
  unsigned sides = 0;
  for (unsigned b = 0; b < 6; ++b)
    if (beyond[b] == 8) sides |= 1u << b;
  return sides;
}

// An axis-aligned box grown to take in points and other boxes; empty until the first.
struct Box {
  Vec3 low, high;
  bool empty = true;
  void add(Vec3 p) {
    low = empty ? p : Vec3{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
    high = empty ? p : Vec3{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    empty = false;
  }
  void add(const Box& b) {
    if (b.empty) return;
    add(b.low);
    add(b.high);
  }
};

// The world box round the box [low, high] of a space that `m` takes into the world.
inline Box worldBox(const Mat4& m, Vec3 low, Vec3 high) {
  Box b;
  for (int c = 0; c < 8; ++c) b.add(transformPoint(m, boxCorner(low, high, c)));
  return b;
}

}  // namespace drift::gfx
