// Once a scene runs, a frame allocates nothing.
#include <gtest/gtest.h>

#include "support/allocation_counter.h"
#include "support/track_scene.h"

namespace drift {
namespace {

TEST(FrameAllocationTest, TrackSceneFramesSixtyToSixHundredAllocateNothing) {
  test::LoadedScene scene(3);
  for (int f = 0; f < 60; ++f) scene.runtime.frame(1.0f / 60);
  long long before = test::allocationCount();
  for (int f = 60; f < 600; ++f) scene.runtime.frame(1.0f / 60);
  EXPECT_EQ(test::allocationCount() - before, 0);
  EXPECT_EQ(scene.runtime.clock().frameCount(), 600);
}

}  // namespace
}  // namespace drift
