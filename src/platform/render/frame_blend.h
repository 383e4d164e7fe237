#pragma once
// The game runs fixed frames of 1/60 s while a display may show more than 60 a second: a frame
// shown between two game frames draws what moves fast and is looked at (the cars, body and
// wheels, and the main camera) part way from where the last game frame but one left it to where
// the last one did, so a fast display shows motion rather than the same picture twice. A jump
// too far for one frame (a reset, a camera cut) is shown at once.
#include <array>

#include "core/math.h"
#include "platform/render/math3d.h"

namespace drift::gfx {

class FrameBlend {
 public:
  static constexpr int kMostCars = 64;
  static constexpr float kJump = 8;  // m in one game frame: more is a move, not motion

  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  struct Wheel {
    float suspension = 0, steer = 0, spin = 0;  // m; rad; rad in [0, 2π)
  };
  struct Car {
    Pose body;
    std::array<Wheel, 4> wheels{};
  };

  // New content: nothing to blend from until the next game frame.
  void restart();
  // At a game frame's end: where car `index` (of the content's cars) and the camera `camera`
  // (any identity; null for none) are now.
  void keepCar(int index, const Car& now);
  void keepCamera(const void* camera, const Pose& now);
  // How far the shown frame is from the last game frame but one (0) to the last (1).
  void setAmount(float t) { t_ = clamp01(t); }

  // What to draw; the latest pose for a car or camera seen only once.
  bool knows(int index) const {
    return index >= 0 && index < kMostCars && cars_[static_cast<std::size_t>(index)].seen;
  }
  Car car(int index) const;
  Pose camera(const void* camera, const Pose& latest) const;

  static Pose between(const Pose& from, const Pose& to, float t);

 private:
  struct Kept {
    bool seen = false, blends = false;
    Car before, now;
  };
  std::array<Kept, kMostCars> cars_{};
  const void* cameraId_ = nullptr;
  bool cameraBlends_ = false;
  Pose cameraBefore_, cameraNow_;
  float t_ = 1;
};

// A wheel's transform at its shown pose, in the world: on its hardpoint in the body frame, down
// by its suspension, steered about the car's up axis, then rolled about the axle.
inline Mat4 wheelModel(const Mat4& body, Vec3 hardpoint, const FrameBlend::Wheel& shown) {
  const Vec3 centre = hardpoint - Vec3{0, shown.suspension, 0};
  const Quat turn = Quat::axisAngle({0, 1, 0}, degrees(shown.steer)) *
                    Quat::axisAngle({1, 0, 0}, degrees(shown.spin));
  return body * translation(centre) * rotation(turn);
}

}  // namespace drift::gfx
