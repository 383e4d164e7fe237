#include "vehicle/autopilot.h"

#include <algorithm>
#include <cmath>

namespace drift {

namespace {

constexpr float kGravity = 9.81f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float dotXZ(Vec3 a, Vec3 b) { return a.x * b.x + a.z * b.z; }
// Right of a horizontal direction, in this left-handed, y-up world.
Vec3 rightOf(Vec3 d) { return {d.z, 0, -d.x}; }

// Signed angle from `from` to `to` in the ground plane; positive turns right.
float signedAngle(Vec3 from, Vec3 to) {
  return std::atan2(dotXZ(to, rightOf(from)), dotXZ(to, from));
}

}  // namespace

void Autopilot::setPath(std::vector<Vec3> path) {
  path_ = std::move(path);
  const std::size_t n = path_.size();
  curvature_.assign(n, 0);
  turn_.assign(n, 0);
  speedLimit_.assign(n, settings_.topSpeed);
  progress_ = 0;
  located_ = false;
  if (n < 3) return;
  float total = 0;
  for (std::size_t i = 0; i < n; ++i) total += length(flat(path_[(i + 1) % n] - path_[i]));
  spacing_ = total / static_cast<float>(n);
  // Curvature from the turn of the heading over a few metres either side.
  const std::size_t span =
      std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(4 / spacing_)));
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 a = path_[(i + n - span) % n], b = path_[i], c = path_[(i + span) % n];
    float turn = signedAngle(flat(b - a), flat(c - b));
    float len = length(flat(b - a)) + length(flat(c - b));
    turn_[i] = len > 0 ? 2 * turn / len : 0;
    curvature_[i] = std::fabs(turn_[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    float k = std::max(curvature_[i], 1e-4f);
    speedLimit_[i] = std::min(settings_.topSpeed,
                              std::sqrt(settings_.lateralUse * settings_.grip * kGravity / k));
  }
  // Brake in time: walk backwards round the ring twice so the wrap is covered.
  for (std::size_t pass = 0; pass < 2 * n; ++pass) {
    std::size_t i = (2 * n - 1 - pass) % n, next = (i + 1) % n;
    float reachable =
        std::sqrt(speedLimit_[next] * speedLimit_[next] + 2 * settings_.braking * spacing_);
    speedLimit_[i] = std::min(speedLimit_[i], reachable);
  }
}

void Autopilot::resetPose(Vec3& position, Vec3& forward) const {
  const std::size_t n = path_.size();
  if (n < 3) return;
  const std::size_t i = bestProgress_, j = (bestProgress_ + 1) % n;
  position = path_[i];
  forward = normalized(flat(path_[j] - path_[i]));
}

void Autopilot::resetDone() {
  wantsReset_ = false;
  flippedTime_ = 0;
  sinceProgress_ = 0;
  slowTime_ = 0;
  mode_ = Mode::Grip;
  modeTime_ = 0;
  progress_ = bestProgress_;
  ++resets_;
}

std::size_t Autopilot::nearestAhead(Vec3 p) const {
  const std::size_t n = path_.size();
  auto dist2 = [&](std::size_t i) {
    Vec3 d = flat(path_[i] - p);
    return d.x * d.x + d.z * d.z;
  };
  std::size_t best = progress_;
  float bestD = dist2(best);
  if (!located_) {
    for (std::size_t i = 0; i < n; ++i)
      if (dist2(i) < bestD) best = i, bestD = dist2(i);
    return best;
  }
  // Only a little ahead (and a touch behind), so a path that passes near itself is not skipped.
  const std::size_t ahead = static_cast<std::size_t>(30 / spacing_) + 2;
  const std::size_t behind = static_cast<std::size_t>(5 / spacing_) + 1;
  for (std::size_t k = 0; k <= ahead + behind; ++k) {
    std::size_t i = (progress_ + n - behind + k) % n;
    if (dist2(i) < bestD) best = i, bestD = dist2(i);
  }
  return best;
}

Vec3 Autopilot::pointAhead(float metres) const {
  const std::size_t n = path_.size();
  float steps = metres / spacing_;
  std::size_t whole = static_cast<std::size_t>(steps);
  float f = steps - static_cast<float>(whole);
  Vec3 a = path_[(progress_ + whole) % n], b = path_[(progress_ + whole + 1) % n];
  return blend(a, b, f);
}

float Autopilot::turnAhead(float from, float to) const {
  const std::size_t n = path_.size();
  const std::size_t first = static_cast<std::size_t>(from / spacing_);
  const std::size_t last = static_cast<std::size_t>(to / spacing_) + 1;
  float sum = 0;
  for (std::size_t i = first; i < last; ++i) sum += turn_[(progress_ + i) % n];
  return sum / static_cast<float>(last - first);
}

float Autopilot::maxCurvatureAhead(float metres) const {
  const std::size_t n = path_.size();
  const std::size_t count = static_cast<std::size_t>(metres / spacing_) + 1;
  float k = 0;
  for (std::size_t i = 0; i < count; ++i) k = std::max(k, curvature_[(progress_ + i) % n]);
  return k;
}

