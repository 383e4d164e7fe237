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
  // Start and Step appear in recordings: how the run began, and each frame's time step.
  enum class Kind { Call, Axes, Touches, Drive, Keys, Press, Ad, Back, Start, Step };
  Kind kind;
  long long frame;
  int line;  // 1-based, for messages
  // Ad: "close" or "watch" (the full-screen ad on top)
  std::string adAction;
  // Call, Press (object)
  std::string object, script, op;
  std::int32_t arg = 0;
  bool hasArg = false;
  // Axes
  std::vector<std::pair<std::string, float>> axes;
  // Touches
  std::vector<TouchSample> touches;
  // Drive
  DriveControls drive;
  // Keys
  std::vector<std::string> keysDown, keysUp;
  // Start
  std::string scene;
  bool autopilot = false;
  // Step
  float dt = 0;
};

// One event as a line of the timeline format, without the line break.
std::string timelineLine(const TimelineEvent& e);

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
  // Behind the window's own input, which renews the frame's touches: the timeline adds its
  // touches to the player's instead of replacing them.
  void setAfterPlatform(bool after) { afterPlatform_ = after; }
  // What a "back" line does: the game's back-key rule, which lives with the game, not here.
  void setBackKey(void (*backKey)(Runtime&)) { backKey_ = backKey; }
  const std::vector<TimelineEvent>& events() const { return events_; }

  // A recording's start line, if it has one, and the time step of a frame (0 when none is
  // recorded for it), and how many frames have a recorded step.
  const TimelineEvent* start() const;
  float stepOf(long long frame) const;
  long long recordedFrames() const;

  // Events applied in the last run(), for a recording of this run.
  const std::vector<const TimelineEvent*>& appliedThisFrame() const { return applied_; }

 private:
  std::string name_;
  const ScriptRegistry* registry_ = nullptr;
  std::vector<TimelineEvent> events_;
  std::size_t next_ = 0;
  bool afterPlatform_ = false;
  void (*backKey_)(Runtime&) = nullptr;
  std::string error_;
  std::vector<const TimelineEvent*> applied_;
  std::vector<float> steps_;  // by frame
};

}  // namespace drift
