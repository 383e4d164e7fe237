#pragma once

namespace drift {

class Runtime;

// A platform's part of the frame (input, physics, render and GUI), plugged into the runtime.
class FrameStage {
 public:
  virtual ~FrameStage() = default;
  virtual void run(Runtime& runtime) = 0;
};

}  // namespace drift
