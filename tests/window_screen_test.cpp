// The window, input and audio platform on a real (virtual) display: synthetic SDL events go
// through the input stage into the runtime's InputSource, buttons, drive controls and the orbit
// camera; sounds play through SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <tuple>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/game.h"
#include "camera/camera_move.h"
#include "core/audio_source.h"
#include "core/camera.h"
#include "core/collider_shape.h"
#include "core/persistent_store.h"
#include "core/rigid_body.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "core/ui.h"
#include "platform/audio/mixer.h"
#include "platform/audio/platform_audio.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_stepper.h"
#include "platform/window/platform_input.h"
#include "platform/window/window.h"
#include "support/allocation_counter.h"
#include "support/counter_script.h"
#include "support/scene_builder.h"
#include "support/sdl_events.h"
#include "vehicle/car.h"
#include "vehicle/car_params.h"
#include "vehicle/vehicle_package.h"

// The sanitizer build checks for leaks at exit. The system's D-Bus connection (opened for pads)
// and Mesa's one-time driver set-up stay allocated until the process ends; they are not ours.
// Mesa's driver is unloaded by then, so only full stacks, taken at each allocation, still show
// where those came from.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n";
}
// The slow unwinder follows the unwind tables and not the frame pointers, so a stack that runs
// through a library built without frame pointers is still recorded whole. Each allocation costs
// more time for it.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace drift {
namespace {

// Frames advance by this fixed step and not by the clock, so a number of frames is a length of
// game time: 30 frames are half a second, 90 are one and a half.
constexpr float kDt = 1.0f / 60;
// The size asked for in window points. On a dense display the drawable has more pixels than this,
// so the tests aim in drawable pixels and convert by the measured ratio.
constexpr int kWidth = 640, kHeight = 480;

using test::Counter;

// Records the GUI events it is drawn for.
class GuiRecorder final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "GuiRecorder";
  const char* typeName() const override { return kTypeName; }
  // Adds one entry for each pass the object is drawn in, so the order of the vector is the order
  // of the passes within the frame.
  void drawGui() override { events.push_back(gui->currentEvent()); }
  // Must be set before the first frame that draws the object, since drawGui follows it without a
  // check.
  Gui* gui = nullptr;
  std::vector<GuiEventType> events;
};

// SDL_PushEvent copies the event into its queue, so the local copy may end with the call. It
// returns 0 when a filter drops the event and a negative number on failure, so only 1 counts. A
// failed ASSERT here leaves this helper, not the test that called it.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// The tolerance of a thousandth of a pixel takes up the rounding of a finger's position, which
// travels through SDL as a fraction of the window's size.
void expectVec(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// Joins a hidden window to a runtime whose input stage reads SDL's event queue. A test pushes
// events, calls frame() to have them handled, and then reads rt.input(), the buttons or the flags
// of input. Events pushed between two calls of frame() belong to the same frame.
class Screen : public ::testing::Test {
 protected:
  Screen() {
    std::string error;
    Window::Options hidden;
    hidden.hidden = true;
    // ASSERT macros cannot be used in a constructor because they return from the function. The
    // result is kept in opened, and the ASSERT in SetUp then stops the test before its body runs.
    opened = window.open("window test", kWidth, kHeight, hidden, error);
    EXPECT_TRUE(opened) << error;
    registry.add<Counter>();
    rt.setInputStage(&input);
  }
  void SetUp() override {
    ASSERT_TRUE(opened);
    // Pumping first moves what the system has sent about the new window into SDL's queue, and the
    // flush then empties that queue. The other way round, a leftover focus or mouse event could
    // turn up in the first frame of a test.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    frame();  // the GUI takes the drawable's size
  }

  void frame() { rt.frame(kDt); }

  // Drawable pixels (top-left origin) to window points, and to the bottom-left origin.
  float pointsX(float px) const {
    // SDL's mouse events are in window points. With a drawable 1280 wide on a window 640 wide,
    // pixel 100 becomes point 50; where the two sizes agree nothing changes.
    return px * static_cast<float>(window.width()) / static_cast<float>(window.drawableWidth());
  }
  float pointsY(float py) const {
    return py * static_cast<float>(window.height()) / static_cast<float>(window.drawableHeight());
  }
  // Only y is turned over: in a drawable 480 high, y = 200 from the top is 280 from the bottom. In
  // the difference of two converted points the height cancels out, leaving the delta with its y
  // negated.
  Vec2 bottomLeft(Vec2 topLeft) const {
    return {topLeft.x, static_cast<float>(window.drawableHeight()) - topLeft.y};
  }

  // A position is cut to whole window points, so a pixel that falls between two points arrives
  // slightly off. The id in which tells a real mouse (0 here) from one that SDL makes up out of
  // touches.
  void mouseButton(bool down, Vec2 px, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(pointsX(px.x));
    e.button.y = static_cast<Sint32>(pointsY(px.y));
    push(e);
  }
  // The caller must pass the position the pointer was last at as from, because the relative motion
  // is worked out from it and not remembered. The button state in the event stays 0, so a drag
  // also needs an earlier mouseButton(true, ...).
  void mouseMove(Vec2 from, Vec2 to, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = static_cast<Sint32>(pointsX(to.x));
    e.motion.y = static_cast<Sint32>(pointsY(to.y));
    e.motion.xrel = static_cast<Sint32>(pointsX(to.x) - pointsX(from.x));
    e.motion.yrel = static_cast<Sint32>(pointsY(to.y) - pointsY(from.y));
    push(e);
  }
  // SDL gives finger positions as fractions of the window, so pixel 320 of 640 is sent as 0.5.
  // Unlike the mouse helpers this does not round to whole points. The default device is an
  // ordinary touch screen as opposed to SDL_MOUSE_TOUCHID.
  void finger(Uint32 type, SDL_FingerID id, Vec2 px, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = px.x / static_cast<float>(window.drawableWidth());
    e.tfinger.y = px.y / static_cast<float>(window.drawableHeight());
    push(e);
  }
  void keyEvent(bool down, SDL_Scancode sc) {
    ASSERT_TRUE(test::pushKey(down, sc)) << SDL_GetError();
  }
  void windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(window.sdlWindow());
    push(e);
  }

  // A rectangle in reference pixels from the top-left corner.
  UIRect& rect(SceneObject o, Vec2 offset, Vec2 size) {
    auto& r = rt.graph().addComponent<UIRect>(o);
    r.anchor = {0, 0};
    r.pivot = {0, 0};
    r.offset = offset;
    r.size = size;
    return r;
  }
  // Layout is given in reference pixels, which need not be drawable pixels. Pointer events have to
  // be aimed at the rectangle returned here, not at the offset and size passed to rect().
  Rect screenRect(SceneObject o) const {
    return o.get<UIRect>()->screenRect(window.drawableWidth(), window.drawableHeight());
  }
  static Vec2 centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

  // The members are built in this order and destroyed in reverse: the store before the runtime
  // that uses it, the window before the input stage that holds its address, and the runtime before
  // the scene builder.
  Window window;
  bool opened = false;
  ScriptRegistry registry;
  PersistentStore store;
  Runtime rt{store};
  PlatformInput input{&window};
  test::SceneBuilder b{rt};
};

