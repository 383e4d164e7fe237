#include "platform/window/render_scale.h"

#include <algorithm>

namespace drift {

namespace {

// Late: the frame missed a refresh. On vsync a frame that misses shows a refresh later, so the
// interval jumps from one budget to two.
constexpr double kLate = 1.5;
constexpr double kGapMs = 250;

}  // namespace

bool RenderScale::frame(double intervalMs) {
  if (intervalMs >= kGapMs) {
    frames_ = late_ = 0;
    return false;
  }
  ++frames_;
  if (intervalMs > budget_ * kLate) ++late_;
  if (frames_ < kWindow) return false;
  const bool slow = late_ * 2 >= frames_;
  const bool smooth = late_ * 10 <= frames_;
  frames_ = late_ = 0;
  if (sinceClimb_ >= 0) ++sinceClimb_;
  if (slow) {
    onTime_ = 0;
    if (sinceClimb_ >= 0 && sinceClimb_ <= 2) patience_ = std::min(patience_ * 2, kMaxPatience);
    sinceClimb_ = -1;
    if (scale_ <= kMin) return false;
    scale_ = std::max(kMin, scale_ - kStep);
    return true;
  }
  onTime_ = smooth ? onTime_ + 1 : 0;
  if (onTime_ < patience_ || scale_ >= 1.0f) return false;
  onTime_ = 0;
  sinceClimb_ = 0;
  scale_ = std::min(1.0f, scale_ + kStep);
  return true;
}

}  // namespace drift
