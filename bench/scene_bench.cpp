// One headless frame of the first track, the share of it that the scoring and track scripts take,
// and loading the scene.
#include <benchmark/benchmark.h>

#include <cstring>

#include "support/track_scene.h"
#include "track/seconds_text.h"

namespace drift {
namespace {

// Keeps only the scripts whose type is listed enabled (all of them when the list is empty).
void keepScripts(Runtime& rt, std::initializer_list<const char*> types) {
  for (const auto& s : rt.scripts()) {
    bool keep = types.size() == 0;
    for (const char* t : types) keep |= std::strcmp(s->typeName(), t) == 0;
    s->setEnabled(keep);
  }
}

void runFrames(benchmark::State& state, std::initializer_list<const char*> types, bool all) {
  test::LoadedScene scene(3);
  for (int f = 0; f < 60; ++f) scene.runtime.frame(1.0f / 60);
  if (!all) keepScripts(scene.runtime, types);
  for (auto _ : state) scene.runtime.frame(1.0f / 60);
}

// A whole headless frame: every script, the runtime's walks and the GUI pass.
void BM_TrackFrame(benchmark::State& state) { runFrames(state, {}, true); }
BENCHMARK(BM_TrackFrame);

// The frame with every script disabled: what the runtime costs by itself.
void BM_TrackFrameNoScripts(benchmark::State& state) { runFrames(state, {"none"}, false); }
BENCHMARK(BM_TrackFrameNoScripts);

// The frame with only drift scoring, the lap controller and the countdown enabled; less the
// frame without scripts, this is their share.
void BM_TrackFrameScoringScripts(benchmark::State& state) {
  runFrames(state, {"driftManager", "lapsystem", "sureManager"}, false);
}
BENCHMARK(BM_TrackFrameScoringScripts);

void BM_SecondsText(benchmark::State& state) {
  float t = 12.345f;
  for (auto _ : state) {
    SecondsText text(t);
    benchmark::DoNotOptimize(text.view().data());
    t += 0.0166f;
    if (t > 60) t = 0;
  }
}
BENCHMARK(BM_SecondsText);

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