TEST_F(Screen, WindowHasAnEsThreeContextAndSwitchesToFullscreen) {
  EXPECT_EQ(window.width(), kWidth);
  EXPECT_EQ(window.height(), kHeight);
  EXPECT_GE(window.drawableWidth(), kWidth);
  EXPECT_GE(window.drawableHeight(), kHeight);
  EXPECT_EQ(rt.gui().screenWidth(), window.drawableWidth());
  EXPECT_EQ(rt.gui().screenHeight(), window.drawableHeight());
  int profile = 0, major = 0;
  // SDL_GL_GetAttribute reports on the context that is current, so these are the values the driver
  // granted and not those that were asked for.
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_ES);
  EXPECT_EQ(major, 3);
  // The renderer draws straight into the window, nearest first: without depth the sky, drawn
  // last, would cover the world.
  int depth = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  EXPECT_GE(depth, 16);
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up by name through SDL, which needs a current GL context. A null pointer must stop the
  // test here because the next step calls through it.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  ASSERT_NE(getString, nullptr);
  const unsigned kVersion = 0x1F02;
  const char* version = reinterpret_cast<const char*>(getString(kVersion));
  ASSERT_NE(version, nullptr);
  // Comparing 11 characters accepts every 3.x version: a string such as "OpenGL ES 3.2" passes,
  // while "OpenGL ES-CM 1.1" differs at the tenth character.
  EXPECT_EQ(std::strncmp(version, "OpenGL ES 3", 11), 0) << version;
  window.swap();

  // F11 switches the window and says so for that frame only.
  const bool before = window.isFullscreen();
  keyEvent(true, SDL_SCANCODE_F11);
  keyEvent(false, SDL_SCANCODE_F11);
  frame();
  EXPECT_TRUE(input.fullscreenToggled());
  EXPECT_NE(window.isFullscreen(), before);
  // A frame without new events must lower the flag again, although the window stays in its new
  // mode.
  frame();
  EXPECT_FALSE(input.fullscreenToggled());
  // Two switches cancel out whichever mode the window began in, so the test ends as it started.
  window.toggleFullscreen();
  EXPECT_EQ(window.isFullscreen(), before);
}

TEST_F(Screen, TabAndEnterChooseAndPressButtonsWithoutAPointer) {
  SceneObject counters = b.object("Counters");
  Counter& first = b.script<Counter>(counters);
  SceneObject other = b.object("Other");
  Counter& second = b.script<Counter>(other);
  const OpDesc* hit = registry.find("Counter")->op("hit");
  // Only the first element names its type; the second pair of braces takes it over. The buttons
  // cover 40 to 140 and 160 to 260 down the screen, so they do not overlap.
  for (auto [name, target, y] : {std::tuple{"One", counters, 40.0f}, {"Two", other, 160.0f}}) {
    SceneObject o = b.object(name);
    rect(o, {40, y}, {200, 100});
    auto& button = rt.graph().addComponent<UIButton>(o);
    button.target = target;
    button.script = "Counter";
    button.op = hit;
  }
  b.commit(1);
  frame();
  // Nothing has the focus at first, so the first Tab goes to "One" and the second to "Two". These
  // keys and the Enter after them arrive in a single frame, so they must be handled in the order
  // of the queue for Enter to reach the second button.
  for (int i = 0; i < 2; ++i) {  // Tab, Tab: onto the second button
    keyEvent(true, SDL_SCANCODE_TAB);
    keyEvent(false, SDL_SCANCODE_TAB);
  }
  keyEvent(true, SDL_SCANCODE_RETURN);
  keyEvent(false, SDL_SCANCODE_RETURN);
  frame();
  EXPECT_EQ(first.hits, 0);
  EXPECT_EQ(second.hits, 1);
  EXPECT_TRUE(rt.graph().find("Two").get<UIButton>()->focused);
}

