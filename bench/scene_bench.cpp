// One headless frame of the first track, and loading it.
#include <benchmark/benchmark.h>

#include "support/track_scene.h"

namespace drift {
namespace {

// A whole headless frame: with no physics or render stage plugged in, this is the scripts'
// share of a frame plus the runtime's walks.
void BM_TrackFrame(benchmark::State& state) {
  test::LoadedScene scene(3);
  for (int f = 0; f < 60; ++f) scene.runtime.frame(1.0f / 60);
  for (auto _ : state) scene.runtime.frame(1.0f / 60);
}
BENCHMARK(BM_TrackFrame);

void BM_LoadTrack(benchmark::State& state) {
  test::LoadedScene scene(3);
  std::string error;
  for (auto _ : state) {
    if (!scene.runtime.loadNow(3, error)) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_LoadTrack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drift
