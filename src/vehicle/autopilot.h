#pragma once
// Drives a car round a closed path like a player would: it produces the same driving controls
// as keys, pad or touch. Pure pursuit on the direction of travel (a drifting car points away
// from where it goes), a speed profile from the path's curvature, a small drift state machine
// for sharp corners, and a recovery when stuck.
#include <cstddef>
#include <vector>

#include "core/input_source.h"
#include "core/math.h"

namespace drift {

struct AutopilotCar {
  Vec3 position;
  Vec3 forward;  // unit heading
  Vec3 up{0, 1, 0};
  Vec3 velocity;  // m/s
  float wheelbase = 2.5f;
  float inputLock = 0.5f;  // rad of wheel angle that a full steer input gives at this speed
};

class Autopilot {
 public:
  struct Settings {
    float topSpeed = 30;       // m/s
    float grip = 1.0f;         // tire friction the speed profile assumes
    float lateralUse = 0.85f;  // share of that grip the profile plans to use in corners
    float braking = 6;         // m/s² the profile plans to brake with
    float lookMin = 6, lookMax = 18, lookPerSpeed = 0.6f;  // pure-pursuit look-ahead
    float driftCurvature = 1.0f / 50;                      // sharper corners ahead start a drift
    float driftMinSpeed = 11;
    float driftExitCurvature = 1.0f / 100;
    float driftMaxSeconds = 30;
    // Holding a slide: the body slip angle aimed at (rad), the gas at that angle and its change
    // per radian short of it, the least gas, and the steer added into the turn (plus its change
    // per radian short of the angle).
    float driftTargetSlip = 0.45f;
    float driftThrottle = 0.85f, driftThrottleGain = 1, driftMinThrottle = 0.15f;
    float driftSteerBias = 0.1f, driftSteerGain = 1.5f;
    float driftOverSpeed = 0.5f;        // m/s over the planned speed that halves the gas
    float driftBrakeBand = 2;           // m/s more (past twice that) to full brake
    float flickFrom = 6, flickTo = 20;  // metres ahead where a bend the other way starts a flick
    float stuckSpeed = 1.5f, stuckSeconds = 2, reverseSeconds = 1.5f;
    // Last resort: back onto the road after this long on its side or without progress.
    float flippedSeconds = 1.5f, noProgressSeconds = 10;
  };

  Autopilot() = default;
  explicit Autopilot(Settings settings) : settings_(settings) {}

  // The closed path in driving order, a point every metre or two; starts where the car is.
  void setPath(std::vector<Vec3> path);
  bool hasPath() const { return path_.size() >= 3; }

  // One physics step's controls.
  DriveControls update(const AutopilotCar& car, float h);

  // The car is on its side or has made no progress for too long: it should be put back on
  // the path at `resetPose`, at rest, and the autopilot told with `resetDone`.
  bool wantsReset() const { return wantsReset_; }
  void resetPose(Vec3& position, Vec3& forward) const;
  void resetDone();
  int resets() const { return resets_; }

  // For tests and the report.
  std::size_t progress() const { return progress_; }
  bool drifting() const { return mode_ == Mode::Drift; }
  float targetSpeed() const { return targetSpeed_; }

 private:
  enum class Mode { Grip, Drift, Reverse };

  std::size_t nearestAhead(Vec3 p) const;
  Vec3 pointAhead(float metres) const;
  float maxCurvatureAhead(float metres) const;
  // Mean signed curvature (1/m, + to the right) between these distances ahead.
  float turnAhead(float from, float to) const;

  Settings settings_;
  std::vector<Vec3> path_;
  std::vector<float> curvature_;  // 1/m at each sample
  std::vector<float> turn_;       // the same, signed: + turns right
  std::vector<float> speedLimit_;
  float spacing_ = 1;
  std::size_t progress_ = 0;
  bool located_ = false;
  Mode mode_ = Mode::Grip;
  float modeTime_ = 0;
  float slowTime_ = 0;
  float turnSign_ = 0;
  float targetSpeed_ = 0;
  float flippedTime_ = 0;
  float sinceProgress_ = 0;
  std::size_t bestProgress_ = 0;
  bool wantsReset_ = false;
  int resets_ = 0;
};

}  // namespace drift
