// The autopilot drives a whole lap of a real track: the run ends with the results panel, a
// total above 0 that is also the stored best, and the stars that total earns.
#include <gtest/gtest.h>

#include "core/text_label.h"
#include "support/allocation_counter.h"
#include "support/track_scene.h"
#include "track/lap_system.h"

namespace drift {
namespace {

std::string textOf(Runtime& rt, const char* name) {
  auto* label = rt.graph().find(name).get<TextLabel>();
  return label ? label->text() : std::string("(no label)");
}

TEST(AutopilotTest, FinishesALapOfTheFirstTrackWithDriftPoints) {
  test::LoadedScene scene(3, /*autopilot=*/true);
  Runtime& rt = scene.runtime;
  ASSERT_TRUE(scene.runUntilShown("Final Game", 180)) << textOf(rt, "LapTime");
  EXPECT_EQ(textOf(rt, "LapText"), "Lap: 1 /2");
  const std::string total = textOf(rt, "FinishTotal");
  ASSERT_EQ(total.rfind("TOTAL SKOR\n", 0), 0u) << total;
  const int points = std::stoi(total.substr(11));
  EXPECT_GT(points, 0);
  rt.frame(1.0f / 60);  // the results write the best in the frame after the panel shows
  EXPECT_EQ(rt.store().getInt("highscore"), points);
  EXPECT_TRUE(rt.graph().find("Star1").activeSelf());
  EXPECT_EQ(rt.graph().find("Star2").activeSelf(), points >= 4000);
  EXPECT_FALSE(rt.graph().find("Car").activeSelf());  // the lap controller ends its own work
}

TEST(AutopilotTest, DrivingATrackAllocatesNothingPerFrame) {
  test::LoadedScene scene(4, /*autopilot=*/true);
  for (int f = 0; f < 60; ++f) scene.runtime.frame(1.0f / 60);
  const long long before = test::allocationCount();
  for (int f = 60; f < 600; ++f) scene.runtime.frame(1.0f / 60);
  EXPECT_EQ(test::allocationCount() - before, 0);
  EXPECT_GT(scene.physics.stepCount(), 590u);
}

}  // namespace
}  // namespace drift
