#pragma once
// The player's way back onto the road. The RESET control (its press, not its hold) asks for it;
// while a lap is under way it also comes by itself after a while on the roof or side, or a
// while without progress round the ring. The car goes back to the ring's centre line nearest
// the last checkpoint it passed (or nearest where it started, before any), facing along the ring;
// the vehicle package puts it there at rest. The lap controller is only read, never changed.
#include <cstddef>
#include <vector>

#include "core/math.h"

namespace drift {

class PlayerReset {
 public:
  struct Settings {
    float flippedSeconds = 1.5f;  // up axis below 60° from the vertical counts as rolled over
    float noProgressSeconds = 8;  // no new furthest point along the ring
  };

  PlayerReset() = default;
  explicit PlayerReset(Settings settings) : settings_(settings) {}

  // The ring's centre line in driving order (fewer than three points: no ring, no reset) and
  // where the player's car starts on it. Clears the timers.
  void setRing(std::vector<Vec3> ring, Vec3 start);
  bool hasRing() const { return ring_.size() >= 3; }
  Vec3 start() const { return start_; }

  // One physics step of the player's car: true when it should be put back now. `pressed` is the
  // RESET control's value this step; `automatic` says whether the timers run (a lap under way).
  bool update(Vec3 position, Vec3 up, bool pressed, bool automatic, float h);

  // The pose nearest `target` on the ring: a point of the centre line and the unit direction
  // along it. Progress counts from there on.
  void place(Vec3 target, Vec3& at, Vec3& forward);
  int resets() const { return resets_; }

 private:
  std::size_t nearest(Vec3 p, bool local) const;

  Settings settings_;
  std::vector<Vec3> ring_;
  Vec3 start_;
  std::size_t best_ = 0;  // furthest point reached since the last reset
  std::size_t at_ = 0;    // nearest point last step
  bool located_ = false;
  bool held_ = false;
  float flipped_ = 0, sinceProgress_ = 0;
  int resets_ = 0;
};

}  // namespace drift
