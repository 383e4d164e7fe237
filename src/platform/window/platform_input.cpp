#include "platform/window/platform_input.h"

#include <cmath>
#include <cstddef>

#include "core/runtime.h"
#include "core/ui.h"
#include "platform/window/window.h"

namespace drift {
namespace {

enum AxisSlot { kHorizontal, kVertical, kMouseX, kMouseY, kScrollWheel };
constexpr int kControls = static_cast<int>(UIDriveControl::Control::Handbrake) + 1;

bool inside(const Rect& r, float x, float y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool usable(const SceneGraph& g, std::uint32_t index, SceneObject o) {
  return !g.pendingDestroy(index) && o.activeInHierarchy();
}

// The last object in scene order (the one drawn on top) that carries a T and whose rectangle
// holds the point, given in pixels from the top-left.
template <class T>
SceneObject topmostUnder(Runtime& rt, float x, float y) {
  SceneGraph& g = rt.graph();
  const int w = rt.gui().screenWidth(), h = rt.gui().screenHeight();
  SceneObject found;
  for (std::uint32_t i : g.order()) {
    SceneObject o = g.handle(i);
    if (!usable(g, i, o) || !o.get<T>()) continue;
    const UIRect* r = o.get<UIRect>();
    if (r && inside(r->screenRect(w, h), x, y)) found = o;
  }
  return found;
}

// Key names as the game reads them: SDL's, in lower case ("left", "space", "f11", "a").
// Names that do not fit are left out; InputSource would refuse them anyway.
struct KeyName {
  std::array<char, 32> text{};
  bool empty() const { return text[0] == '\0'; }
};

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

float deadZone(float v) {
  const float a = std::fabs(v);
  if (a < PlatformInput::kStickDeadZone) return 0;
  const float scaled = (a - PlatformInput::kStickDeadZone) / (1 - PlatformInput::kStickDeadZone);
  return clamp(v < 0 ? -scaled : scaled, -1.0f, 1.0f);
}

float padAxis(SDL_GameController* c, SDL_GameControllerAxis a) {
  return clamp(static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f, -1.0f, 1.0f);
}

bool sameDrive(const DriveControls& a, const DriveControls& b) {
  return a.throttle == b.throttle && a.brake == b.brake && a.steer == b.steer &&
         a.handbrake == b.handbrake;
}

}  // namespace

PlatformInput::PlatformInput(Window* window, bool pads) : window_(window) {
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  if (pads) openPads();
}

void PlatformInput::openPads() {
  if (padsTried_) return;
  padsTried_ = true;
  // Without pads the keyboard, mouse and touch still work.
  padsInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

PlatformInput::~PlatformInput() {
  for (int i = 0; i < padCount_; ++i) SDL_GameControllerClose(pads_[i].controller);
  padCount_ = 0;
  if (padsInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void PlatformInput::run(Runtime& rt) {
  beginFrame(rt);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, rt);
  if (!passive_) endFrame(rt);
}

void PlatformInput::beginFrame(Runtime& rt) {
  mouseDx_ = mouseDy_ = wheel_ = 0;
  dragQueued_ = false;
  back_ = frameTime_ = fullscreen_ = false;
  // Hit tests and the GUI pass must agree on the screen; it is the drawable's.
  if (window_ && window_->isOpen()) {
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    if (w > 0 && h > 0) rt.gui().setScreenSize(w, h);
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
  if (window_ && window_->isOpen() && window_->width() > 0 && window_->height() > 0) {
    sx = w / static_cast<float>(window_->width());
    sy = h / static_cast<float>(window_->height());
  }
  return {x * sx, h - y * sy};
}

Vec2 PlatformInput::fromNormalized(Runtime& rt, float x, float y) const {
  float w, h;
  screenSize(rt, w, h);
  return {x * w, (1 - y) * h};
}

PlatformInput::Pointer* PlatformInput::findPointer(bool mouse, SDL_TouchID touch,
                                                   SDL_FingerID finger) {
  for (int i = 0; i < pointerCount_; ++i) {
    Pointer& p = pointers_[i];
    if (p.released || p.mouse != mouse) continue;
    if (mouse || (p.touch == touch && p.finger == finger)) return &p;
  }
  return nullptr;
}

void PlatformInput::pointerDown(Runtime& rt, const Pointer& p) {
  if (pointerCount_ == InputSource::kMaxTouches) return;
  Pointer& n = pointers_[pointerCount_++];
  n = p;
  // The smallest id that no other pointer holds, so a lone finger or the mouse is touch 0.
  for (std::int32_t id = 0;; ++id) {
    bool taken = false;
    for (int i = 0; i + 1 < pointerCount_; ++i) taken = taken || pointers_[i].id == id;
    if (!taken) {
      n.id = id;
      break;
    }
  }
  n.reported = n.position;
  n.began = true;
  n.released = n.cancelled = false;
  const float top = static_cast<float>(rt.gui().screenHeight()) - n.position.y;
  n.onControl = topmostUnder<UIDriveControl>(rt, n.position.x, top).present();
  n.button = topmostUnder<UIButton>(rt, n.position.x, top);
  rt.queueGuiEvent(GuiEventType::MouseDown);
}

void PlatformInput::pointerUp(Runtime& rt, Pointer& p, Vec2 at, bool cancelled) {
  p.position = at;
  p.released = true;
  p.cancelled = cancelled;
  // A press is a release on the same button that the pointer went down on.
  if (!cancelled && p.button.present()) {
    const float top = static_cast<float>(rt.gui().screenHeight()) - at.y;
    if (topmostUnder<UIButton>(rt, at.x, top) == p.button) {
      press(p.button);
    }
  }
  p.button = {};
  rt.queueGuiEvent(GuiEventType::MouseUp);
}

void PlatformInput::press(SceneObject button) {
  const UIButton* b = button.get<UIButton>();
  if (b && b->press()) remember(button);
}

void PlatformInput::remember(SceneObject button) {
  if (pressCount_ < kMaxPresses) pressed_[pressCount_++] = button;
}

void PlatformInput::cancelAll(Runtime& rt) {
  for (int i = 0; i < pointerCount_; ++i)
    if (!pointers_[i].released) pointerUp(rt, pointers_[i], pointers_[i].position, true);
  // Key-up events may never come while another window has the keyboard.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (!held_.test(static_cast<std::size_t>(sc))) continue;
    const KeyName n = keyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
    if (!n.empty()) rt.input().setKey(n.text.data(), false);
  }
  held_.reset();
}

void PlatformInput::key(Runtime& rt, const SDL_KeyboardEvent& k, bool down) {
  if (k.repeat) return;
  if (passive_) {
    if (down && k.keysym.sym == SDLK_F3) frameTime_ = true;
    if (down && k.keysym.sym == SDLK_F11) {
      fullscreen_ = true;
      if (window_) window_->toggleFullscreen();
    }
    return;
  }
  const int sc = k.keysym.scancode;
  if (sc > 0 && sc < SDL_NUM_SCANCODES) held_.set(static_cast<std::size_t>(sc), down);
  const KeyName n = keyName(k.keysym.sym);
  if (!n.empty()) rt.input().setKey(n.text.data(), down);
  rt.queueGuiEvent(down ? GuiEventType::KeyDown : GuiEventType::KeyUp);
  if (!down) return;
  switch (k.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      back_ = true;
      break;
    case SDLK_F3:
      frameTime_ = true;
      break;
    case SDLK_F11:
      fullscreen_ = true;
      if (window_) window_->toggleFullscreen();
      break;
    case SDLK_TAB:
      focus_.move(rt.graph(), (k.keysym.mod & KMOD_SHIFT) ? -1 : 1);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (focus_.press()) remember(focus_.focused());
      break;
    default:
      break;
  }
}

void PlatformInput::padAdded(int deviceIndex) {
  if (!padsInit_ || padCount_ == kMaxPads || !SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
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
    pads_[i] = pads_[--padCount_];
    pads_[padCount_] = {};
    return;
  }
}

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
      const Vec2 from = fromPoints(rt, 0, 0);
      const Vec2 to =
          fromPoints(rt, static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
      mouseDx_ += to.x - from.x;
      mouseDy_ += to.y - from.y;
      if (Pointer* p = findPointer(true, 0, 0)) {
        p->position =
            fromPoints(rt, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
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
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B ||
          e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
        for (int i = 0; i < padCount_; ++i) back_ = back_ || pads_[i].id == e.cbutton.which;
      } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_DOWN ||
                 e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        focus_.move(rt.graph(), 1);
      } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_UP ||
                 e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) {
        focus_.move(rt.graph(), -1);
      } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) {
        // A is also the handbrake; it presses a button only when one is focused.
        if (focus_.press()) remember(focus_.focused());
      }
      break;
    default:
      break;
  }
}

void PlatformInput::writeAxis(Runtime& rt, int slot, const char* name, float value) {
  if (value == lastAxes_[slot]) return;
  lastAxes_[slot] = value;
  rt.input().setAxis(name, value);
}

void PlatformInput::endFrame(Runtime& rt) {
  InputSource& in = rt.input();

  // On-screen drive controls held by any pointer that is down this frame.
  float held[kControls] = {};
  {
    SceneGraph& g = rt.graph();
    const int w = rt.gui().screenWidth(), h = rt.gui().screenHeight();
    for (std::uint32_t i : g.order()) {
      SceneObject o = g.handle(i);
      if (!usable(g, i, o)) continue;
      const UIDriveControl* c = o.get<UIDriveControl>();
      const UIRect* r = c ? o.get<UIRect>() : nullptr;
      if (!r) continue;
      const Rect rect = r->screenRect(w, h);
      for (int k = 0; k < pointerCount_; ++k) {
        const Pointer& p = pointers_[k];
        // A tap shorter than a frame still holds the control for that frame.
        if (p.released && !p.began) continue;
        if (inside(rect, p.position.x, static_cast<float>(h) - p.position.y))
          held[static_cast<int>(c->control)] = 1;
      }
    }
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
    p.reported = p.position;
    if (!p.onControl) in.addTouch(t);
    if (!done) pointers_[kept++] = p;
  }
  for (int k = kept; k < pointerCount_; ++k) pointers_[k] = {};
  pointerCount_ = kept;

  // Pads: the sticks with a dead zone, the triggers as pedals, A as the handbrake.
  float stickX = 0, stickY = 0, leftTrigger = 0, rightTrigger = 0, buttonA = 0;
  for (int i = 0; i < padCount_; ++i) {
    SDL_GameController* c = pads_[i].controller;
    stickX += deadZone(padAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    stickY += deadZone(padAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    leftTrigger = std::fmax(leftTrigger, padAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    rightTrigger = std::fmax(rightTrigger, padAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A)) buttonA = 1;
  }

  // Physical keys, so WASD sits under the left hand on every layout.
  auto down = [this](SDL_Scancode a, SDL_Scancode b) {
    return held_.test(a) || held_.test(b) ? 1.0f : 0.0f;
  };
  const float left = down(SDL_SCANCODE_LEFT, SDL_SCANCODE_A);
  const float right = down(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D);
  const float up = down(SDL_SCANCODE_UP, SDL_SCANCODE_W);
  const float back = down(SDL_SCANCODE_DOWN, SDL_SCANCODE_S);
  const float space = held_.test(SDL_SCANCODE_SPACE) ? 1.0f : 0.0f;

  writeAxis(rt, kHorizontal, "Horizontal", clamp(right - left + stickX, -1.0f, 1.0f));
  // The stick's y grows downward; up is positive for the game.
  writeAxis(rt, kVertical, "Vertical", clamp(up - back - stickY, -1.0f, 1.0f));
  writeAxis(rt, kMouseX, "Mouse X", mouseDx_ * kMouseAxisPerPixel);
  writeAxis(rt, kMouseY, "Mouse Y", mouseDy_ * kMouseAxisPerPixel);
  writeAxis(rt, kScrollWheel, "Mouse ScrollWheel", wheel_);

  using C = UIDriveControl::Control;
  DriveControls d;
  d.throttle = std::fmax(std::fmax(up, rightTrigger), held[static_cast<int>(C::Throttle)]);
  d.brake = std::fmax(std::fmax(back, leftTrigger), held[static_cast<int>(C::Brake)]);
  d.steer = clamp(
      right - left + stickX + held[static_cast<int>(C::Right)] - held[static_cast<int>(C::Left)],
      -1.0f, 1.0f);
  d.handbrake = std::fmax(std::fmax(space, buttonA), held[static_cast<int>(C::Handbrake)]);
  if (!sameDrive(d, lastDrive_)) {
    lastDrive_ = d;
    in.drive = d;
  }
}

}  // namespace drift
