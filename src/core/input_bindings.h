#pragma once
// The control scheme in one table: which key, pad button or pad axis drives which control of the
// car and which UI action it triggers. Devices are named as SDL names them (scancode names for
// keys, since driving keys are physical, key names for the UI keys, controller button and axis
// strings for pads), so the table needs no platform header; the window's input looks each name
// up once.
//
// How the held controls become the game's axes and DriveControls is written once, in mixDrive.
#include <cstddef>

#include "core/input_source.h"
#include "core/ui.h"

namespace drift {

// Held while the key or button is down; several bindings of one control act as one.
enum class HeldControl { Left, Right, Up, Down, Handbrake, Reset };
constexpr int kHeldControls = static_cast<int>(HeldControl::Reset) + 1;

// Pad axes: the stick with a dead zone (summed over pads), the triggers as pedals (the
// strongest pad wins).
enum class AnalogControl { Steer, Pitch, Throttle, Brake };
constexpr int kAnalogControls = static_cast<int>(AnalogControl::Brake) + 1;

// Once, on the key or button's press.
enum class UiAction { Back, FocusNext, FocusPrevious, Press, FrameTimeOverlay, Fullscreen };

struct KeyBinding {
  const char* scancode;  // physical key, e.g. "A" is where QWERTY has A
  HeldControl control;
};
struct KeyAction {
  const char* key;  // the key's name on the player's layout
  UiAction action;
  UiAction withShift;  // the action while Shift is held
};
struct PadButtonBinding {
  const char* button;
  HeldControl control;
};
struct PadButtonAction {
  const char* button;
  UiAction action;
};
struct PadAxisBinding {
  const char* axis;
  AnalogControl control;
};

struct InputBindings {
  const KeyBinding* keys;
  std::size_t keyCount;
  const KeyAction* keyActions;
  std::size_t keyActionCount;
  const PadButtonBinding* padButtons;
  std::size_t padButtonCount;
  const PadButtonAction* padActions;
  std::size_t padActionCount;
  const PadAxisBinding* padAxes;
  std::size_t padAxisCount;
};

// The game's controls; the README's table of controls says the same.
const InputBindings& defaultBindings();

// The stick's dead zone: below it the stick reads 0, above it the rest is stretched to [0, 1].
constexpr float kStickDeadZone = 0.1f;
float stickDeadZone(float v);

// What the devices hold this frame. `touch` is the on-screen drive controls held by a pointer
// (UIDriveControl::Control order), each 0 or 1.
struct HeldInputs {
  float held[kHeldControls] = {};
  float analog[kAnalogControls] = {};
  float touch[kUiDriveControls] = {};
};

// The axes "Horizontal" and "Vertical" (up and right positive) and the driving controls.
struct MixedDrive {
  float horizontal = 0, vertical = 0;
  DriveControls drive;
};
MixedDrive mixDrive(const HeldInputs& in);

// Adds one pad's raw axis value in [-1, 1] to what is held: sticks through the dead zone and
// summed over pads, pedals from the pad that presses hardest.
void addPadAxis(HeldInputs& in, AnalogControl control, float raw);

}  // namespace drift
