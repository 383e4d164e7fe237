#pragma once
// Watches for the end of a run, for the autopilot's run length: a script of the scene says its
// end panel shows (the lap controller's results, the countdown's final panel).
#include <cstdint>
#include <vector>

namespace drift {

class Runtime;
class SceneScript;

class RunEnd {
 public:
  explicit RunEnd(Runtime& rt) : rt_(rt) {}
  // True from the first frame that an end panel showed on.
  bool ended();
  // The game clock's time at that frame, -1 before.
  double endedAt() const { return endedAt_; }

 private:
  bool shown();
  Runtime& rt_;
  std::uint64_t serial_ = 0;
  std::vector<const SceneScript*> scripts_;
  double endedAt_ = -1;
};

}  // namespace drift
