#pragma once
// The UI's half of the input, without any device: which button or on-screen drive control lies
// under a point, which drive controls the pointers hold, and the buttons pressed by a pointer,
// the keyboard or a pad, in order. Points are in pixels from the screen's top-left.
#include <array>

#include "core/input_bindings.h"
#include "core/scene_graph.h"
#include "core/ui.h"

namespace drift {

// The last shown object in scene order (the one drawn on top) with a button, or with a drive
// control, whose rectangle holds the point; none when there is no such object.
SceneObject buttonAt(const SceneGraph& graph, const UiScreen& screen, Vec2 point);
SceneObject driveControlAt(const SceneGraph& graph, const UiScreen& screen, Vec2 point);

// Sets held[c] to 1 for every shown drive control under one of the points.
void heldDriveControls(const SceneGraph& graph, const UiScreen& screen, const Vec2* points,
                       int count, float (&held)[kUiDriveControls]);

class ButtonPresses {
 public:
  static constexpr int kMaxPresses = 8;

  // A pointer let go at `point`: a press when it went down on `downOn` and is still over it.
  void released(const SceneGraph& graph, const UiScreen& screen, SceneObject downOn, Vec2 point);
  // Moves the focus or presses the focused button; other actions are not the buttons' concern.
  void act(UiAction action, const SceneGraph& graph);

  // Buttons pressed since the last clear, in order; at most kMaxPresses are kept.
  int count() const { return count_; }
  SceneObject pressed(int i) const { return i >= 0 && i < count_ ? pressed_[i] : SceneObject{}; }
  void clear() { count_ = 0; }
  const ButtonFocus& focus() const { return focus_; }

 private:
  void remember(SceneObject button);
  ButtonFocus focus_;
  std::array<SceneObject, kMaxPresses> pressed_{};
  int count_ = 0;
};

}  // namespace drift