DriveControls Autopilot::update(const AutopilotCar& car, float h) {
  DriveControls out;
  if (!hasPath()) return out;
  progress_ = nearestAhead(car.position);
  // Progress counts forward round the ring; a step back or a wrap to the start is not progress.
  const std::size_t n = path_.size();
  const std::size_t forward = (progress_ + n - bestProgress_) % n;
  if (!located_ || (forward > 0 && forward < n / 4)) {
    bestProgress_ = progress_;
    sinceProgress_ = 0;
  } else {
    sinceProgress_ += h;
  }
  located_ = true;
  flippedTime_ = car.up.y < 0.5f ? flippedTime_ + h : 0;
  if (flippedTime_ > settings_.flippedSeconds || sinceProgress_ > settings_.noProgressSeconds)
    wantsReset_ = true;

  const Vec3 v = flat(car.velocity);
  const float speed = length(v);
  const Vec3 heading = normalized(flat(car.forward));
  // Below walking pace the velocity says little; steer by the heading then.
  const Vec3 course = speed > 3 ? normalized(v) : heading;
  const float slip = speed > 3 ? signedAngle(heading, v) : 0;  // body slip, + when sliding right

  const float lookAhead =
      clamp(settings_.lookPerSpeed * speed, settings_.lookMin, settings_.lookMax);
  const Vec3 aim = flat(pointAhead(lookAhead) - car.position);
  const float eta = signedAngle(course, aim);
  const float wheelAngle =
      std::atan(2 * car.wheelbase * std::sin(eta) / std::max(length(aim), 1.0f));
  float steer = clamp(wheelAngle / std::max(car.inputLock, 0.05f), -1, 1);

  targetSpeed_ = speedLimit_[progress_];
  modeTime_ += h;

  // Stuck against something: back out with the wheels turned the other way.
  if (mode_ != Mode::Reverse) {
    slowTime_ = speed < settings_.stuckSpeed ? slowTime_ + h : 0;
    if (slowTime_ > settings_.stuckSeconds) {
      mode_ = Mode::Reverse;
      modeTime_ = 0;
      slowTime_ = 0;
      turnSign_ = eta >= 0 ? 1.0f : -1.0f;
    }
  }

  switch (mode_) {
    case Mode::Reverse:
      // Held at a standstill, the brake pedal selects reverse and then drives backward.
      out.brake = 1;
      out.steer = -turnSign_;
      if (modeTime_ > settings_.reverseSeconds) {
        mode_ = Mode::Grip;
        modeTime_ = 0;
      }
      return out;

    case Mode::Grip: {
      const float curvatureAhead = maxCurvatureAhead(25);
      if (curvatureAhead > settings_.driftCurvature && speed > settings_.driftMinSpeed &&
          std::fabs(eta) < 0.4f) {
        mode_ = Mode::Drift;
        modeTime_ = 0;
        Vec3 farAim = flat(pointAhead(25) - car.position);
        turnSign_ = signedAngle(course, farAim) >= 0 ? 1.0f : -1.0f;
      }
      out.steer = steer;
      // Hold the planned speed without overshooting it: past the limit a corner spins the car.
      const float gap = targetSpeed_ - speed;
      if (gap > 1) {
        out.throttle = std::fabs(slip) < 0.17f ? 1.0f : 0.4f;
      } else if (gap > 0) {
        out.throttle = 0.2f + 0.5f * gap;
      } else if (gap > -0.5f) {
        out.throttle = 0.1f;
      } else {
        out.brake = clamp(-gap / 4, 0, 1);
      }
      return out;
    }

    case Mode::Drift: {
      const float beta = std::fabs(slip);  // at the entry kick
      if (modeTime_ < 0.2f) {
        out.steer = turnSign_;
        out.handbrake = beta < 0.26f ? 1.0f : 0.0f;
        out.throttle = 1;
      } else {
        // Hold the slide at its target angle: short of it, more gas and more lock into the turn
        // swing the tail out; past it, less gas (never none, or the rear grips and snaps back)
        // and lock out of the turn catch it.
        const float angle = -slip * turnSign_;  // + when the nose points into the turn
        const float error = settings_.driftTargetSlip - angle;
        out.steer =
            clamp(steer + turnSign_ * (settings_.driftSteerBias + settings_.driftSteerGain * error),
                  -1, 1);
        out.throttle = clamp(settings_.driftThrottle + settings_.driftThrottleGain * error,
                             settings_.driftMinThrottle, 1);
        // Too fast to hold the slide round the bend: off the gas, and past twice that margin
        // on the brakes, or the car runs wide along the wall and never slides again.
        const float over = speed - targetSpeed_ - settings_.driftOverSpeed;
        if (over > 0) out.throttle *= 0.5f;
        if (over > settings_.driftOverSpeed) {
          out.throttle = 0;
          out.brake = clamp((over - settings_.driftOverSpeed) / settings_.driftBrakeBand, 0, 1);
        }
      }
      // The bend ahead turns the other way: flick the slide across instead of leaving it.
      const float next = turnAhead(settings_.flickFrom, settings_.flickTo);
      if (modeTime_ > 0.4f && next * turnSign_ < 0 && std::fabs(next) > settings_.driftCurvature) {
        turnSign_ = -turnSign_;
        modeTime_ = 0.2f;  // past the entry kick: no handbrake on a flick
      }
      const bool straightAhead = maxCurvatureAhead(20) < settings_.driftExitCurvature;
      if ((straightAhead && modeTime_ > 0.6f) || modeTime_ > settings_.driftMaxSeconds ||
          speed < 7) {
        mode_ = Mode::Grip;
        modeTime_ = 0;
      }
      return out;
    }
  }
  return out;
}

}  // namespace drift
