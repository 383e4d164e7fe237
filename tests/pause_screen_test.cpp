// A window that loses the focus in the middle of a run: the run pauses and shows its menu
// instead of a frozen picture, and the frames that follow take no game time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/drift_game.h"
#include "core/runtime.h"
#include "support/run_drift.h"

namespace drift {
namespace {

TEST(PauseScreen, LosingTheFocusPausesTheRunAndShowsTheMenu) {
  test::TempDir dir;
  Options o;
  o.scene = "3";
  o.frames = 40;
  o.store = dir.file("store");
  std::ostringstream out, err;
  Game game(o, out, err);
  ASSERT_TRUE(game.start()) << err.str();
  double pausedAt = -1;
  game.setBeforeFrame([&](long long f) {
    if (f != 10) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    SDL_PushEvent(&e);
  });
  bool unfocused = false;
  while (game.step()) {
    Runtime& rt = *game.runtime();
    unfocused |= game.paused();
    if (pausedAt < 0 && rt.clock().paused()) pausedAt = rt.clock().time();
  }
  Runtime& rt = *game.runtime();
  EXPECT_TRUE(unfocused);
  EXPECT_EQ(game.framesRun(), 40);  // the frames went on
  ASSERT_GE(pausedAt, 0);
  EXPECT_TRUE(rt.clock().paused());
  EXPECT_EQ(rt.clock().time(), pausedAt);
  EXPECT_TRUE(rt.graph().find("PausePanel").activeSelf());
  EXPECT_EQ(game.finish(), 0) << err.str();
}

}  // namespace
}  // namespace drift