TEST_F(Screen, ClickAndTapPressTheTopmostButtonUnderThem) {
  SceneObject counters = b.object("Counters");
  Counter& behind = b.script<Counter>(counters);
  SceneObject other = b.object("Other");
  Counter& front = b.script<Counter>(other);
  const OpDesc* hit = registry.find("Counter")->op("hit");
  // Two buttons overlapping in the middle; the later one is drawn on top.
  SceneObject back = b.object("Back");
  rect(back, {40, 40}, {200, 100});
  auto& backButton = rt.graph().addComponent<UIButton>(back);
  backButton.target = counters;
  backButton.script = "Counter";
  backButton.op = hit;
  SceneObject top = b.object("Top");
  rect(top, {160, 80}, {200, 100});
  auto& topButton = rt.graph().addComponent<UIButton>(top);
  topButton.target = other;
  topButton.script = "Counter";
  topButton.op = hit;
  b.commit(1);
  frame();

  // In reference pixels the back button covers 40 to 240 across and 40 to 140 down, the top one
  // 160 to 360 and 80 to 180, so they share 160 to 240 by 80 to 140. The points below are derived
  // from the scaled rectangles, and the ASSERTs check that they still lie where their names say.
  const Rect rb = screenRect(back), rf = screenRect(top);
  const Vec2 backOnly{rb.x + 10, rb.y + 10};
  const Vec2 overlap{rf.x + 10, rf.y + 10};
  const Vec2 outside{rf.x + rf.width + 20, rf.y + rf.height + 20};
  ASSERT_LT(overlap.x, rb.x + rb.width);
  ASSERT_LT(overlap.y, rb.y + rb.height);
  ASSERT_LT(outside.x, static_cast<float>(window.drawableWidth()));
  ASSERT_LT(outside.y, static_cast<float>(window.drawableHeight()));

  enum class Pointer { Mouse, Finger };
  struct Case {
    const char* name;
    Pointer pointer;
    Vec2 press, release;
    // With both events in one frame the pointer is already up again when the frame ends, so a
    // click has to be found from the events and not from the button's state at the end.
    bool sameFrame;
    int behindHits, frontHits;
  };
  // A hit needs the press and the release over the same topmost button. Pressing at backOnly and
  // releasing at overlap gives neither a hit, even though the back button lies under both points,
  // because the top one covers it at the second.
  const Case cases[] = {
      {"click on the back button alone", Pointer::Mouse, backOnly, backOnly, false, 1, 0},
      {"click where they overlap", Pointer::Mouse, overlap, overlap, false, 0, 1},
      {"click outside both", Pointer::Mouse, outside, outside, false, 0, 0},
      {"press on, release off", Pointer::Mouse, backOnly, outside, false, 0, 0},
      {"press off, release on", Pointer::Mouse, outside, backOnly, false, 0, 0},
      {"press on one, release on the other", Pointer::Mouse, backOnly, overlap, false, 0, 0},
      {"click within one frame", Pointer::Mouse, overlap, overlap, true, 0, 1},
      {"tap on the back button", Pointer::Finger, backOnly, backOnly, false, 1, 0},
      {"tap where they overlap", Pointer::Finger, overlap, overlap, true, 0, 1},
      {"tap outside both", Pointer::Finger, outside, outside, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    behind.hits = front.hits = 0;
    if (c.pointer == Pointer::Mouse)
      mouseButton(true, c.press);
    else
      finger(SDL_FINGERDOWN, 3, c.press);
    if (!c.sameFrame) frame();
    if (c.pointer == Pointer::Mouse)
      mouseButton(false, c.release);
    else
      finger(SDL_FINGERUP, 3, c.release);
    // The first frame handles the release. The second has no events and would show a hit that was
    // counted twice.
    frame();
    frame();
    EXPECT_EQ(behind.hits, c.behindHits);
    EXPECT_EQ(front.hits, c.frontHits);
  }

  // A hidden button takes no clicks; the one under it does.
  top.setActive(false);
  behind.hits = front.hits = 0;
  mouseButton(true, overlap);
  mouseButton(false, overlap);
  frame();
  EXPECT_EQ(behind.hits, 1);
  EXPECT_EQ(front.hits, 0);
}

// Presses are kept for a recording; while a replay plays the player only handles the window.
TEST_F(Screen, PressesAreListedAndAPassivePlatformFollowsTheWindowOnly) {
  SceneObject counters = b.object("Counters");
  Counter& counter = b.script<Counter>(counters);
  SceneObject button = b.object("Button");
  rect(button, {40, 40}, {200, 100});
  auto& ui = rt.graph().addComponent<UIButton>(button);
  ui.target = counters;
  ui.script = "Counter";
  ui.op = registry.find("Counter")->op("hit");
  b.commit(1);
  frame();
  const Vec2 on = centre(screenRect(button));
  mouseButton(true, on);
  mouseButton(false, on);
  frame();
  // Enter goes through the same path as a click: it calls the button's operation and is added to
  // the list of presses.
  keyEvent(true, SDL_SCANCODE_TAB);
  keyEvent(true, SDL_SCANCODE_RETURN);
  frame();
  EXPECT_EQ(counter.hits, 2);
  // The two presses came in different frames, so the list gathers across frames until
  // clearPresses() empties it. Whoever records must clear it after reading, or old presses are
  // read again.
  ASSERT_EQ(input.pressCount(), 2);
  EXPECT_EQ(input.pressed(0), button);
  EXPECT_EQ(input.pressed(1), button);
  input.clearPresses();
  EXPECT_EQ(input.pressCount(), 0);
  // The keys are let go before the switch to passive, so nothing is held when the next part
  // begins.
  keyEvent(false, SDL_SCANCODE_TAB);
  keyEvent(false, SDL_SCANCODE_RETURN);
  frame();

  // From here the arrow key, Escape and the click must leave no trace in rt.input(), the counter
  // or the list of presses, while F3 in the same batch still works. Escape is dropped with the
  // game's input, so backRequested() stays false.
  input.setPassive(true);
  keyEvent(true, SDL_SCANCODE_UP);
  keyEvent(true, SDL_SCANCODE_ESCAPE);
  keyEvent(true, SDL_SCANCODE_F3);
  mouseButton(true, on);
  mouseButton(false, on);
  frame();
  EXPECT_EQ(counter.hits, 2);
  EXPECT_EQ(input.pressCount(), 0);
  EXPECT_FALSE(rt.input().key("up"));
  EXPECT_EQ(rt.input().drive.throttle, 0.0f);
  EXPECT_EQ(rt.input().touchCount(), 0);
  EXPECT_FALSE(input.backRequested());
  EXPECT_TRUE(input.frameTimeToggled());
  // Focus and close events still pass in passive mode, so a replay can be paused and the window
  // closed.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  frame();
  EXPECT_TRUE(input.paused());
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  frame();
  EXPECT_TRUE(input.quitRequested());
}

// The same drag by a finger and by the held left mouse button: touch 0, bottom-left pixels.
TEST_F(Screen, DragIsTouchZeroInBottomLeftPixels) {
  b.commit(1);
  const float w = static_cast<float>(window.drawableWidth());
  const float h = static_cast<float>(window.drawableHeight());
  // Top-left pixels that land on whole window points.
  const Vec2 start{w / 4, h / 2}, next{w / 4 + 40, h / 2 - 30}, last{w / 4 + 40, h / 2 - 50};

  enum class Pointer { Mouse, Finger };
  // The finger goes first and the mouse second, in one runtime. Both must come out as touch 0,
  // which also shows that the finger's id was given back after its release.
  for (Pointer pointer : {Pointer::Finger, Pointer::Mouse}) {
    SCOPED_TRACE(pointer == Pointer::Mouse ? "mouse" : "finger");
    auto down = [&](Vec2 at) {
      if (pointer == Pointer::Mouse)
        mouseButton(true, at);
      else
        finger(SDL_FINGERDOWN, 11, at);
    };
    // A finger event carries its absolute position alone, so from is needed only for the mouse,
    // whose event also holds the relative motion.
    auto move = [&](Vec2 from, Vec2 to) {
      if (pointer == Pointer::Mouse)
        mouseMove(from, to);
      else
        finger(SDL_FINGERMOTION, 11, to);
    };
    auto up = [&](Vec2 at) {
      if (pointer == Pointer::Mouse)
        mouseButton(false, at);
      else
        finger(SDL_FINGERUP, 11, at);
    };
    // One step is one frame of a single gesture, and it starts from where the step before it left
    // the pointer. The steps cannot be reordered or run on their own.
    struct Step {
      const char* name;
      std::function<void()> events;
      TouchPhase phase;
      Vec2 at, delta;  // top-left pixels; the delta with y down
    };
    // With a 640 by 480 drawable, start is (160, 240), next (200, 210) and last (200, 190). The
    // double move goes by (-40, 30) and then (40, -50), so its delta is the sum (0, -20), not the
    // last leg. With y upwards that is reported as (0, 20), at y = 480 - 190 = 290.
    const Step steps[] = {
        {"down", [&] { down(start); }, TouchPhase::Began, start, {0, 0}},
        {"moved", [&] { move(start, next); }, TouchPhase::Moved, next, next - start},
        {"held still", [] {}, TouchPhase::Stationary, next, {0, 0}},
        {"moved twice in a frame",
         [&] {
           move(next, start);
           move(start, last);
         },
         TouchPhase::Moved, last, last - next},
        {"up", [&] { up(last); }, TouchPhase::Ended, last, {0, 0}},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      s.events();
      frame();
      // This holds for the release too: a lifted pointer is listed for one more frame with the
      // phase Ended, so that scripts can see the end. The frame after the loop checks that it has
      // gone.
      ASSERT_EQ(rt.input().touchCount(), 1);
      const TouchSample t = rt.input().touch(0);
      // The runtime hands out its own small ids, so SDL's finger 11 appears as 0.
      EXPECT_EQ(t.fingerId, 0);
      EXPECT_EQ(t.phase, s.phase);
      expectVec(t.position, bottomLeft(s.at));
      expectVec(t.deltaPosition, {s.delta.x, -s.delta.y});
    }
    frame();
    EXPECT_EQ(rt.input().touchCount(), 0);
  }
}

TEST_F(Screen, MouseAxesFollowThisFramesMotionAndTheWheel) {
  b.commit(1);
  const Vec2 from{100, 200}, to{130, 160};
  mouseMove(from, to);
  frame();
  const float sx = static_cast<float>(window.drawableWidth()) / static_cast<float>(window.width());
  const float sy =
      static_cast<float>(window.drawableHeight()) / static_cast<float>(window.height());
  // The expected motion goes from pixels to points and back, as the event does. On a drawable of
  // the window's size it is 30 to the right and 40 up the screen, which is -40 in y; "Mouse Y"
  // counts upwards, so it comes out positive.
  const float dx = (pointsX(to.x) - pointsX(from.x)) * sx,
              dy = (pointsY(to.y) - pointsY(from.y)) * sy;
  EXPECT_FLOAT_EQ(rt.input().axis("Mouse X"), dx * PlatformInput::kMouseAxisPerPixel);
  EXPECT_FLOAT_EQ(rt.input().axis("Mouse Y"), -dy * PlatformInput::kMouseAxisPerPixel);
  EXPECT_EQ(rt.input().touchCount(), 0);  // no button held: no touch
  // The axes hold one frame's motion and not a position, so a frame without an event reads 0.
  frame();
  EXPECT_EQ(rt.input().axis("Mouse X"), 0.0f);
  EXPECT_EQ(rt.input().axis("Mouse Y"), 0.0f);

  struct Case {
    int notches;
    Uint32 direction;
    float expected;
  };
  // A flipped wheel reports its notches with the opposite sign, so 2 flipped notches must give the
  // same axis value as -2 normal ones.
  const Case cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, PlatformInput::kWheelPerNotch},
                        {3, SDL_MOUSEWHEEL_NORMAL, 3 * PlatformInput::kWheelPerNotch},
                        {-2, SDL_MOUSEWHEEL_NORMAL, -2 * PlatformInput::kWheelPerNotch},
                        {2, SDL_MOUSEWHEEL_FLIPPED, -2 * PlatformInput::kWheelPerNotch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notches);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = c.notches;
    // SDL fills in both the whole and the precise number of notches for a real wheel, so the test
    // sets both and does not depend on which one is read.
    e.wheel.preciseY = static_cast<float>(c.notches);
    e.wheel.direction = c.direction;
    push(e);
    frame();
    EXPECT_FLOAT_EQ(rt.input().axis("Mouse ScrollWheel"), c.expected);
    frame();
    EXPECT_EQ(rt.input().axis("Mouse ScrollWheel"), 0.0f);
  }
}

