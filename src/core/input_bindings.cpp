/*
 * Holds the default control tables and turns held device state into the car's controls. A caller
 * fills HeldInputs first, with addPadAxis folding in the pad axes, and then passes it to mixDrive,
 * which keeps nothing between calls. Opposite directions cancel by subtraction, while the sources
 * of one pedal or button compete by maximum, so two devices never add up to more than the stronger
 * one.
 */
#include "core/input_bindings.h"

#include <cmath>
#include <iterator>

#include "core/math.h"

namespace drift {
namespace {

using H = HeldControl;
using A = AnalogControl;
using U = UiAction;

// Arrows and WASD steer and work the pedals, Space is the handbrake, R puts the car back.
constexpr KeyBinding kKeys[] = {
    {"Left", H::Left},       {"A", H::Left},  {"Right", H::Right}, {"D", H::Right},
    {"Up", H::Up},           {"W", H::Up},    {"Down", H::Down},   {"S", H::Down},
    {"Space", H::Handbrake}, {"R", H::Reset},
};

// Only Tab changes with Shift; the other rows repeat their action so that Shift makes no
// difference.
constexpr KeyAction kKeyActions[] = {
    {"Escape", U::Back, U::Back},
    {"AC Back", U::Back, U::Back},  // the system's back key
    {"F3", U::FrameTimeOverlay, U::FrameTimeOverlay},
    {"F11", U::Fullscreen, U::Fullscreen},
    {"Tab", U::FocusNext, U::FocusPrevious},
    {"Return", U::Press, U::Press},
    {"Keypad Enter", U::Press, U::Press},
};

// A is the handbrake, and presses a button only when one is focused; Y puts the car back.
constexpr PadButtonBinding kPadButtons[] = {{"a", H::Handbrake}, {"y", H::Reset}};

constexpr PadButtonAction kPadActions[] = {
    {"b", U::Back},
    {"back", U::Back},
    {"dpdown", U::FocusNext},
    {"dpright", U::FocusNext},
    {"dpup", U::FocusPrevious},
    {"dpleft", U::FocusPrevious},
    {"a", U::Press},
};

constexpr PadAxisBinding kPadAxes[] = {
    {"leftx", A::Steer},
    {"lefty", A::Pitch},
    {"righttrigger", A::Throttle},
    {"lefttrigger", A::Brake},
};

constexpr InputBindings kDefault{
    kKeys,       std::size(kKeys),       kKeyActions, std::size(kKeyActions),
    kPadButtons, std::size(kPadButtons), kPadActions, std::size(kPadActions),
    kPadAxes,    std::size(kPadAxes)};

float held(const HeldInputs& in, HeldControl c) { return in.held[static_cast<int>(c)]; }
float analog(const HeldInputs& in, AnalogControl c) { return in.analog[static_cast<int>(c)]; }
float touch(const HeldInputs& in, UIDriveControl::Control c) {
  return in.touch[static_cast<int>(c)];
}

}  // namespace

const InputBindings& defaultBindings() { return kDefault; }

float stickDeadZone(float v) {
  const float a = std::fabs(v);
  if (a < kStickDeadZone) return 0;
  // Measuring from the zone's edge avoids a jump there: 0.1 gives 0, 0.55 gives 0.45 / 0.9 = 0.5,
  // and 1 gives 1.
  const float scaled = (a - kStickDeadZone) / (1 - kStickDeadZone);
  return clamp(v < 0 ? -scaled : scaled, -1.0f, 1.0f);
}

// Values accumulate, so start each frame from a fresh HeldInputs. Summed sticks may pass 1 here,
// as mixDrive does the clamping; a pedal starts at 0, so a negative raw value leaves it released.
void addPadAxis(HeldInputs& in, AnalogControl control, float raw) {
  float& v = in.analog[static_cast<int>(control)];
  if (control == A::Steer || control == A::Pitch)
    v += stickDeadZone(raw);
  else
    v = std::fmax(v, raw);
}

MixedDrive mixDrive(const HeldInputs& in) {
  using C = UIDriveControl::Control;
  const float left = held(in, H::Left), right = held(in, H::Right);
  const float up = held(in, H::Up), down = held(in, H::Down);
  const float stickX = analog(in, A::Steer), stickY = analog(in, A::Pitch);
  MixedDrive m;
  // Keys and stick add before the clamp: Left with the stick at 0.4 gives -0.6, Right with the
  // same stick stays at 1.
  m.horizontal = clamp(right - left + stickX, -1.0f, 1.0f);
  // The stick's y grows downward; up is positive for the game.
  m.vertical = clamp(up - down - stickY, -1.0f, 1.0f);
  // The stick's pitch moves only the vertical axis, while the Up and Down keys also work the
  // pedals.
  m.drive.throttle = std::fmax(std::fmax(up, analog(in, A::Throttle)), touch(in, C::Throttle));
  m.drive.brake = std::fmax(std::fmax(down, analog(in, A::Brake)), touch(in, C::Brake));
  // Touch steering enters here but not the horizontal axis above.
  m.drive.steer =
      clamp(right - left + stickX + touch(in, C::Right) - touch(in, C::Left), -1.0f, 1.0f);
  m.drive.handbrake = std::fmax(held(in, H::Handbrake), touch(in, C::Handbrake));
  m.drive.reset = std::fmax(held(in, H::Reset), touch(in, C::Reset));
  return m;
}

}  // namespace drift
