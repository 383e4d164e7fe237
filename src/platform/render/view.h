#pragma once
// What a camera sees from where it stands: its matrices, axes and picture size.
#include <cmath>

#include "core/camera.h"
#include "platform/render/math3d.h"

namespace drift::gfx {

struct View {
  Mat4 view, proj, viewProj;
  Vec3 eye, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  bool ortho = false;
  float orthoSize = 0;  // half the height of an orthographic view, in metres
  int width = 1, height = 1;
};

// The view of camera `c` (defaults when null) at `eye` turned by `q`, into w × h pixels.
inline View makeView(Vec3 eye, Quat q, const Camera* c, int w, int h) {
  View v;
  v.eye = eye;
  v.width = w;
  v.height = h;
  v.right = q * Vec3{1, 0, 0};
  v.up = q * Vec3{0, 1, 0};
  v.forward = q * Vec3{0, 0, 1};
  v.view = viewMatrix(eye, q);
  const float aspect = static_cast<float>(w) / static_cast<float>(h > 0 ? h : 1);
  const float near = c ? c->nearPlane : 0.1f, far = c ? c->farPlane : 1000.0f;
  if (c && c->orthographic) {
    v.ortho = true;
    v.orthoSize = c->orthographicSize;
    v.proj = orthographic(c->orthographicSize * aspect, c->orthographicSize, near, far);
  } else {
    v.proj = perspective(c ? c->fieldOfView : 60.0f, aspect, near, far);
  }
  v.viewProj = v.proj * v.view;
  return v;
}

// How many pixels a metre spans in `v` at the box [low, high]: at its nearest point to the eye
// in a perspective view, anywhere in an orthographic one.
inline float pixelsPerMetre(const View& v, Vec3 low, Vec3 high) {
  if (v.ortho) return static_cast<float>(v.height) / (2 * v.orthoSize);
  const Vec3 e = v.eye;
  const Vec3 off{std::fmax(std::fmax(low.x - e.x, e.x - high.x), 0.0f),
                 std::fmax(std::fmax(low.y - e.y, e.y - high.y), 0.0f),
                 std::fmax(std::fmax(low.z - e.z, e.z - high.z), 0.0f)};
  return v.proj.at(1, 1) * static_cast<float>(v.height) * 0.5f / std::fmax(length(off), 1e-3f);
}

}  // namespace drift::gfx