TEST_F(Screen, EventsThatSdlMakesUpForTheOtherPointerAreIgnored) {
  b.commit(1);
  const Vec2 at{200, 200};
  // SDL can send a touch for a mouse press and a mouse press for a touch, marked by these special
  // ids. If they were taken as real, one press would count as two pointers.
  finger(SDL_FINGERDOWN, 1, at, SDL_MOUSE_TOUCHID);
  mouseButton(true, at, SDL_TOUCH_MOUSEID);
  frame();
  EXPECT_EQ(rt.input().touchCount(), 0);
  mouseMove(at, {260, 220}, SDL_TOUCH_MOUSEID);
  frame();
  EXPECT_EQ(rt.input().touchCount(), 0);
  EXPECT_EQ(rt.input().axis("Mouse X"), 0.0f);
}

TEST_F(Screen, TwoFingersAreTwoTouchesAndAFreedIdIsTakenAgain) {
  b.commit(1);
  const Vec2 a{100, 100}, c{300, 250}, d{400, 120};
  finger(SDL_FINGERDOWN, 21, a);
  finger(SDL_FINGERDOWN, 22, c);
  frame();
  ASSERT_EQ(rt.input().touchCount(), 2);
  EXPECT_EQ(rt.input().touch(0).fingerId, 0);
  EXPECT_EQ(rt.input().touch(1).fingerId, 1);
  expectVec(rt.input().touch(0).position, bottomLeft(a));
  expectVec(rt.input().touch(1).position, bottomLeft(c));

  // One finger leaves while the other moves in the same frame. The lifted one keeps its place in
  // the list for this frame, so the moving one is still at index 1.
  finger(SDL_FINGERUP, 21, a);
  finger(SDL_FINGERMOTION, 22, d);
  frame();
  ASSERT_EQ(rt.input().touchCount(), 2);
  EXPECT_EQ(rt.input().touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(rt.input().touch(1).phase, TouchPhase::Moved);
  expectVec(rt.input().touch(1).deltaPosition, bottomLeft(d) - bottomLeft(c));

  finger(SDL_FINGERDOWN, 23, a);
  frame();
  ASSERT_EQ(rt.input().touchCount(), 2);
  // The index in the list is not the finger's id. The finger that stayed moves up to index 0 but
  // keeps id 1, and the new one joins behind it with id 0. Code that follows a finger across
  // frames has to compare fingerId.
  EXPECT_EQ(rt.input().touch(0).fingerId, 1);
  EXPECT_EQ(rt.input().touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(rt.input().touch(1).fingerId, 0);  // the lowest id that is free
  EXPECT_EQ(rt.input().touch(1).phase, TouchPhase::Began);
}

TEST_F(Screen, KeysSetTheAxesAndTheDriveControls) {
  b.commit(1);
  struct Case {
    SDL_Scancode key;
    const char* name;
    float horizontal, vertical, throttle, brake, steer, handbrake;
  };
  // The down and S keys give -1 on the vertical axis but a brake of 1, not a negative throttle.
  // The letter keys must give the same values as the arrows.
  const Case cases[] = {
      {SDL_SCANCODE_LEFT, "left", -1, 0, 0, 0, -1, 0},
      {SDL_SCANCODE_RIGHT, "right", 1, 0, 0, 0, 1, 0},
      {SDL_SCANCODE_UP, "up", 0, 1, 1, 0, 0, 0},
      {SDL_SCANCODE_DOWN, "down", 0, -1, 0, 1, 0, 0},
      {SDL_SCANCODE_A, "a", -1, 0, 0, 0, -1, 0},
      {SDL_SCANCODE_D, "d", 1, 0, 0, 0, 1, 0},
      {SDL_SCANCODE_W, "w", 0, 1, 1, 0, 0, 0},
      {SDL_SCANCODE_S, "s", 0, -1, 0, 1, 0, 0},
      {SDL_SCANCODE_SPACE, "space", 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyEvent(true, c.key);
    frame();
    // A reference, so the checks after the later frames in this round read the new state without
    // fetching it again.
    const InputSource& in = rt.input();
    EXPECT_TRUE(in.key(c.name));
    EXPECT_EQ(in.axis("Horizontal"), c.horizontal);
    EXPECT_EQ(in.axis("Vertical"), c.vertical);
    EXPECT_EQ(in.drive.throttle, c.throttle);
    EXPECT_EQ(in.drive.brake, c.brake);
    EXPECT_EQ(in.drive.steer, c.steer);
    EXPECT_EQ(in.drive.handbrake, c.handbrake);
    // No event comes in for this frame. A held key must stay in effect from the state remembered
    // at its press.
    frame();  // held
    EXPECT_TRUE(in.key(c.name));
    EXPECT_EQ(in.axis("Horizontal"), c.horizontal);
    EXPECT_EQ(in.drive.steer, c.steer);
    // Released before the next case, or two keys would act together and the expected values would
    // not hold.
    keyEvent(false, c.key);
    frame();
    EXPECT_FALSE(in.key(c.name));
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    EXPECT_EQ(in.axis("Vertical"), 0.0f);
    EXPECT_EQ(in.drive.throttle, 0.0f);
    EXPECT_EQ(in.drive.brake, 0.0f);
    EXPECT_EQ(in.drive.steer, 0.0f);
    EXPECT_EQ(in.drive.handbrake, 0.0f);
  }

  // Both ways at once cancel out.
  keyEvent(true, SDL_SCANCODE_LEFT);
  keyEvent(true, SDL_SCANCODE_D);
  frame();
  EXPECT_EQ(rt.input().axis("Horizontal"), 0.0f);
  EXPECT_EQ(rt.input().drive.steer, 0.0f);
  keyEvent(false, SDL_SCANCODE_LEFT);
  keyEvent(false, SDL_SCANCODE_D);

  // What a timeline holds stays until the player moves that control.
  frame();
  // These values are set from outside, as a timeline does. A frame in which the keys have not
  // changed must not write its own zeros over them.
  rt.input().setAxis("Horizontal", 0.5f);
  rt.input().drive.throttle = 0.75f;
  frame();
  EXPECT_EQ(rt.input().axis("Horizontal"), 0.5f);
  EXPECT_EQ(rt.input().drive.throttle, 0.75f);
  keyEvent(true, SDL_SCANCODE_RIGHT);
  frame();
  EXPECT_EQ(rt.input().axis("Horizontal"), 1.0f);
  // Only a steering key went down, yet the throttle falls from 0.75 to the keyboard's 0. Once the
  // player steers, the throttle set from outside is lost as well.
  EXPECT_EQ(rt.input().drive.throttle, 0.0f);
}

TEST_F(Screen, SystemKeysAndWindowEventsAreReportedForTheirFrame) {
  b.commit(1);
  struct Case {
    SDL_Scancode key;
    bool back, frameTime;
  };
  const Case cases[] = {{SDL_SCANCODE_ESCAPE, true, false},
                        {SDL_SCANCODE_AC_BACK, true, false},
                        {SDL_SCANCODE_F3, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    keyEvent(true, c.key);
    frame();
    EXPECT_EQ(input.backRequested(), c.back);
    EXPECT_EQ(input.frameTimeToggled(), c.frameTime);
    keyEvent(false, c.key);
    frame();
    EXPECT_FALSE(input.backRequested());
    EXPECT_FALSE(input.frameTimeToggled());
  }

  // Losing focus pauses, cancels what is held and lets go of the keys.
  keyEvent(true, SDL_SCANCODE_UP);
  mouseButton(true, {50, 50});
  frame();
  ASSERT_EQ(rt.input().touchCount(), 1);
  EXPECT_FALSE(input.paused());
  // The keys' release may go to another window once the focus is lost, so the focus event has to
  // stand in for it. Here the up key gets no release event and must still read as up, with the
  // throttle back at 0.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  frame();
  EXPECT_TRUE(input.paused());
  ASSERT_EQ(rt.input().touchCount(), 1);
  EXPECT_EQ(rt.input().touch(0).phase, TouchPhase::Cancelled);
  EXPECT_FALSE(rt.input().key("up"));
  EXPECT_EQ(rt.input().drive.throttle, 0.0f);
  // The cancelled touch is listed for one frame, just as a lifted one is, but the pause lasts
  // until the focus returns.
  frame();
  EXPECT_EQ(rt.input().touchCount(), 0);
  EXPECT_TRUE(input.paused());
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  frame();
  EXPECT_FALSE(input.paused());

  EXPECT_FALSE(input.quitRequested());
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  frame();
  EXPECT_TRUE(input.quitRequested());
  // Unlike the back and frame-time flags, the request to quit stays set in later frames, so a
  // caller that looks late does not miss it.
  frame();
  EXPECT_TRUE(input.quitRequested());
}

TEST_F(Screen, GuiInputEventsAreQueuedForTheGuiPass) {
  SceneObject o = b.object("Gui");
  GuiRecorder& g = b.script<GuiRecorder>(o);
  g.gui = &rt.gui();
  b.commit(1);
  frame();
  using E = GuiEventType;
  struct Case {
    const char* name;
    std::function<void()> events;
    std::vector<E> expected;
  };
  // The cases are one continuous run: the drag needs the press before it, and the release ends
  // that press. In each, the layout pass comes first, the input events follow in the order they
  // were sent, and the repaint comes last.
  const Case cases[] = {
      {"nothing", [] {}, {E::Layout, E::Repaint}},
      {"press",
       [&] {
         mouseButton(true, {100, 100});
       },
       {E::Layout, E::MouseDown, E::Repaint}},
      {"drag",
       [&] {
         mouseMove({100, 100}, {120, 100});
       },
       {E::Layout, E::MouseDrag, E::Repaint}},
      {"release",
       [&] {
         mouseButton(false, {120, 100});
       },
       {E::Layout, E::MouseUp, E::Repaint}},
      {"key",
       [&] {
         keyEvent(true, SDL_SCANCODE_Q);
         keyEvent(false, SDL_SCANCODE_Q);
       },
       {E::Layout, E::KeyDown, E::KeyUp, E::Repaint}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps adding across frames, so it is emptied to leave just the passes of the
    // one frame that follows.
    g.events.clear();
    c.events();
    frame();
    EXPECT_EQ(g.events, c.expected);
  }
}

TEST_F(Screen, HeldDriveControlsDriveAndAreNotSceneTouches) {
  using C = UIDriveControl::Control;
  struct Control {
    const char* name;
    C control;
    Vec2 offset;
  };
  // The controls are 100 wide and start 120 apart, at 20, 140, 260, 380 and 500, so a pointer at
  // the centre of one cannot touch its neighbour.
  const Control controls[] = {{"throttle", C::Throttle, {500, 500}},
                              {"brake", C::Brake, {380, 500}},
                              {"left", C::Left, {20, 500}},
                              {"right", C::Right, {140, 500}},
                              {"handbrake", C::Handbrake, {260, 500}}};
  // Runs parallel to controls: Case::control is an index into both, so they must keep the same
  // order.
  std::vector<SceneObject> objects;
  for (const Control& c : controls) {
    SceneObject o = b.object(c.name);
    rect(o, c.offset, {100, 100});
    rt.graph().addComponent<UIDriveControl>(o).control = c.control;
    objects.push_back(o);
  }
  b.commit(1);
  frame();

  struct Case {
    int control;
    bool mouse;
    float throttle, brake, steer, handbrake;
  };
  const Case cases[] = {{0, false, 1, 0, 0, 0}, {1, false, 0, 1, 0, 0}, {2, false, 0, 0, -1, 0},
                        {3, false, 0, 0, 1, 0}, {4, false, 0, 0, 0, 1}, {0, true, 1, 0, 0, 0},
                        {2, true, 0, 0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(controls[c.control].name) + (c.mouse ? " by mouse" : " by touch"));
    const Vec2 at = centre(screenRect(objects[static_cast<std::size_t>(c.control)]));
    if (c.mouse)
      mouseButton(true, at);
    else
      finger(SDL_FINGERDOWN, 5, at);
    // The pointer is pressed once and then sends nothing. Three frames show that a held control
    // keeps acting without new events.
    for (int f = 0; f < 3; ++f) {
      frame();
      const DriveControls& d = rt.input().drive;
      EXPECT_EQ(d.throttle, c.throttle);
      EXPECT_EQ(d.brake, c.brake);
      EXPECT_EQ(d.steer, c.steer);
      EXPECT_EQ(d.handbrake, c.handbrake);
      // A pointer that goes down on a drive control belongs to it and is left out of the scene's
      // touches. Otherwise holding the throttle would also turn a camera that follows touch 0.
      EXPECT_EQ(rt.input().touchCount(), 0);
    }
    if (c.mouse)
      mouseButton(false, at);
    else
      finger(SDL_FINGERUP, 5, at);
    frame();
    EXPECT_EQ(rt.input().drive.throttle, 0.0f);
    EXPECT_EQ(rt.input().drive.brake, 0.0f);
    EXPECT_EQ(rt.input().drive.steer, 0.0f);
    EXPECT_EQ(rt.input().drive.handbrake, 0.0f);
  }

  // Holding the throttle while a second finger drags: the drag alone is the scene's touch 0.
  const Vec2 throttle = centre(screenRect(objects[0]));
  finger(SDL_FINGERDOWN, 5, throttle);
  finger(SDL_FINGERDOWN, 6, {300, 100});
  frame();
  finger(SDL_FINGERMOTION, 6, {320, 100});
  frame();
  EXPECT_EQ(rt.input().drive.throttle, 1.0f);
  ASSERT_EQ(rt.input().touchCount(), 1);
  EXPECT_EQ(rt.input().touch(0).phase, TouchPhase::Moved);
  // A hidden control holds nothing.
  objects[0].setActive(false);
  // The finger is still down on the hidden control and sends no event, so its hold has to be
  // checked anew in the frame.
  frame();
  EXPECT_EQ(rt.input().drive.throttle, 0.0f);
}

TEST_F(Screen, GamepadsArePluggedInAndDrive) {
  ASSERT_TRUE(input.gamepadsAvailable());
  b.commit(1);
  // SDL drops pad input while no window of ours has the keyboard, and a hidden one never has.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // With as many raw axes and buttons as SDL's pad layout has, the pad enums can serve as raw
  // indices in the helpers below.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  // The test needs a handle of its own to set the raw values. SDL counts the opens of a device, so
  // this does not disturb the handle of the input stage.
  SDL_Joystick* stick = SDL_JoystickOpen(device);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  frame();
  EXPECT_EQ(input.padCount(), 1);

  // The automatic mapping of a virtual pad puts its axes and buttons in SDL's pad order.
  auto setAxis = [&](SDL_GameControllerAxis a, Sint16 v) {
    SDL_JoystickSetVirtualAxis(stick, a, v);
  };
  auto setButton = [&](SDL_GameControllerButton bt, bool down) {
    SDL_JoystickSetVirtualButton(stick, bt, down ? 1 : 0);
  };
  // Triggers rest at the bottom of their raw range.
  setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  frame();
  const float inside = PlatformInput::kStickDeadZone * 0.5f;
  struct Case {
    const char* name;
    std::function<void(bool)> set;
    float horizontal, vertical, throttle, brake, steer, handbrake;
  };
  // SDL counts a stick's y downwards, so -32768 is up and gives a vertical axis of 1. The stick
  // alone gives no throttle, which comes from the right trigger. A released trigger goes back to
  // -32768 and not to 0.
  const Case cases[] = {
      {"stick right", [&](bool on) { setAxis(SDL_CONTROLLER_AXIS_LEFTX, on ? 32767 : 0); }, 1, 0, 0,
       0, 1, 0},
      {"stick left", [&](bool on) { setAxis(SDL_CONTROLLER_AXIS_LEFTX, on ? -32768 : 0); }, -1, 0,
       0, 0, -1, 0},
      {"stick up", [&](bool on) { setAxis(SDL_CONTROLLER_AXIS_LEFTY, on ? -32768 : 0); }, 0, 1, 0,
       0, 0, 0},
      {"stick inside the dead zone",
       [&](bool on) {
         setAxis(SDL_CONTROLLER_AXIS_LEFTX, on ? static_cast<Sint16>(inside * 32767) : 0);
       },
       0, 0, 0, 0, 0, 0},
      {"right trigger",
       [&](bool on) { setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, on ? 32767 : -32768); }, 0, 0, 1, 0,
       0, 0},
      {"left trigger",
       [&](bool on) { setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, on ? 32767 : -32768); }, 0, 0, 0, 1,
       0, 0},
      {"A", [&](bool on) { setButton(SDL_CONTROLLER_BUTTON_A, on); }, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(true);
    frame();
    const InputSource& in = rt.input();
    EXPECT_NEAR(in.axis("Horizontal"), c.horizontal, 1e-4f);
    EXPECT_NEAR(in.axis("Vertical"), c.vertical, 1e-4f);
    EXPECT_NEAR(in.drive.throttle, c.throttle, 1e-4f);
    EXPECT_NEAR(in.drive.brake, c.brake, 1e-4f);
    EXPECT_NEAR(in.drive.steer, c.steer, 1e-4f);
    EXPECT_NEAR(in.drive.handbrake, c.handbrake, 1e-4f);
    EXPECT_FALSE(input.backRequested());
    c.set(false);
    frame();
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    EXPECT_EQ(in.drive.throttle, 0.0f);
    EXPECT_EQ(in.drive.handbrake, 0.0f);
  }

  for (SDL_GameControllerButton back : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_BACK}) {
    setButton(back, true);
    frame();
    EXPECT_TRUE(input.backRequested());
    setButton(back, false);
    frame();
    EXPECT_FALSE(input.backRequested());
  }

  // Unplugged while the stick is held: it drives no more.
  setAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  frame();
  EXPECT_EQ(rt.input().drive.steer, 1.0f);
  SDL_JoystickClose(stick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  frame();
  EXPECT_EQ(input.padCount(), 0);
  EXPECT_EQ(rt.input().drive.steer, 0.0f);
}

// The real orbit camera, driven through the input stage.
TEST_F(Screen, OrbitCameraTurnsByADragAndZoomsByPinchAndWheel) {
  SceneObject car = b.object("Car");
  SceneObject cam = b.object("Cam");
  rt.graph().addComponent<Camera>(cam);
  CameraMove& s = b.script<CameraMove>(cam);
  s.canDrag = true;
  s.isGarage = true;  // keeps its target
  s.target = car;
  s.pinchSpeed = 2;
  s.minDistance = 0.5f;
  s.maxDistance = 100;
  s.distance = 10;
  b.commit(1);
  car.setPosition({0, 0, 0});
  for (int i = 0; i < 30; ++i) frame();  // past the start sequence's wait
  // Makes sure the camera has stopped turning by itself, so that a change of yaw further down can
  // come from the drag alone.
  ASSERT_EQ(s.x, s.newXValue);

  // One finger (the mouse) dragged to the right turns the yaw.
  const Vec2 start{300, 200}, end{340, 200};
  mouseButton(true, start);
  frame();
  const float yaw = s.x;
  const Vec3 placed = cam.position();
  mouseMove(start, end);
  frame();
  // The delta is read back from the input and not assumed, so the check holds at any pixel
  // density. A drag of 40 pixels turns the yaw by 40 * 0.02 = 0.8 times xSpeed.
  const Vec2 d = rt.input().touch(0).deltaPosition;
  EXPECT_GT(d.x, 0.0f);
  EXPECT_FLOAT_EQ(s.x, yaw + d.x * s.xSpeed * 0.02f);
  EXPECT_FALSE(cam.position() == placed);
  // The mouse button has to be up before the fingers come down, or the mouse would hold touch 0
  // and three pointers would be active.
  mouseButton(false, end);
  frame();

  // Two fingers spread, then pinched.
  const Vec2 a0{200, 200}, b0{300, 200}, a1{180, 200}, b1{330, 200}, a2{210, 200}, b2{290, 200};
  finger(SDL_FINGERDOWN, 1, a0);
  finger(SDL_FINGERDOWN, 2, b0);
  frame();
  const float radius = s.distance;
  finger(SDL_FINGERMOTION, 1, a1);
  finger(SDL_FINGERMOTION, 2, b1);
  frame();
  ASSERT_EQ(rt.input().touchCount(), 2);
  const Vec2 d0 = rt.input().touch(0).deltaPosition, d1 = rt.input().touch(1).deltaPosition;
  // The distance between the two deltas is how far the fingers moved relative to each other; it
  // would be 0 if they moved side by side. Here they go by -20 and +30, which makes 50, and the
  // radius grows by 50 * 2 / 10 = 10.
  const float spread = distance(d0, d1);
  EXPECT_GT(spread, 0.0f);
  EXPECT_FLOAT_EQ(s.distance, radius + spread * s.pinchSpeed / 10);
  const float wider = s.distance;
  finger(SDL_FINGERMOTION, 1, a2);
  finger(SDL_FINGERMOTION, 2, b2);
  frame();
  // The distance of the deltas has no sign, so the camera must tell a pinch from a spread by other
  // means. The fingers move by +30 and -40, 70 in all, and the radius shrinks by 70 * 2 / 10 = 14.
  const float pinch =
      distance(rt.input().touch(0).deltaPosition, rt.input().touch(1).deltaPosition);
  EXPECT_LT(s.distance, wider);
  EXPECT_FLOAT_EQ(s.distance, wider - pinch * s.pinchSpeed / 10);
  finger(SDL_FINGERUP, 1, a2);
  finger(SDL_FINGERUP, 2, b2);
  // The first frame reports both fingers as ended and the second removes them, so no touches are
  // left when the wheel is tried.
  frame();
  frame();

  // The wheel zooms in proportion to the radius.
  const float before = s.distance;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  e.wheel.preciseY = 1;
  push(e);
  frame();
  EXPECT_FLOAT_EQ(s.distance, before + PlatformInput::kWheelPerNotch * before);
}

// Input and sound stages of a frame allocate nothing once warm.
TEST_F(Screen, InputAndAudioAllocateNothingPerFrame) {
  // SDL picks its audio driver when the audio system starts, so the hint has to be set before
  // open().
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  PlatformAudio audio;
  std::string error;
  ASSERT_TRUE(audio.open(assetDir(), error)) << error;
  SceneObject star = b.object("Star");
  rt.graph().addComponent<AudioSource>(star).clip = "sounds/star.wav";
  SceneObject control = b.object("Throttle");
  rect(control, {500, 500}, {100, 100});
  rt.graph().addComponent<UIDriveControl>(control);
  b.commit(1);
  // A round has two passes of the input stage, so the mouse and the finger both begin and end
  // within it, while the up key goes down in one round and up in the next. The stage is run
  // directly and not through frame(), which keeps the rest of the runtime out of the count.
  auto oneFrame = [&](int i) {
    const Vec2 at{100.0f + static_cast<float>(i % 7), 100};
    mouseButton(true, at);
    mouseMove(at, {at.x + 5, at.y});
    finger(SDL_FINGERDOWN, 9, {200, 200});
    finger(SDL_FINGERMOTION, 9, {210, 200});
    keyEvent(i % 2 == 0, SDL_SCANCODE_UP);
    input.run(rt);
    mouseButton(false, at);
    finger(SDL_FINGERUP, 9, {210, 200});
    star.get<AudioSource>()->play();
    input.run(rt);
    audio.update(rt, nullptr);
  };
  // These rounds let buffers that are kept between frames grow to the size they need before the
  // counting starts.
  for (int i = 0; i < 20; ++i) oneFrame(i);
  const long long before = test::allocationCount();
  for (int i = 0; i < 50; ++i) oneFrame(i);
  EXPECT_EQ(test::allocationCount(), before);
  // Shows that sounds did start, so the unchanged count is not owed to an audio stage with nothing
  // to do.
  EXPECT_GT(audio.soundsStarted(), 0);
}

TEST(Mixer, OneShotsAddTheirSamplesAndLoopsWrap) {
  AudioClip clip;
  clip.rate = 8000;
  clip.samples = {0.5f, -0.25f, 0.125f, 1.0f, -1.0f};
  const int n = static_cast<int>(clip.samples.size());
  Mixer m;
  // With the output at the clip's own rate no resampling takes place, and each output frame can be
  // compared with one sample.
  m.setOutput(clip.rate, 2);
  ASSERT_TRUE(m.play(clip, 0.5f));
  EXPECT_EQ(m.activeVoices(), 1);
  // The buffer starts out full of 9s, so mix() must overwrite and not add to what it finds. The 3
  // frames past the clip's end must come out as silence.
  std::vector<float> out(static_cast<std::size_t>((n + 3) * 2), 9.0f);
  m.mix(out.data(), n + 3);
  // The clip has one channel, and the output holds a pair of values for each frame: sample f goes
  // to both 2f and 2f + 1. At volume 0.5 the first sample, 0.5, becomes 0.25 in each.
  for (int f = 0; f < n + 3; ++f) {
    const float expected = f < n ? clip.samples[static_cast<std::size_t>(f)] * 0.5f : 0.0f;
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f * 2)], expected) << f;
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(f * 2 + 1)], expected) << f;
  }
  EXPECT_EQ(m.activeVoices(), 0);

  for (int i = 0; i < Mixer::kVoices; ++i) EXPECT_TRUE(m.play(clip, 1));
  // With no voice free a new sound is refused, and the ones that are playing go on.
  EXPECT_FALSE(m.play(clip, 1));  // every voice busy
  EXPECT_FALSE(m.play(AudioClip{}, 1));
  m.stopAll();

  // A loop at twice the pitch plays every other sample and comes round again.
  AudioClip ramp;
  ramp.rate = 8000;
  // The samples are 0, 0.125 and so on up to 0.875. At a pitch of 2 the loop reads samples 0, 2, 4
  // and 6 and then begins again.
  for (int i = 0; i < 8; ++i) ramp.samples.push_back(static_cast<float>(i) / 8);
  m.setOutput(ramp.rate, 1);
  m.setLoop(Mixer::kEngine, &ramp, 2, 1);
  std::vector<float> loop(64);
  m.mix(loop.data(), static_cast<int>(loop.size()));
  // The volume glides up from silence, so compare the shape: it repeats every 4 frames.
  for (std::size_t f = 40; f + 4 < loop.size(); ++f) {
    // The last frame in each group of 4 reads sample 6, which is 0.75, so dividing by it gives the
    // volume at that point. For f = 41 that is frame 43, and frame 41 itself should hold sample 82
    // % 8 = 2 times that volume. The tolerance takes up the glide within the group.
    const float gainHere = loop[f - f % 4 + 3] / ramp.samples[6];
    EXPECT_NEAR(loop[f], ramp.samples[(f * 2) % 8] * gainHere, 0.05f) << f;
  }
  // A silent output would have passed the comparison above, since both sides would be 0.
  EXPECT_GT(loop.back(), 0.0f);
}

