/*
 * Holds the last two game-frame poses of each car and of one camera, and mixes them by the shared
 * amount t_ for drawing. keepCar and keepCamera move the latest pose into the earlier slot and
 * settle whether the pair may blend; car and camera read that verdict later, and return the latest
 * pose once t_ reaches 1.
 */
#include "platform/render/frame_blend.h"

#include <cmath>

namespace drift::gfx {

namespace {

constexpr float kTurn = 2 * kPi;

bool jumped(Vec3 a, Vec3 b) { return length(b - a) > FrameBlend::kJump; }

// The shorter way round from `a` to `b`, both in [0, 2π).
float spinBetween(float a, float b, float t) {
  // The remainder lies in [-π, π], so from 6.0 to 0.2 the wheel rolls on by about 0.48 instead of
  // back by 5.8; halfway gives about 6.24.
  float d = std::remainder(b - a, kTurn);
  float s = a + d * t;
  if (s < 0) s += kTurn;
  if (s >= kTurn) s -= kTurn;
  return s;
}

}  // namespace

void FrameBlend::restart() {
  for (Kept& k : cars_) k.seen = k.blends = false;
  cameraId_ = nullptr;
  cameraBlends_ = false;
}

void FrameBlend::keepCar(int index, const Car& now) {
  if (index < 0 || index >= kMostCars) return;
  Kept& k = cars_[static_cast<std::size_t>(index)];
  // The first pose after a restart fills both slots, so stale poses from earlier content are never
  // blended.
  k.before = k.seen ? k.now : now;
  k.blends = k.seen && !jumped(k.before.body.position, now.body.position);
  k.now = now;
  k.seen = true;
}

void FrameBlend::keepCamera(const void* camera, const Pose& now) {
  const bool same = camera && camera == cameraId_;
  cameraBefore_ = same ? cameraNow_ : now;
  cameraBlends_ = same && !jumped(cameraBefore_.position, now.position);
  cameraNow_ = now;
  cameraId_ = camera;
}

FrameBlend::Pose FrameBlend::between(const Pose& from, const Pose& to, float t) {
  Quat b = to.rotation;
  const Quat& a = from.rotation;
  // q and -q are the same rotation; flipping one when the dot product is negative keeps the mix on
  // the shorter arc.
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
         a.w + (b.w - a.w) * t};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
  return {blend(from.position, to.position, t), q};
}

FrameBlend::Car FrameBlend::car(int index) const {
  if (index < 0 || index >= kMostCars) return {};
  const Kept& k = cars_[static_cast<std::size_t>(index)];
  if (!k.blends || t_ >= 1) return k.now;
  Car c;
  c.body = between(k.before.body, k.now.body, t_);
  for (std::size_t i = 0; i < c.wheels.size(); ++i) {
    const Wheel& a = k.before.wheels[i];
    const Wheel& b = k.now.wheels[i];
    c.wheels[i] = {a.suspension + (b.suspension - a.suspension) * t_,
                   a.steer + (b.steer - a.steer) * t_, spinBetween(a.spin, b.spin, t_)};
  }
  return c;
}

FrameBlend::Pose FrameBlend::camera(const void* camera, const Pose& latest) const {
  if (!camera || camera != cameraId_ || !cameraBlends_ || t_ >= 1) return latest;
  return between(cameraBefore_, cameraNow_, t_);
}

}  // namespace drift::gfx
