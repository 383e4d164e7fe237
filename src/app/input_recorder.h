#pragma once
// What drove each frame of a run, as timeline events, so that --replay plays it again: the
// frame's step, the held axes, keys and driving controls where they changed, the frame's
// touches, then the presses, calls, ad and back actions in the order they happened. It reads the
// runtime's input after the frame, so the player's keys, pads and touches are kept just as a
// timeline's are.
#include <vector>

#include "core/input_source.h"
#include "platform/scenefile/input_timeline.h"

namespace drift {

class InputRecorder {
 public:
  // Appends frame `frame`'s events to `out`: its step `dt`, what changed in `in` since the last
  // frame, then `actions` (events that do something rather than hold a value).
  void frame(long long frame, float dt, const InputSource& in,
             const std::vector<const TimelineEvent*>& actions, std::vector<TimelineEvent>& out);

  // Events of these kinds act once; the others hold values, which the recorder reads off the
  // input itself.
  static bool isAction(TimelineEvent::Kind kind);

 private:
  InputSource last_;
};

}  // namespace drift