// A runtime and the audio platform without a window. The audio is declared last and so is
// destroyed first, while the runtime still exists.
class Sound : public ::testing::Test {
 protected:
  Sound() {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    // Turns off the echo of messages while they are still collected, which the test of the missing
    // clip relies on.
    rt.diagnostics().setEcho(false);
  }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(audio.open(assetDir(), error)) << error;
  }
  PersistentStore store;
  Runtime rt{store};
  test::SceneBuilder b{rt};
  PlatformAudio audio;
};

TEST_F(Sound, OpensWithTheLoopsLoaded) {
  EXPECT_TRUE(audio.isOpen());
  EXPECT_GT(audio.sampleRate(), 0);
  EXPECT_GT(audio.channels(), 0);
  for (const char* path : {"sounds/engine.wav", "sounds/squeal.wav"}) {
    const AudioClip* c = audio.loadedClip(path);
    ASSERT_NE(c, nullptr) << path;
    // The clip keeps the rate of its file, whatever the device runs at. More than 1000 samples at
    // this rate are at least 45 milliseconds of sound.
    EXPECT_EQ(c->rate, 22050);
    EXPECT_GT(c->samples.size(), 1000u);
  }
}

TEST_F(Sound, SourcesSoundOncePerRiseOfTheirPlayCounter) {
  SceneObject star = b.object("Star");
  auto& source = rt.graph().addComponent<AudioSource>(star);
  source.clip = "sounds/star.wav";
  SceneObject hidden = b.object("Hidden");
  auto& quiet = rt.graph().addComponent<AudioSource>(hidden);
  quiet.clip = "sounds/star.wav";
  b.commit(2);
  // Played from the render step, before the objects destroyed in the frame leave.
  SoundAfterRender stage(audio, nullptr, nullptr);
  // With the stage set, rt.frame() itself starts the sounds, so the cases below do not call
  // audio.update().
  rt.setRenderStage(&stage);
  rt.frame(kDt);
  EXPECT_NE(audio.loadedClip("sounds/star.wav"), nullptr);  // loaded with its scene
  EXPECT_EQ(audio.soundsStarted(), 0);

  struct Case {
    const char* name;
    std::function<void()> act;
    long long started;
  };
  // The cases build on each other: the play made while hidden is the one that must stay silent
  // once the object is shown. The case that destroys the star has to come last, because source
  // refers to a component of it.
  const Case cases[] = {
      {"one play", [&] { source.play(); }, 1},
      {"nothing new", [] {}, 0},
      {"two plays in one frame",
       [&] {
         source.play();
         source.play();
       },
       1},
      {"a hidden object's play",
       [&] {
         hidden.setActive(false);
         quiet.play();
       },
       0},
      {"shown again: its old play stays silent", [&] { hidden.setActive(true); }, 0},
      {"played and destroyed in the same frame",
       [&] {
         source.play();
         star.destroy();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on for the life of the audio platform, so each case looks at the difference
    // it made.
    const long long before = audio.soundsStarted();
    c.act();
    rt.frame(kDt);
    EXPECT_EQ(audio.soundsStarted() - before, c.started);
  }
  EXPECT_FALSE(star.present());
}

TEST_F(Sound, AMissingClipIsReportedOnceAndTheGameGoesOn) {
  SceneObject o = b.object("Broken");
  auto& source = rt.graph().addComponent<AudioSource>(o);
  source.clip = "sounds/no_such_sound.wav";
  b.commit(2);
  // Each round is a new play that looks for the clip again. One message after three rounds means
  // the failure is remembered and not reported each time.
  for (int i = 0; i < 3; ++i) {
    source.play();
    audio.update(rt, nullptr);
  }
  ASSERT_EQ(rt.diagnostics().messages().size(), 1u);
  EXPECT_NE(rt.diagnostics().messages()[0].find("sounds/no_such_sound.wav"), std::string::npos);
  EXPECT_EQ(audio.soundsStarted(), 0);
}

TEST(SoundDevice, FailingToOpenIsReportedNotFatal) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  PlatformAudio audio;
  std::string error;
  EXPECT_FALSE(audio.open(assetDir() + "/no_such_folder", error));
  // The error must name the file that could not be loaded. The engine loop is loaded by open()
  // itself, so a wrong folder shows up there and not at the first sound.
  EXPECT_NE(error.find("sounds/engine.wav"), std::string::npos) << error;
  EXPECT_FALSE(audio.isOpen());
  PersistentStore store;
  Runtime rt(store);
  audio.update(rt, nullptr);  // silent, and harmless
  EXPECT_EQ(audio.soundsStarted(), 0);
}

// The player's car on a ground plane: the keyboard drives it through the input stage, and the
// engine and squeal follow it.
class CarSound : public Screen {
 protected:
  CarSound() {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::string error;
    // The constructor cannot use ASSERT, so a failure is recorded and construction goes on. The
    // catalogue is filled after vehicles was given the empty list, and before SetUp stages the
    // car.
    if (!loadCarCatalog(assetDir(), cars, error)) ADD_FAILURE() << error;
    rt.setVehicles(&vehicles);
    rt.setPhysicsStage(&physics);
  }
  void SetUp() override {
    Screen::SetUp();
    std::string error;
    ASSERT_TRUE(audio.open(assetDir(), error)) << error;
    SceneGraph::ObjectDesc g;
    g.name = "Ground";
    // A box 1 unit thick with its centre at -0.5 has its top at height 0. The car starts half a
    // unit above that and needs some frames to settle.
    g.position = {0, -0.5f, 0};
    SceneObject ground = rt.stageObject(g);
    rt.graph().addComponent<ColliderShape>(ground).size = {400, 1, 400};
    SceneGraph::ObjectDesc c;
    c.name = "Car";
    c.tag = "Player";
    c.position = {0, 0.5f, 0};
    car = rt.stageObject(c);
    rt.graph().addComponent<RigidBody>(car);
    rt.graph().addComponent<ColliderShape>(car);
    b.script<Car>(car).isPlayer = true;
    b.commit(3);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // No render stage is set in this fixture, so the audio is updated by hand. It comes after
      // the frame so that it follows the engine as that frame left it.
      frame();
      audio.update(rt, &vehicles);
    }
  }
  // The cast holds because the one vehicle staged here is a Car. There is no check for null, so
  // this may be called only while the player's car exists.
  const CarController& controller() {
    return *static_cast<Car*>(vehicles.playerVehicle())->controller();
  }

  // The order matters: the vehicle package is given the catalogue, and the stepper is given both
  // the physics and the vehicles, so what is referred to is built first and destroyed last.
  std::vector<CarParams> cars;
  PhysicsWorld physics;
  VehiclePackage vehicles{rt, cars};
  VehicleStepper stepper{physics, vehicles};
  PlatformAudio audio;
  SceneObject car;
};

