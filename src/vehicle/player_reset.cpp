#include "vehicle/player_reset.h"

#include <cmath>

namespace drift {

namespace {

float flatDistance2(Vec3 a, Vec3 b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return x * x + z * z;
}

// How far the nearest point is looked for around the last one, in points: a ring that passes
// near itself is not skipped across.
constexpr std::size_t kAhead = 40, kBehind = 8;

}  // namespace

void PlayerReset::setRing(std::vector<Vec3> ring, Vec3 start) {
  ring_ = std::move(ring);
  start_ = start;
  located_ = held_ = false;
  flipped_ = sinceProgress_ = 0;
  best_ = at_ = 0;
}

std::size_t PlayerReset::nearest(Vec3 p, bool local) const {
  const std::size_t n = ring_.size();
  std::size_t best = local ? at_ : 0;
  float bestD = flatDistance2(ring_[best], p);
  const std::size_t count = local ? kAhead + kBehind + 1 : n;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = local ? (at_ + n - kBehind % n + k) % n : k;
    const float d = flatDistance2(ring_[i], p);
    if (d < bestD) best = i, bestD = d;
  }
  return best;
}

bool PlayerReset::update(Vec3 position, Vec3 up, bool pressed, bool automatic, float h) {
  const bool press = pressed && !held_;
  held_ = pressed;
  if (!hasRing()) return false;
  const std::size_t n = ring_.size();
  at_ = nearest(position, located_);
  // Progress counts forward round the ring; a step back or a jump across is not progress.
  const std::size_t ahead = (at_ + n - best_) % n;
  if (!located_ || (ahead > 0 && ahead < n / 4)) {
    best_ = at_;
    sinceProgress_ = 0;
  } else if (automatic) {
    sinceProgress_ += h;
  }
  located_ = true;
  flipped_ = automatic && up.y < 0.5f ? flipped_ + h : 0;
  return press || flipped_ > settings_.flippedSeconds ||
         sinceProgress_ > settings_.noProgressSeconds;
}

void PlayerReset::place(Vec3 target, Vec3& at, Vec3& forward) {
  if (!hasRing()) return;
  const std::size_t i = nearest(target, false), next = (i + 1) % ring_.size();
  at = ring_[i];
  const Vec3 d{ring_[next].x - at.x, 0, ring_[next].z - at.z};
  forward = normalized(d);
  best_ = at_ = i;
  flipped_ = sinceProgress_ = 0;
  ++resets_;
}

}  // namespace drift
