/*
 * Turns SDL events and polled pad state into one frame of input for the runtime. run sets the
 * order: beginFrame clears the per-frame totals and flags, handle folds each pending event into
 * member state, and endFrame writes touches, axes and driving controls. Keys are the exception and
 * reach the InputSource inside handle. Pointers live from their press in handle until endFrame has
 * reported their end. When passive, endFrame is skipped and handle drops input other than the
 * window's own keys, while window events still set the quit and pause flags.
 */
#include "platform/window/platform_input.h"

#include <cmath>
#include <cstddef>

#include "core/runtime.h"
#include "platform/window/window.h"

namespace drift {
namespace {

// These index lastAxes_, so a slot must stay paired with the same axis name in endFrame and the
// count must not exceed kAxes.
enum AxisSlot { kHorizontal, kVertical, kMouseX, kMouseY, kScrollWheel };

// A point in drawable pixels from the bottom-left, as the UI's hit tests take it: from the top.
Vec2 fromTop(Runtime& rt, Vec2 p) {
  return {p.x, static_cast<float>(rt.gui().screenHeight()) - p.y};
}

// Key names as the game reads them: SDL's, in lower case ("left", "space", "f11", "a").
// Names that do not fit are left out; InputSource would refuse them anyway.
struct KeyName {
  std::array<char, 32> text{};
  bool empty() const { return text[0] == '\0'; }
};

// Copies at most 31 characters plus the terminator. If SDL's name goes on past that, the result is
// emptied rather than cut short, so two long names can't collide. "Left Shift" becomes "left
// shift"; bytes outside A to Z are copied unchanged.
KeyName keyName(SDL_Keycode code) {
  KeyName k;
  const char* s = SDL_GetKeyName(code);
  std::size_t n = 0;
  for (; s && s[n] && n + 1 < k.text.size(); ++n) {
    const char c = s[n];
    k.text[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (s && s[n]) n = 0;  // too long
  k.text[n] = '\0';
  return k;
}

float padAxis(SDL_GameController* c, SDL_GameControllerAxis a) {
  // SDL's axis runs from -32768 to 32767, so full left divides to slightly below -1 and the clamp
  // brings it back.
  return clamp(static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f, -1.0f, 1.0f);
}

bool sameDrive(const DriveControls& a, const DriveControls& b) {
  return a.throttle == b.throttle && a.brake == b.brake && a.steer == b.steer &&
         a.handbrake == b.handbrake;
}

}  // namespace

PlatformInput::PlatformInput(Window* window, bool pads) : window_(window) {
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  resolveBindings(defaultBindings());
  if (pads) openPads();
}

// Names that SDL does not know are left out; the window tests check that every one resolves.
void PlatformInput::resolveBindings(const InputBindings& b) {
  for (std::size_t i = 0; i < b.keyCount; ++i) {
    const SDL_Scancode sc = SDL_GetScancodeFromName(b.keys[i].scancode);
    if (sc != SDL_SCANCODE_UNKNOWN) keys_.push_back({sc, b.keys[i].control});
  }
  for (std::size_t i = 0; i < b.keyActionCount; ++i) {
    // Order matters for actions: key() and padButton() take the first entry that matches, so a
    // later duplicate binding has no effect.
    const KeyAction& a = b.keyActions[i];
    const SDL_Keycode k = SDL_GetKeyFromName(a.key);
    if (k != SDLK_UNKNOWN) keyActs_.push_back({k, a.action, a.withShift});
  }
  for (std::size_t i = 0; i < b.padButtonCount; ++i) {
    const auto button = SDL_GameControllerGetButtonFromString(b.padButtons[i].button);
    if (button != SDL_CONTROLLER_BUTTON_INVALID)
      padButtons_.push_back({button, b.padButtons[i].control});
  }
  for (std::size_t i = 0; i < b.padActionCount; ++i) {
    const auto button = SDL_GameControllerGetButtonFromString(b.padActions[i].button);
    if (button != SDL_CONTROLLER_BUTTON_INVALID)
      padActs_.push_back({button, b.padActions[i].action});
  }
  for (std::size_t i = 0; i < b.padAxisCount; ++i) {
    const auto axis = SDL_GameControllerGetAxisFromString(b.padAxes[i].axis);
    if (axis != SDL_CONTROLLER_AXIS_INVALID) padAxes_.push_back({axis, b.padAxes[i].control});
  }
}

void PlatformInput::openPads() {
  if (padsTried_) return;
  // Set before the attempt, so a failed start is not tried again on later calls.
  padsTried_ = true;
  // Without pads the keyboard, mouse and touch still work.
  padsInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

PlatformInput::~PlatformInput() {
  // Controllers are closed while their subsystem is still up. SDL counts subsystem starts, so each
  // successful one here is paired with one quit.
  for (int i = 0; i < padCount_; ++i) SDL_GameControllerClose(pads_[i].controller);
  padCount_ = 0;
  if (padsInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void PlatformInput::run(Runtime& rt) {
  beginFrame(rt);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, rt);
  // Skipping this while passive leaves the axes, touches and driving controls to the replay.
  if (!passive_) endFrame(rt);
}

void PlatformInput::beginFrame(Runtime& rt) {
  // quit_ and paused_ are not cleared here because they outlast the frame.
  mouseDx_ = mouseDy_ = wheel_ = 0;
  dragQueued_ = false;
  back_ = frameTime_ = fullscreen_ = false;
  // Hit tests and the GUI pass must agree on the screen; it is the drawable's.
  if (window_ && window_->isOpen()) {
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    // A drawable reported as zero in either direction keeps the last good size, so pointer
    // conversion never works with an empty screen from here.
    if (w > 0 && h > 0) rt.gui().setScreenSize(w, h);
    rt.gui().setPixelsPerInch(window_->pixelsPerInch());
  }
}

void PlatformInput::screenSize(Runtime& rt, float& width, float& height) const {
  width = static_cast<float>(rt.gui().screenWidth());
  height = static_cast<float>(rt.gui().screenHeight());
}

Vec2 PlatformInput::fromPoints(Runtime& rt, float x, float y) const {
  float w, h;
  screenSize(rt, w, h);
  float sx = 1, sy = 1;
  // Window events come in points, which can be coarser than drawable pixels. With an 800 x 600
  // window and a 1600 x 1200 drawable, the point (100, 50) becomes (200, 1100). Without an open
  // window the scale stays 1.
  if (window_ && window_->isOpen() && window_->width() > 0 && window_->height() > 0) {
    sx = w / static_cast<float>(window_->width());
    sy = h / static_cast<float>(window_->height());
  }
  return {x * sx, h - y * sy};
}

Vec2 PlatformInput::fromNormalized(Runtime& rt, float x, float y) const {
  float w, h;
  screenSize(rt, w, h);
  // SDL gives finger positions as fractions from the top-left, so only y is turned over.
  return {x * w, (1 - y) * h};
}

PlatformInput::Pointer* PlatformInput::findPointer(bool mouse, SDL_TouchID touch,
                                                   SDL_FingerID finger) {
  for (int i = 0; i < pointerCount_; ++i) {
    Pointer& p = pointers_[i];
    // A released pointer is waiting to be reported and must not match. A second press within the
    // same frame therefore gets its own entry instead of reviving the old one.
    if (p.released || p.mouse != mouse) continue;
    if (mouse || (p.touch == touch && p.finger == finger)) return &p;
  }
  return nullptr;
}

void PlatformInput::pointerDown(Runtime& rt, const Pointer& p) {
  // With the table full, the press is dropped whole: nothing is queued for it, and its later
  // motion and release find no pointer.
  if (pointerCount_ == InputSource::kMaxTouches) return;
  Pointer& n = pointers_[pointerCount_++];
  n = p;
  // The smallest id that no other pointer holds, so a lone finger or the mouse is touch 0.
  for (std::int32_t id = 0;; ++id) {
    bool taken = false;
    // Released entries still count as holders. Tap, lift and tap again in one frame gives ids 0
    // and 1, so the two touches can't be confused.
    for (int i = 0; i + 1 < pointerCount_; ++i) taken = taken || pointers_[i].id == id;
    if (!taken) {
      n.id = id;
      break;
    }
  }
  n.reported = n.position;
  n.began = true;
  n.released = n.cancelled = false;
  const Vec2 at = fromTop(rt, n.position);
  const UiScreen screen = rt.gui().screen();
  // Both targets are fixed at the moment of the press. A finger that slides off a drive control
  // still stays out of the scene's touches until it lifts.
  n.onControl = driveControlAt(rt.graph(), screen, at).present();
  n.button = buttonAt(rt.graph(), screen, at);
  rt.queueGuiEvent(GuiEventType::MouseDown);
}

void PlatformInput::pointerUp(Runtime& rt, Pointer& p, Vec2 at, bool cancelled) {
  p.position = at;
  // The entry is only marked here; endFrame removes it after the scene has been told of the end.
  p.released = true;
  p.cancelled = cancelled;
  // A press is a release on the same button that the pointer went down on.
  if (!cancelled) presses_.released(rt.graph(), rt.gui().screen(), p.button, fromTop(rt, at));
  // Clearing the button lets go of the scene object while the entry waits for its report.
  p.button = {};
  rt.queueGuiEvent(GuiEventType::MouseUp);
}

// Ends everything the player holds as the window loses focus or the app goes to the background.
// Pointers end as cancelled, so no button is pressed by it.
void PlatformInput::cancelAll(Runtime& rt) {
  for (int i = 0; i < pointerCount_; ++i)
    if (!pointers_[i].released) pointerUp(rt, pointers_[i], pointers_[i].position, true);
  // Key-up events may never come while another window has the keyboard.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (!held_.test(static_cast<std::size_t>(sc))) continue;
    // held_ stores physical keys but the InputSource knows names, so each one is mapped through
    // the layout to the name its key-down used.
    const KeyName n = keyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
    if (!n.empty()) rt.input().setKey(n.text.data(), false);
  }
  held_.reset();
}

void PlatformInput::act(Runtime& rt, UiAction action) {
  switch (action) {
    case UiAction::Back:
      back_ = true;
      break;
    case UiAction::FrameTimeOverlay:
      frameTime_ = true;
      break;
    case UiAction::Fullscreen:
      fullscreen_ = true;
      if (window_) window_->toggleFullscreen();
      break;
    default:
      presses_.act(action, rt.graph());
      break;
  }
}

void PlatformInput::key(Runtime& rt, const SDL_KeyboardEvent& k, bool down) {
  // Auto-repeat is ignored, so holding a bound key triggers its action once.
  if (k.repeat) return;
  const KeyAct* bound = nullptr;
  for (const KeyAct& a : keyActs_)
    if (!bound && a.key == k.keysym.sym) bound = &a;
  // Back is only a filler for unbound keys; each use below also checks bound.
  const UiAction action =
      bound ? ((k.keysym.mod & KMOD_SHIFT) ? bound->withShift : bound->action) : UiAction::Back;
  if (passive_) {
    // A replay keeps only the window's own keys.
    if (down && bound && (action == UiAction::FrameTimeOverlay || action == UiAction::Fullscreen))
      act(rt, action);
    return;
  }
  const int sc = k.keysym.scancode;
  // Scancode 0 is SDL's unknown key. Such a key is not tracked as held, but its name can still be
  // set below.
  if (sc > 0 && sc < SDL_NUM_SCANCODES) held_.set(static_cast<std::size_t>(sc), down);
  const KeyName n = keyName(k.keysym.sym);
  if (!n.empty()) rt.input().setKey(n.text.data(), down);
  rt.queueGuiEvent(down ? GuiEventType::KeyDown : GuiEventType::KeyUp);
  if (down && bound) act(rt, action);
}

void PlatformInput::padButton(Runtime& rt, const SDL_ControllerButtonEvent& b) {
  for (const PadAct& a : padActs_) {
    if (a.button != b.button) continue;
    // Back only sets a flag for this frame, so it is handled here where the sending pad can be
    // checked; other actions go through act().
    if (a.action == UiAction::Back) {
      // Only pads the game opened go back.
      for (int i = 0; i < padCount_; ++i) back_ = back_ || pads_[i].id == b.which;
    } else {
      act(rt, a.action);
    }
    return;
  }
}

void PlatformInput::padAdded(int deviceIndex) {
  if (!padsInit_ || padCount_ == kMaxPads || !SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  // The device index is only good for opening. Later button and removal events carry the instance
  // id, so that is what gets stored.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  for (int i = 0; i < padCount_; ++i) {
    if (pads_[i].id == id) {  // announced twice: opening again only took another reference
      SDL_GameControllerClose(c);
      return;
    }
  }
  pads_[padCount_++] = {c, id};
}

void PlatformInput::padRemoved(SDL_JoystickID id) {
  for (int i = 0; i < padCount_; ++i) {
    if (pads_[i].id != id) continue;
    SDL_GameControllerClose(pads_[i].controller);
    // The last pad fills the gap, so the list stays packed but its order can change: removing the
    // first of three puts the third in front.
    pads_[i] = pads_[--padCount_];
    pads_[padCount_] = {};
    return;
  }
}

// Returns true when the event belongs to the window or the app, even if nothing was done with it,
// so handle() looks no further.
bool PlatformInput::windowEvent(const SDL_Event& e, Runtime& rt) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      paused_ = true;
      cancelAll(rt);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      paused_ = false;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        quit_ = true;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        paused_ = true;
        // Runs before the pause takes hold, because the key and button releases may go to another
        // window.
        cancelAll(rt);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        paused_ = false;
      }
      break;
    default:
      return false;
  }
  return true;
}

void PlatformInput::handle(const SDL_Event& e, Runtime& rt) {
  if (windowEvent(e, rt)) return;
  if (passive_ && e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(rt, e.key, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION: {
      // Mouse events that SDL makes up from fingers: the fingers themselves are reported.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // Subtracting the converted origin removes the offset and leaves a scaled, flipped distance.
      // At two pixels per point, a motion of (3, 4) becomes (6, -8).
      const Vec2 from = fromPoints(rt, 0, 0);
      const Vec2 to =
          fromPoints(rt, static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
      mouseDx_ += to.x - from.x;
      mouseDy_ += to.y - from.y;
      if (Pointer* p = findPointer(true, 0, 0)) {
        p->position =
            fromPoints(rt, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // One drag event per frame is enough, however many motion events arrive; the position
        // still follows each of them.
        if (!dragQueued_) rt.queueGuiEvent(GuiEventType::MouseDrag);
        dragQueued_ = true;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (!findPointer(true, 0, 0)) {
        Pointer p;
        p.mouse = true;
        p.position = fromPoints(rt, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        pointerDown(rt, p);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (Pointer* p = findPointer(true, 0, 0))
        pointerUp(rt, *p,
                  fromPoints(rt, static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                  false);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
      float notches = e.wheel.preciseY;
#else
      float notches = static_cast<float>(e.wheel.y);
#endif
      // SDL marks reversed scrolling as flipped; negating gives the wheel's own direction again.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      wheel_ += notches * kWheelPerNotch;
      break;
    }
    case SDL_FINGERDOWN:
      // Touches that SDL makes up from the mouse: the held mouse is already touch 0.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      if (!findPointer(false, e.tfinger.touchId, e.tfinger.fingerId)) {
        Pointer p;
        p.touch = e.tfinger.touchId;
        p.finger = e.tfinger.fingerId;
        p.position = fromNormalized(rt, e.tfinger.x, e.tfinger.y);
        pointerDown(rt, p);
      }
      break;
    case SDL_FINGERMOTION:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      // Motion of a finger whose press was dropped or already cancelled finds nothing and is
      // ignored.
      if (Pointer* p = findPointer(false, e.tfinger.touchId, e.tfinger.fingerId))
        p->position = fromNormalized(rt, e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERUP:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      if (Pointer* p = findPointer(false, e.tfinger.touchId, e.tfinger.fingerId))
        pointerUp(rt, *p, fromNormalized(rt, e.tfinger.x, e.tfinger.y), false);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      padAdded(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      padRemoved(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      padButton(rt, e.cbutton);
      break;
    default:
      break;
  }
}

void PlatformInput::writeAxis(Runtime& rt, int slot, const char* name, float value) {
  // An idle player's 0 equals the stored 0, so a value set elsewhere survives. After a mouse move
  // the next still frame writes 0 once, then nothing more.
  if (value == lastAxes_[slot]) return;
  lastAxes_[slot] = value;
  rt.input().setAxis(name, value);
}

void PlatformInput::endFrame(Runtime& rt) {
  InputSource& in = rt.input();

  HeldInputs held;
  // On-screen drive controls held by any pointer that is down this frame.
  {
    std::array<Vec2, InputSource::kMaxTouches> points{};
    int count = 0;
    for (int k = 0; k < pointerCount_; ++k) {
      const Pointer& p = pointers_[k];
      // A tap shorter than a frame still holds the control for that frame.
      if (p.released && !p.began) continue;
      // Uses the current position, not where the press began, so a thumb can slide from one drive
      // control to another.
      points[static_cast<std::size_t>(count++)] = fromTop(rt, p.position);
    }
    heldDriveControls(rt.graph(), rt.gui().screen(), points.data(), count, held.touch);
  }

  // This frame's touches; released pointers leave once reported.
  in.clearTouches();
  int kept = 0;
  for (int k = 0; k < pointerCount_; ++k) {
    Pointer& p = pointers_[k];
    TouchSample t;
    t.fingerId = p.id;
    t.position = p.position;
    bool done = false;
    // A tap that starts and ends in one frame is sent as Began now and stays in the table. The
    // next frame finds began false and released true, sends Ended and lets it go.
    if (p.began) {
      // Down and up within one frame: began now, ended in the next.
      t.phase = TouchPhase::Began;
      p.began = false;
    } else {
      t.deltaPosition = p.position - p.reported;
      if (p.released) {
        t.phase = p.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
        done = true;
      } else {
        t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
      }
    }
    // Motion before the first report is not counted as a delta: down at x 100 and moved to 110 in
    // one frame reports 110, and the next delta starts there.
    p.reported = p.position;
    // Drive-control pointers skip the report but go through the same steps, so they too leave the
    // table after release.
    if (!p.onControl) in.addTouch(t);
    // Survivors slide down in place; kept never passes k, so no unread entry is overwritten.
    if (!done) pointers_[kept++] = p;
  }
  for (int k = kept; k < pointerCount_; ++k) pointers_[k] = {};
  pointerCount_ = kept;

  // Physical keys, so WASD sits under the left hand on every layout.
  for (const Key& k : keys_)
    if (held_.test(k.scancode)) held.held[static_cast<int>(k.control)] = 1;
  for (int i = 0; i < padCount_; ++i) {
    SDL_GameController* c = pads_[i].controller;
    // Pad state is polled here instead of gathered from events; button events serve only the
    // one-shot actions.
    for (const PadAxis& a : padAxes_) addPadAxis(held, a.control, padAxis(c, a.axis));
    for (const PadButton& b : padButtons_)
      if (SDL_GameControllerGetButton(c, b.button)) held.held[static_cast<int>(b.control)] = 1;
  }

  const MixedDrive mixed = mixDrive(held);
  writeAxis(rt, kHorizontal, "Horizontal", mixed.horizontal);
  writeAxis(rt, kVertical, "Vertical", mixed.vertical);
  writeAxis(rt, kMouseX, "Mouse X", mouseDx_ * kMouseAxisPerPixel);
  writeAxis(rt, kMouseY, "Mouse Y", mouseDy_ * kMouseAxisPerPixel);
  writeAxis(rt, kScrollWheel, "Mouse ScrollWheel", wheel_);

  const DriveControls& d = mixed.drive;
  if (!sameDrive(d, lastDrive_)) {
    lastDrive_ = d;
    // One changed field rewrites all the driving controls together.
    in.drive = d;
  }
}

}  // namespace drift
