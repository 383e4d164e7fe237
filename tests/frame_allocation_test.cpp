// Once a scene runs, a frame allocates nothing: counted here with a global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/track_scene.h"

namespace {
std::atomic<long long> gAllocations{0};
}

void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace drift {
namespace {

TEST(FrameAllocationTest, TrackSceneFramesSixtyToSixHundredAllocateNothing) {
  test::LoadedScene scene(3);
  for (int f = 0; f < 60; ++f) scene.runtime.frame(1.0f / 60);
  long long before = gAllocations.load();
  for (int f = 60; f < 600; ++f) scene.runtime.frame(1.0f / 60);
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(scene.runtime.clock().frameCount(), 600);
}

}  // namespace
}  // namespace drift
