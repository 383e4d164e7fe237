// Game frames at a fixed rate whatever the display's: the same game time runs the same number
// of frames at 30, 60, 120 or 144 Hz, and a stall is skipped rather than raced through.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/frame_pacer.h"

namespace drift {
namespace {

constexpr double kStep = 1.0 / 60, kMaxLag = 0.1;

TEST(FramePacer, EveryDisplayRateRunsTheSameFrames) {
  const struct {
    double hz;
    int most, idle;  // the most frames a display runs, and the displays that run none (of 2 s)
  } cases[] = {{30, 2, 0}, {60, 1, 0}, {120, 1, 120}, {144, 1, 168}, {59.94, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    FramePacer pacer(kStep, kMaxLag);
    int frames = 0, most = 0, idle = 0;
    const int displays = static_cast<int>(2 * c.hz + 0.5);
    for (int i = 0; i < displays; ++i) {
      const int n = pacer.due(1 / c.hz);
      frames += n;
      most = std::max(most, n);
      idle += n == 0;
    }
    EXPECT_NEAR(frames, 120, 1);
    EXPECT_EQ(most, c.most);
    EXPECT_NEAR(idle, c.idle, 1);
  }
}

TEST(FramePacer, AStallRunsAtMostATenthOfASecondAndIsThenForgotten) {
  FramePacer pacer(kStep, kMaxLag);
  EXPECT_EQ(pacer.due(0.5), 6);
  EXPECT_EQ(pacer.due(kStep * 0.5), 0);
  EXPECT_NEAR(pacer.part(), 0.5, 1e-9);  // a displayed frame half way to the next
  EXPECT_EQ(pacer.due(kStep * 0.5), 1);
  EXPECT_EQ(pacer.due(kStep * 2.5), 2);
  EXPECT_EQ(pacer.due(kStep * 0.5), 1);  // the halves left over add up
}

}  // namespace
}  // namespace drift
