#pragma once

namespace drift {

// The step of the current frame in seconds of game time, and the game time so far.
class FrameClock {
 public:
  float deltaTime() const { return delta_; }
  double time() const { return time_; }
  long long frameCount() const { return frames_; }

  // While paused, frames still run their input, render and end of frame (so a menu works), but
  // game time stands still: no physics, no hooks, no delayed step wakes. A scene load resumes.
  bool paused() const { return paused_; }
  void setPaused(bool paused) { paused_ = paused; }

  void advance(float delta) {
    delta_ = delta;
    time_ += delta;
    ++frames_;
  }

 private:
  float delta_ = 0;
  double time_ = 0;
  long long frames_ = 0;
  bool paused_ = false;
};

}  // namespace drift
