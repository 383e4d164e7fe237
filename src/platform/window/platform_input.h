#pragma once
// The input step of a windowed frame: SDL events become this frame's keys, axes, touches and
// driving controls in the runtime's InputSource, and the GUI events of the frame are queued.
//
//   keys        held keys by lower-case name ("left", "space", "escape", "f11", "a" ...)
//   axes        "Horizontal", "Vertical": arrows, WASD and the left stick, in [-1, 1], up and
//               right positive; "Mouse X", "Mouse Y": this frame's mouse motion, 0.1 per
//               pixel, y up; "Mouse ScrollWheel": 0.1 per notch, away from the player positive
//   touches     fingers, and the held left mouse button, in drawable pixels from the
//               bottom-left, y up, delta since the last frame
//   drive       keys, pads and the on-screen drive controls, into the same DriveControls that
//               the timeline and the autopilot use
//
// Axes and the driving controls are written only when the platform's own value changes, so
// values that a timeline stage sets hold until the player moves that control.
//
// A touch that begins on an on-screen drive control belongs to that control and is not
// reported as a touch of the scene: holding the throttle must not turn or zoom the camera.
//
// Which device does what comes from core's table of bindings (defaultBindings); which button a
// pointer is on, the focus and the presses are core's UI (ui_input.h). This file only speaks SDL.
//
// While a recording replays, the platform is passive: it follows the window (quit, focus, F3,
// F11) and writes nothing into the runtime, so the player cannot change the replayed run.
#include <SDL.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "core/frame_stage.h"
#include "core/input_bindings.h"
#include "core/input_source.h"
#include "core/scene_object.h"
#include "core/ui_input.h"

namespace drift {

class Runtime;
class Window;

class PlatformInput final : public FrameStage {
 public:
  static constexpr float kMouseAxisPerPixel = 0.1f;
  static constexpr float kWheelPerNotch = 0.1f;
  static constexpr float kStickDeadZone = drift::kStickDeadZone;
  static constexpr int kMaxPads = 4;

  // Without a window, pointer coordinates are taken as pixels of the GUI's screen size.
  // `pads`: open SDL's game controller support now; otherwise openPads() does it later.
  explicit PlatformInput(Window* window = nullptr, bool pads = true);
  ~PlatformInput() override;
  PlatformInput(const PlatformInput&) = delete;
  PlatformInput& operator=(const PlatformInput&) = delete;

  // Polls every pending SDL event: beginFrame, handle each, endFrame.
  void run(Runtime& rt) override;

  void beginFrame(Runtime& rt);
  void handle(const SDL_Event& e, Runtime& rt);
  void endFrame(Runtime& rt);

  // Until the program ends: the window was closed or the system asked to quit.
  bool quitRequested() const { return quit_; }
  // From focus lost (or the app sent to the background) until it comes back.
  bool paused() const { return paused_; }
  // This frame only: Escape, the system's back key, or B / Back on a pad.
  bool backRequested() const { return back_; }
  // This frame only: F3, the frame-time overlay.
  bool frameTimeToggled() const { return frameTime_; }
  // This frame only: F11. The window (if there is one) has already switched.
  bool fullscreenToggled() const { return fullscreen_; }

  // Buttons pressed by tap, click, Enter or the pad's A since the last clearPresses, in order.
  static constexpr int kMaxPresses = ButtonPresses::kMaxPresses;
  int pressCount() const { return presses_.count(); }
  SceneObject pressed(int i) const { return presses_.pressed(i); }
  void clearPresses() { presses_.clear(); }

  void setPassive(bool passive) { passive_ = passive; }
  bool passive() const { return passive_; }

  int padCount() const { return padCount_; }
  const ButtonFocus& focus() const { return presses_.focus(); }
  bool gamepadsAvailable() const { return padsInit_; }
  // Opens SDL's game controller support, once; pads already plugged in arrive as events.
  void openPads();

 private:
  struct Pointer {
    bool mouse = false;
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    std::int32_t id = 0;
    Vec2 position;  // drawable pixels, bottom-left origin
    Vec2 reported;  // position at the last report
    bool began = true;
    bool released = false;
    bool cancelled = false;
    bool onControl = false;  // began on a drive control: not a scene touch
    SceneObject button;      // the button it went down on
  };
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
  };

  void screenSize(Runtime& rt, float& width, float& height) const;
  Vec2 fromPoints(Runtime& rt, float x, float y) const;
  Vec2 fromNormalized(Runtime& rt, float x, float y) const;
  Pointer* findPointer(bool mouse, SDL_TouchID touch, SDL_FingerID finger);
  void pointerDown(Runtime& rt, const Pointer& p);
  void pointerUp(Runtime& rt, Pointer& p, Vec2 at, bool cancelled);
  void cancelAll(Runtime& rt);
  void key(Runtime& rt, const SDL_KeyboardEvent& k, bool down);
  void act(Runtime& rt, UiAction action);
  void padButton(Runtime& rt, const SDL_ControllerButtonEvent& b);
  void resolveBindings(const InputBindings& bindings);
  void padAdded(int deviceIndex);
  void padRemoved(SDL_JoystickID id);
  void writeAxis(Runtime& rt, int slot, const char* name, float value);
  bool windowEvent(const SDL_Event& e, Runtime& rt);

  Window* window_;
  bool padsInit_ = false, padsTried_ = false;
  std::array<Pointer, InputSource::kMaxTouches> pointers_{};
  int pointerCount_ = 0;
  std::array<Pad, kMaxPads> pads_{};
  int padCount_ = 0;
  std::bitset<SDL_NUM_SCANCODES> held_;

  float mouseDx_ = 0, mouseDy_ = 0, wheel_ = 0;
  bool dragQueued_ = false;
  bool quit_ = false, paused_ = false, back_ = false, frameTime_ = false, fullscreen_ = false;
  ButtonPresses presses_;
  bool passive_ = false;

  // The bindings with their names looked up in SDL.
  struct Key {
    SDL_Scancode scancode;
    HeldControl control;
  };
  struct KeyAct {
    SDL_Keycode key;
    UiAction action, withShift;
  };
  struct PadButton {
    SDL_GameControllerButton button;
    HeldControl control;
  };
  struct PadAct {
    SDL_GameControllerButton button;
    UiAction action;
  };
  struct PadAxis {
    SDL_GameControllerAxis axis;
    AnalogControl control;
  };
  std::vector<Key> keys_;
  std::vector<KeyAct> keyActs_;
  std::vector<PadButton> padButtons_;
  std::vector<PadAct> padActs_;
  std::vector<PadAxis> padAxes_;

  // What the platform last wrote, so that it writes only changes.
  static constexpr int kAxes = 5;
  std::array<float, kAxes> lastAxes_{};
  DriveControls lastDrive_;
};

}  // namespace drift
