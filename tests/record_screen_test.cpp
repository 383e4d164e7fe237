// A run played by hand in a window, recorded, replays headless to the same report: the player's
// keys, mouse drags, keyboard presses of buttons and the back key all go into the recording.
// And a window that loses the focus mid-run pauses it and shows the menu.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/drift_game.h"
#include "app/game.h"
#include "core/runtime.h"
#include "support/graphics_libraries.h"
#include "support/run_drift.h"
#include "support/sdl_events.h"

// For the sanitizer build: the system's message bus and Mesa's driver keep allocations to the end;
// they are not ours. The driver is kept loaded (keepGraphicsLoaded) so that the leak checker can
// still name it at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n"
         "leak:libgallium\n";
}

namespace drift {
namespace {

void push(SDL_Event e) { SDL_PushEvent(&e); }

void key(bool down, SDL_Scancode sc) { test::pushKey(down, sc); }

void tap(SDL_Scancode sc) {
  key(true, sc);
  key(false, sc);
}

void mouse(Uint32 type, int x, int y, int dx = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  push(e);
}

// What the player does, frame by frame: drive with the keys, turn the camera with the mouse,
// leave for the garage with Escape, and press a button there with Tab and Enter.
void play(long long f) {
  if (f == 1) test::keepGraphicsLoaded();
  if (f == 5) key(true, SDL_SCANCODE_UP);
  if (f == 60) key(true, SDL_SCANCODE_LEFT);
  if (f == 90) key(false, SDL_SCANCODE_LEFT);
  if (f == 100) key(true, SDL_SCANCODE_SPACE);
  if (f == 110) key(false, SDL_SCANCODE_SPACE);
  if (f == 120) mouse(SDL_MOUSEBUTTONDOWN, 320, 240);
  if (f > 120 && f < 150) mouse(SDL_MOUSEMOTION, 320 + 4 * static_cast<int>(f - 120), 240, 4);
  if (f == 150) mouse(SDL_MOUSEBUTTONUP, 436, 240);
  if (f == 200) key(false, SDL_SCANCODE_UP);
  if (f == 220) tap(SDL_SCANCODE_ESCAPE);
  if (f == 260) {
    tap(SDL_SCANCODE_TAB);
    tap(SDL_SCANCODE_TAB);
    tap(SDL_SCANCODE_RETURN);
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(RecordedWindowRun, ReplaysHeadlessToTheSameReport) {
  test::TempDir dir;
  Options o;
  o.scene = "5";
  o.frames = 320;
  o.width = 640;
  o.height = 480;
  o.record = dir.file("run.replay");
  o.store = dir.file("live-store");
  o.reportJson = true;
  std::ostringstream out, err;
  ASSERT_EQ(runDrift(o, out, err, play), 0) << err.str();

  const std::string recording = slurp(o.record);
  for (const char* kind :
       {"\"keys\"", "\"drive\"", "\"axes\"", "\"touches\"", "\"press\"", "\"back\"", "\"step\""})
    EXPECT_NE(recording.find(kind), std::string::npos) << kind << " is not in the recording";
  EXPECT_EQ(nlohmann::json::parse(out.str())["scene"], 0) << "Escape leaves the track";

  auto replay = test::runDrift("--headless --report json --replay " + o.record + " --store " +
                               dir.file("replay-store"));
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, out.str());
}

// Instead of a frozen picture: the frames go on, the pause menu shows, and they take no game time.
TEST(WindowRun, LosingTheFocusPausesTheRunAndShowsTheMenu) {
  test::TempDir dir;
  Options o;
  o.scene = "3";
  o.frames = 40;
  o.width = 640;
  o.height = 480;
  o.store = dir.file("store");
  std::ostringstream out, err;
  Game game(o, out, err);
  ASSERT_TRUE(game.start()) << err.str();
  game.setBeforeFrame([](long long f) {
    if (f == 1) test::keepGraphicsLoaded();
    if (f != 10) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
  });
  bool unfocused = false;
  double pausedAt = -1;
  while (game.step()) {
    unfocused |= game.paused();
    const FrameClock& clock = game.runtime()->clock();
    if (pausedAt < 0 && clock.paused()) pausedAt = clock.time();
  }
  Runtime& rt = *game.runtime();
  EXPECT_TRUE(unfocused);
  EXPECT_EQ(game.framesRun(), 40);
  ASSERT_GE(pausedAt, 0);
  EXPECT_TRUE(rt.clock().paused());
  EXPECT_EQ(rt.clock().time(), pausedAt);
  EXPECT_TRUE(rt.graph().find("PausePanel").activeSelf());
  EXPECT_EQ(game.finish(), 0) << err.str();
}

}  // namespace
}  // namespace drift
