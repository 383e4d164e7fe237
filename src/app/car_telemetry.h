#pragma once
// The player car's state as one JSON line: what --driver stdio writes before each frame's input
// step and --telemetry writes for every frame. Read from core's car snapshots and the lap's ring
// state; written into a buffer kept from frame to frame, so a running scene allocates nothing.
#include <string>

namespace drift {

class Runtime;

class CarTelemetry {
 public:
  CarTelemetry() { line_.reserve(1024); }
  // The line, without its line break, for the frame about to run. `runOver`: the results or the
  // time-up panel shows.
  const std::string& line(Runtime& rt, long long frame, bool runOver);

 private:
  std::string line_;
};

}  // namespace drift
