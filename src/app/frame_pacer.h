#pragma once
// How many fixed game frames a displayed frame runs: real time is added up and spent in whole
// frames, the rest kept for the next display; after a stall of more than `maxLag` seconds the
// game skips what it missed rather than racing to catch up.
#include <algorithm>

namespace drift {

class FramePacer {
 public:
  FramePacer(double step, double maxLag) : step_(step), most_(std::max(1, int(maxLag / step))) {}

  // The frames due after `real` seconds more of real time; 0 when none is due yet.
  int due(double real) {
    lag_ += real;
    int n = static_cast<int>(lag_ / step_ + 1e-6);  // sums of steps come out a hair short
    if (n > most_) {
      lag_ = 0;
      return most_;
    }
    lag_ -= n * step_;
    return n;
  }
  // How much of the next frame's step the real time counted so far makes up, in [0, 1).
  double part() const { return std::min(lag_ / step_, 1.0); }

 private:
  double step_;
  int most_;
  double lag_ = 0;
};

}  // namespace drift
