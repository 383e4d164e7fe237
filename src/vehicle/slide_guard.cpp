#include "vehicle/slide_guard.h"

#include <cmath>

namespace drift {

SlideGuard::SlideGuard(const CarAssistParams& a)
    : level_(a.slideGuard),
      start_(a.slideGuardStart * kDegToRad),
      end_(a.slideGuardEnd * kDegToRad),
      rate_(a.slideGuardRate),
      closeRate_(a.slideGuardCloseRate),
      closeFree_(a.slideGuardCloseFree * kDegToRad),
      minSpeed_(a.slideGuardSpeed) {}

float SlideGuard::band(float slip) const {
  return clamp01((std::fabs(slip) - start_) / (end_ - start_));
}

float SlideGuard::yawChange(float slip, float forwardSpeed, float h) {
  const bool had = hasLast_;
  const float last = last_;
  hasLast_ = forwardSpeed > minSpeed_;
  last_ = slip;
  if (!had || !hasLast_ || h <= 0 || level_ <= 0) return 0;
  // The slip grows as the heading falls behind the travel's turn; turning the heading on by
  // the same amount stops that growth.
  const float opening = (slip - last) / h;
  if (opening * slip <= 0) {
    // Closing: only a swing faster than a driver catches a slide at, which would carry the car
    // through straight and into a slide the other way.
    const float excess = std::fabs(opening) - closeFree_;
    if (excess <= 0) return 0;
    return (opening > 0 ? excess : -excess) * clamp01(level_ * closeRate_ * h);
  }
  return opening * clamp01(level_ * rate_ * band(slip) * h);
}

}  // namespace drift