TEST_F(CarSound, EnginePitchFollowsTheRpmAndSquealTheSlide) {
  frames(60);  // settle on the springs
  ASSERT_NE(vehicles.playerVehicle(), nullptr);
  const float idle = controller().rpm();
  // The pitch is the ratio of the engine's speed to the speed the clip stands for: equal speeds
  // play the clip as it is, and twice the speed plays it at twice the pitch.
  EXPECT_FLOAT_EQ(audio.enginePitch(), idle / PlatformAudio::kEngineClipRpm);
  EXPECT_GT(audio.engineVolume(), 0.0f);
  EXPECT_EQ(audio.squealVolume(), 0.0f);

  keyEvent(true, SDL_SCANCODE_UP);
  // The key is pressed once and stays down for these one and a half seconds, as no release is sent
  // until the checks are done.
  frames(90);
  EXPECT_EQ(rt.input().drive.throttle, 1.0f);
  EXPECT_GT(controller().rpm(), idle);
  EXPECT_FLOAT_EQ(audio.enginePitch(), controller().rpm() / PlatformAudio::kEngineClipRpm);
  keyEvent(false, SDL_SCANCODE_UP);
  frames(1);

  // Thrown sideways: the rear tires slide and squeal.
  physics.setLinearVelocity(car, {14, 0, 14});
  frames(2);
  EXPECT_GT(audio.squealVolume(), 0.0f);

  // No player car, no engine.
  car.destroy();
  // controller() must not be called from here on, as there is no player vehicle left for it to
  // follow. The update has to bring the loops to silence itself.
  frames(1);
  EXPECT_EQ(audio.enginePitch(), 0.0f);
  EXPECT_EQ(audio.engineVolume(), 0.0f);
  EXPECT_EQ(audio.squealVolume(), 0.0f);
}

}  // namespace
}  // namespace drift
