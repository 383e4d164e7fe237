#pragma once
// The --input timeline: JSON Lines, one event per line, applied at the input step of its frame
// (frames counted from 0), several events of a frame in file order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_stage.h"
#include "core/input_source.h"
#include "core/script_registry.h"

namespace drift {

struct TimelineEvent {
  enum class Kind { Call, Axes, Touches, Drive, Keys };
  Kind kind;
  long long frame;
  int line;  // 1-based, for messages
  // Call
  std::string object, script, op;
  std::int32_t arg = 0;
  // Axes
  std::vector<std::pair<std::string, float>> axes;
  // Touches
  std::vector<TouchSample> touches;
  // Drive
  DriveControls drive;
  // Keys
  std::vector<std::string> keysDown, keysUp;
};

class InputTimeline final : public FrameStage {
 public:
  // Parses the file; false with `error` naming the file and line on bad data.
  bool load(const std::string& path, const ScriptRegistry& registry, std::string& error);
  bool parse(const std::string& text, const std::string& name, const ScriptRegistry& registry,
             std::string& error);

  // Applies this frame's events. A call that names a missing object or script is bad data: it
  // is kept in error() and the caller stops the run.
  void run(Runtime& runtime) override;
  const std::string& error() const { return error_; }
  const std::vector<TimelineEvent>& events() const { return events_; }

 private:
  std::string name_;
  const ScriptRegistry* registry_ = nullptr;
  std::vector<TimelineEvent> events_;
  std::size_t next_ = 0;
  std::string error_;
};

}  // namespace drift
