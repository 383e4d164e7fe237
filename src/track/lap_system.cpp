/*
 * Runs a timed lap by counting entries into tagged markers. The start looks up the scene's objects
 * by name and sets Gameon, without which the tick leaves the clock alone. Each accepted entry
 * raises count, which decides the marker to show next, when the start marker appears and when the
 * lap is complete. Finishing clears Gameon, so timer and minuteint stay at the final time for the
 * total label.
 */
#include "track/lap_system.h"

#include "core/frame_clock.h"
#include "core/ring_state.h"
#include "core/scene_loader.h"
#include "core/text_label.h"
#include "track/seconds_text.h"

namespace drift {

namespace {

constexpr int kCheckpoints = 10;
constexpr std::string_view kMarkerTag = "points";
constexpr float kCountfixWait = 0.7f;
// Indexed from zero while the markers are numbered from one. The table needs kCheckpoints entries;
// a missing one would be a null member pointer.
constexpr SceneObject lapsystem::*kPoints[kCheckpoints] = {
    &lapsystem::chpoint1, &lapsystem::chpoint2, &lapsystem::chpoint3, &lapsystem::chpoint4,
    &lapsystem::chpoint5, &lapsystem::chpoint6, &lapsystem::chpoint7, &lapsystem::chpoint8,
    &lapsystem::chpoint9, &lapsystem::chpoint10};

}  // namespace

// "countfix" is bound to startCountfix, because the delayed step does nothing until it is started
// on the script.
void lapsystem::describe(TypeBuilder<lapsystem>& t) {
  t.field("count", &lapsystem::count)
      .field("lap", &lapsystem::lap)
      .field("minuteint", &lapsystem::minuteint)
      .field("timer", &lapsystem::timer)
      .field("timertext", &lapsystem::timertext)
      .field("FinishObj", &lapsystem::FinishObj)
      .field("startpoint", &lapsystem::startpoint)
      .field("TotalTime", &lapsystem::TotalTime)
      .field("LapText", &lapsystem::LapText)
      .field("MiniMap", &lapsystem::MiniMap)
      .field("chpoint1", &lapsystem::chpoint1)
      .field("chpoint2", &lapsystem::chpoint2)
      .field("chpoint3", &lapsystem::chpoint3)
      .field("chpoint4", &lapsystem::chpoint4)
      .field("chpoint5", &lapsystem::chpoint5)
      .field("chpoint6", &lapsystem::chpoint6)
      .field("chpoint7", &lapsystem::chpoint7)
      .field("chpoint8", &lapsystem::chpoint8)
      .field("chpoint9", &lapsystem::chpoint9)
      .field("chpoint10", &lapsystem::chpoint10)
      .field("Gameon", &lapsystem::Gameon)
      .field("smanager", &lapsystem::smanager, "sureManager")
      .op<&lapsystem::finished>("finished")
      .op<&lapsystem::startCountfix>("countfix");
}

// Takes k from 1 to 10 and does not check it.
SceneObject& lapsystem::checkpoint(int k) { return this->*kPoints[k - 1]; }

void lapsystem::started() {
  const SceneLoader* loader = services().loader;
  const int scene = loader ? loader->activeBuildIndex() : -1;
  // Leaves before Gameon is set, so in other scenes, or without a loader, the start does not set
  // the timer running.
  if (!SceneLoader::isTrack(scene)) return;

  Gameon = true;
  timertext = LabelRef(find("LapTime"));
  TotalTime = LabelRef(find("TotalTime"));
  FinishObj = find("Final Game");
  FinishObj.setActive(false);
  MiniMap = find("MiniMapCamera");
  startpoint = find("startpoint");
  startpoint.setActive(false);
  for (int k = 1; k <= kCheckpoints; ++k)
    checkpoint(k) = find(TextBuffer().add("Point").add(k).view());
  // Point1 stays as the scene has it: the first marker to drive through.
  for (int k = 2; k <= kCheckpoints; ++k) checkpoint(k).setActive(false);
  LapText = LabelRef(find("LapText"));
  lap = 0;
  count = 0;
  setLapLabel();
}

void lapsystem::tick() {
  if (!Gameon) return;
  if (const FrameClock* clock = services().clock) timer += clock->deltaTime();
  const SecondsText seconds(timer);
  // Written before the minute rolls over, and the seconds are rounded to a whole number, so the
  // label can read "time: 0:60": 59.6 already shows as 60.
  setText(timertext, TextBuffer().add("time: ").add(minuteint).add(":").add(seconds.view()).view());
  // Whatever lay above 60 is dropped: one frame adds at most one minute.
  if (timer >= 60) {
    timer = 0;
    minuteint = wrappingAdd(minuteint, 1);
  }
}

void lapsystem::bodyEntered(Collider other) {
  // Contacts with other tags neither count nor replace countobjfix.
  if (other.tag() != kMarkerTag) return;
  countobjfix = other.object();
  count = wrappingAdd(count, 1);
  const std::int32_t n = count;

  // Tested first because 11 would also satisfy the >= 9 case below. Only the number of entries
  // matters here, not which marker was entered.
  if (n == kCheckpoints + 1) {
    chpoint1.setActive(true);
    chpoint10.setActive(false);
    lap = wrappingAdd(lap, 1);
    setLapLabel();
    count = 0;
  } else if (n >= kCheckpoints - 1) {
    startpoint.setActive(true);
  }

  // Reached in the same call that completes the lap. With count at 0, the loop below then matches
  // nothing and leaves the markers alone.
  if (lap >= 1) {
    count = 0;
    FinishObj.setActive(true);
    MiniMap.setActive(false);
    Gameon = false;
    setTotalTimeLabel();
    object().setActive(false);  // no more hooks for this controller
  }

  // Moves the visible marker on: at count 3 Point3 goes off and Point4 comes on. Count 10 matches
  // nothing, so Point10 stays up beside the start marker.
  for (int k = 1; k < kCheckpoints; ++k) {
    if (count == k) {
      checkpoint(k).setActive(false);
      checkpoint(k + 1).setActive(true);
      break;
    }
  }
}

bool lapsystem::ringState(RingState& out) const {
  // Before a run begins there is nothing to report and out is left untouched; after the finish lap
  // is 1, so the state is still given, with running false.
  if (!Gameon && lap == 0) return false;
  out.running = Gameon;
  out.lap = lap;
  // countobjfix outlives the reset of count, so count decides whether it still belongs to the
  // current lap.
  out.lastPassed = count > 0 ? countobjfix : SceneObject{};
  // After the ninth entry Point10 and the start both show; the start closes the lap.
  out.next = count < kCheckpoints ? this->*kPoints[count] : startpoint;
  return true;
}

void lapsystem::finished() { setTotalTimeLabel(); }

DelayedStep lapsystem::countfix() {
  countobjfix.setActive(false);
  co_await WaitSeconds{kCountfixWait};
  // Read again: a newer entry during the wait is the one shown.
  countobjfix.setActive(true);
}

void lapsystem::startCountfix() { startStep(countfix()); }

void lapsystem::setLapLabel() {
  setText(LapText, TextBuffer().add("Lap: ").add(lap).add(" /2").view());
}

// Rounds as the running label does: minute 1 with 23.5 seconds gives "TotalTime: 1:24".
void lapsystem::setTotalTimeLabel() {
  const SecondsText seconds(timer);
  setText(TotalTime,
          TextBuffer().add("TotalTime: ").add(minuteint).add(":").add(seconds.view()).view());
}

}  // namespace drift
