/*
 * Turns one frame of input into timeline events by comparing it with last_, the input kept from
 * the previous call, which is replaced once the events are written. A step event goes out on each
 * call, held values only when they differ, touches whenever there are some. The calls must follow
 * the frames in order, or the differences are taken against the wrong input.
 */
#include "app/input_recorder.h"

#include <string>

namespace drift {

namespace {

bool sameDrive(const DriveControls& a, const DriveControls& b) {
  // Exact comparison, with no tolerance: even the smallest change of throttle or steer is
  // recorded, so slow changes cannot add up unseen.
  return a.throttle == b.throttle && a.brake == b.brake && a.steer == b.steer &&
         a.handbrake == b.handbrake && a.reset == b.reset;
}

TimelineEvent event(TimelineEvent::Kind kind, long long frame) {
  TimelineEvent e{};
  e.kind = kind;
  e.frame = frame;
  return e;
}

}  // namespace

bool InputRecorder::isAction(TimelineEvent::Kind kind) {
  using K = TimelineEvent::Kind;
  return kind == K::Call || kind == K::Press || kind == K::Ad || kind == K::Back;
}

void InputRecorder::frame(long long frame, float dt, const InputSource& in,
                          const std::vector<const TimelineEvent*>& actions,
                          std::vector<TimelineEvent>& out) {
  using K = TimelineEvent::Kind;
  TimelineEvent step = event(K::Step, frame);
  step.dt = dt;
  out.push_back(std::move(step));

  TimelineEvent axes = event(K::Axes, frame);
  for (int i = 0; i < in.axisCount(); ++i) {
    const std::string_view name = in.axisName(i);
    // An axis never set reads 0, as a fresh input does on replay.
    if (in.axisValue(i) != last_.axis(name)) axes.axes.emplace_back(name, in.axisValue(i));
  }
  if (!axes.axes.empty()) out.push_back(std::move(axes));

  TimelineEvent keys = event(K::Keys, frame);
  for (int i = 0; i < in.keyCount(); ++i)
    if (!last_.key(in.keyName(i))) keys.keysDown.emplace_back(in.keyName(i));
  // Releases are found from the other side: with A held last frame and B now, the loop above gives
  // B down and this one A up.
  for (int i = 0; i < last_.keyCount(); ++i)
    if (!in.key(last_.keyName(i))) keys.keysUp.emplace_back(last_.keyName(i));
  if (!keys.keysDown.empty() || !keys.keysUp.empty()) out.push_back(std::move(keys));

  if (!sameDrive(in.drive, last_.drive)) {
    TimelineEvent drive = event(K::Drive, frame);
    drive.drive = in.drive;
    out.push_back(std::move(drive));
  }

  if (in.touchCount() > 0) {
    TimelineEvent touches = event(K::Touches, frame);
    for (int i = 0; i < in.touchCount(); ++i) touches.touches.push_back(in.touch(i));
    out.push_back(std::move(touches));
  }

  for (const TimelineEvent* a : actions) {
    if (!isAction(a->kind)) continue;
    TimelineEvent copy = *a;
    // The copy takes the recorded frame's number in place of its own, so it belongs with the step
    // above.
    copy.frame = frame;
    out.push_back(std::move(copy));
  }
  last_ = in;
}

}  // namespace drift
