#include "platform/window/render_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace drift {
namespace {

constexpr double kOnTime = 1000.0 / 60, kLate = 2000.0 / 60;

// Feeds `windows` windows of frames, `lateEvery`-th frame late (0: none), and gives the scale
// after each window.
std::vector<float> run(RenderScale& s, int windows, int lateEvery) {
  std::vector<float> after;
  for (int w = 0; w < windows; ++w) {
    for (int f = 0; f < RenderScale::kWindow; ++f)
      s.frame(lateEvery > 0 && f % lateEvery == 0 ? kLate : kOnTime);
    after.push_back(s.scale());
  }
  return after;
}

TEST(RenderScale, DropsWhenLateAndClimbsBackWhenOnTime) {
  struct Case {
    const char* what;
    int windows, lateEvery;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"on time stays full", 3, 0, {1, 1, 1}},
      {"one late frame in ten is not slow", 2, 10, {1, 1}},
      {"every frame late drops a step a window, down to the floor",
       6,
       1,
       {0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f}},
      {"every other frame late is slow", 1, 2, {0.875f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderScale s;
    EXPECT_EQ(run(s, c.windows, c.lateEvery), c.expected);
  }
}

TEST(RenderScale, RecoversAfterPatienceAndWaitsLongerAfterAFailedClimb) {
  RenderScale s;
  run(s, 2, 1);
  ASSERT_EQ(s.scale(), 0.75f);
  // Four on-time windows make a climb; the next four another.
  EXPECT_EQ(run(s, 8, 0),
            (std::vector<float>{0.75f, 0.75f, 0.75f, 0.875f, 0.875f, 0.875f, 0.875f, 1}));
  // At full scale the frames come late again at once: the next climb waits eight windows.
  run(s, 1, 1);
  ASSERT_EQ(s.scale(), 0.875f);
  const std::vector<float> after = run(s, 8, 0);
  EXPECT_EQ(after[6], 0.875f);
  EXPECT_EQ(after[7], 1.0f);
}

TEST(RenderScale, GapsStartTheWindowAfresh) {
  RenderScale s;
  // Late frames split by a hidden page's gap never fill one window.
  for (int i = 0; i < 4; ++i) {
    for (int f = 0; f < RenderScale::kWindow - 1; ++f) EXPECT_FALSE(s.frame(kLate));
    EXPECT_FALSE(s.frame(5000));
  }
  EXPECT_EQ(s.scale(), 1.0f);
  // A steady 30 frames a second is half a 30 Hz display's budget.
  RenderScale slowDisplay(1000.0 / 30);
  EXPECT_EQ(run(slowDisplay, 2, 1), (std::vector<float>{1, 1}));
}

}  // namespace
}  // namespace drift
