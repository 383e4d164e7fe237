#pragma once
// The timed lap of a track scene, on the player's car. Ten checkpoint markers "Point1" to
// "Point10" and a start marker, all tagged "points", light up one after another: only the shown
// one can be entered (a hidden object makes no contacts), and entering it shows the next. After
// the ninth entry both Point10 and the start marker are shown; the eleventh entry completes the
// lap and ends the run: results panel shown, minimap hidden, timer stopped, total time written,
// and this object hidden, which ends every hook of the controller.
//
// Only track scenes (build indices 3 to 7) prepare the controller at start.
#include <cstdint>

#include "core/delayed_step.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class lapsystem final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "lapsystem";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<lapsystem>& t);

  void started() override;
  void tick() override;
  void bodyEntered(Collider other) override;
  bool runEndShown() const override { return FinishObj.activeSelf(); }
  bool ringState(RingState& out) const override;

  // Writes the total-time label, as the finish does, and nothing else.
  void finished();
  // Hides the object of the last accepted entry, then after 0.7 s of game time shows whatever
  // that entry is by then. Not running until started on this script.
  DelayedStep countfix();
  // countfix started on this script: what a control bound to "countfix" runs.
  void startCountfix();

  std::int32_t count = 0;  // accepted entries in this lap: 0 to 10 between entries
  std::int32_t lap = 0;
  std::int32_t minuteint = 0;
  float timer = 0;  // seconds within the current minute
  LabelRef timertext;
  SceneObject FinishObj;
  SceneObject startpoint;
  LabelRef TotalTime;
  LabelRef LapText;
  SceneObject MiniMap;

 private:
  SceneObject countobjfix;  // the object of the last accepted entry

 public:
  SceneObject chpoint1, chpoint2, chpoint3, chpoint4, chpoint5;
  SceneObject chpoint6, chpoint7, chpoint8, chpoint9, chpoint10;
  bool Gameon = false;
  ScriptRef smanager;  // kept for the scene data; nothing reads it

 private:
  SceneObject& checkpoint(int k);  // chpoint1 … chpoint10
  void setLapLabel();
  void setTotalTimeLabel();
};

}  // namespace drift
