// The control scheme: every name in the table of bindings is one that SDL knows, and the held
// keys, pads and on-screen controls mix into the axes and driving controls as the README says.
#include <gtest/gtest.h>

#include <SDL.h>

#include "core/input_bindings.h"

namespace drift {
namespace {

// The tables hold names as plain strings, so the compiler cannot catch a misspelt one. Each is
// passed to the SDL lookup for its kind, which returns an unknown or invalid value for a name it
// does not have.
TEST(InputBindingsTest, EveryNameIsOneSdlKnows) {
  const InputBindings& b = defaultBindings();
  // These are scancode names, which stand for a position on the keyboard, while the key actions
  // below are keycode names, which follow the layout. The two lookups are not interchangeable.
  for (std::size_t i = 0; i < b.keyCount; ++i)
    EXPECT_NE(SDL_GetScancodeFromName(b.keys[i].scancode), SDL_SCANCODE_UNKNOWN)
        << b.keys[i].scancode;
  for (std::size_t i = 0; i < b.keyActionCount; ++i)
    EXPECT_NE(SDL_GetKeyFromName(b.keyActions[i].key), SDLK_UNKNOWN) << b.keyActions[i].key;
  for (std::size_t i = 0; i < b.padButtonCount; ++i)
    EXPECT_NE(SDL_GameControllerGetButtonFromString(b.padButtons[i].button),
              SDL_CONTROLLER_BUTTON_INVALID)
        << b.padButtons[i].button;
  for (std::size_t i = 0; i < b.padActionCount; ++i)
    EXPECT_NE(SDL_GameControllerGetButtonFromString(b.padActions[i].button),
              SDL_CONTROLLER_BUTTON_INVALID)
        << b.padActions[i].button;
  for (std::size_t i = 0; i < b.padAxisCount; ++i)
    EXPECT_NE(SDL_GameControllerGetAxisFromString(b.padAxes[i].axis), SDL_CONTROLLER_AXIS_INVALID)
        << b.padAxes[i].axis;
}

TEST(InputBindingsTest, HeldControlsMixIntoAxesAndDriving) {
  using H = HeldControl;
  using A = AnalogControl;
  using C = UIDriveControl::Control;
  struct Case {
    const char* name;
    HeldInputs in;
    MixedDrive want;
  };
  // Builds an input state from lists of enum values, each used as an index into its array. Analog
  // values are stored directly, without addPadAxis and its dead zone, so the table tests the
  // mixing alone.
  auto held = [](std::initializer_list<H> hs, std::initializer_list<std::pair<A, float>> as = {},
                 std::initializer_list<C> cs = {}) {
    HeldInputs in;
    for (H h : hs) in.held[static_cast<int>(h)] = 1;
    for (auto [a, v] : as) in.analog[static_cast<int>(a)] = v;
    for (C c : cs) in.touch[static_cast<int>(c)] = 1;
    return in;
  };
  // The drive values are filled by position: throttle, brake, steer, handbrake, reset. Reordering
  // the fields of that struct would silently swap the expectations here.
  auto mixed = [](float h, float v, float throttle, float brake, float steer, float hand,
                  float reset = 0) {
    MixedDrive m;
    m.horizontal = h;
    m.vertical = v;
    m.drive = {throttle, brake, steer, hand, reset};
    return m;
  };
  // A held Right key counts 1 and the stick adds 0.5; the sum of 1.5 is clamped to 1 for both the
  // axis and the steering. Pitch changes sign on its way to the vertical axis, so 0.5 becomes
  // -0.5.
  const Case cases[] = {
      {"nothing held", held({}), mixed(0, 0, 0, 0, 0, 0)},
      {"up is the throttle and the vertical axis", held({H::Up}), mixed(0, 1, 1, 0, 0, 0)},
      {"left and right cancel", held({H::Left, H::Right}), mixed(0, 0, 0, 0, 0, 0)},
      {"stick adds to a key, clamped", held({H::Right}, {{A::Steer, 0.5f}}),
       mixed(1, 0, 0, 0, 1, 0)},
      {"stick down is the vertical axis down, not the brake", held({}, {{A::Pitch, 0.5f}}),
       mixed(0, -0.5f, 0, 0, 0, 0)},
      {"triggers are pedals, not axes", held({}, {{A::Throttle, 0.25f}, {A::Brake, 0.75f}}),
       mixed(0, 0, 0.25f, 0.75f, 0, 0)},
      {"on-screen controls drive but move no axis", held({}, {}, {C::Left, C::Brake, C::Handbrake}),
       mixed(0, 0, 0, 1, -1, 1)},
      {"a key and the same on-screen control hold once", held({H::Handbrake}, {}, {C::Handbrake}),
       mixed(0, 0, 0, 0, 0, 1)},
      {"RESET by key or pad", held({H::Reset, H::Up}), mixed(0, 1, 1, 0, 0, 0, 1)},
      {"RESET on screen", held({}, {}, {C::Reset}), mixed(0, 0, 0, 0, 0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MixedDrive m = mixDrive(c.in);
    EXPECT_FLOAT_EQ(m.horizontal, c.want.horizontal);
    EXPECT_FLOAT_EQ(m.vertical, c.want.vertical);
    EXPECT_FLOAT_EQ(m.drive.throttle, c.want.drive.throttle);
    EXPECT_FLOAT_EQ(m.drive.brake, c.want.drive.brake);
    EXPECT_FLOAT_EQ(m.drive.steer, c.want.drive.steer);
    EXPECT_FLOAT_EQ(m.drive.handbrake, c.want.drive.handbrake);
    EXPECT_FLOAT_EQ(m.drive.reset, c.want.drive.reset);
  }
}

// The state keeps the raw sum of the sticks, -2 for two pads at full left, and mixDrive clamps it
// to -1 only when read. Clamping at each addition would make the result depend on the order of the
// pads.
TEST(InputBindingsTest, PadsSumTheirSticksAndTheHardestPedalWins) {
  HeldInputs in;
  addPadAxis(in, AnalogControl::Steer, 0.05f);  // inside the dead zone
  EXPECT_EQ(in.analog[static_cast<int>(AnalogControl::Steer)], 0);
  addPadAxis(in, AnalogControl::Steer, -1);
  addPadAxis(in, AnalogControl::Steer, -1);  // a second pad
  EXPECT_FLOAT_EQ(in.analog[static_cast<int>(AnalogControl::Steer)], -2);
  EXPECT_FLOAT_EQ(mixDrive(in).drive.steer, -1);
  // Pedals keep the larger value, not the sum: 0.8 followed by 0.3 stays 0.8 and does not become
  // 1.1.
  addPadAxis(in, AnalogControl::Throttle, 0.8f);
  addPadAxis(in, AnalogControl::Throttle, 0.3f);
  EXPECT_FLOAT_EQ(in.analog[static_cast<int>(AnalogControl::Throttle)], 0.8f);
}

}  // namespace
}  // namespace drift
