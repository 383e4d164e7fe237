// Simulated game seconds per wall-clock second: an autopilot lap of a track headless, beside the
// same world stepped by the physics alone (the car parked, no scripts).
#include <benchmark/benchmark.h>

#include <cstring>

#include "support/track_scene.h"

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;

// The first frame builds the physics world (the track's collision tree among it): loading, not
// simulating, and a share of a lap's time that would grow as laps get shorter.
void settle(test::LoadedScene& scene) { scene.runtime.frame(kDt); }

void BM_AutopilotLap(benchmark::State& state) {
  double simulated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    test::LoadedScene scene(static_cast<int>(state.range(0)), /*autopilot=*/true);
    settle(scene);
    const double from = scene.runtime.clock().time();
    state.ResumeTiming();
    scene.runUntilShown("Final Game", 180);
    simulated += scene.runtime.clock().time() - from;
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutopilotLap)->DenseRange(3, 7)->Unit(benchmark::kMillisecond);

// The same world, every script disabled and the car left standing: what Bullet costs alone.
void BM_BareWorld(benchmark::State& state) {
  double simulated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    test::LoadedScene scene(static_cast<int>(state.range(0)), /*autopilot=*/false);
    for (const auto& s : scene.runtime.scripts()) s->setEnabled(false);
    scene.runtime.setVehicles(nullptr);
    scene.physics.removeStepListener(&scene.stepper);
    settle(scene);
    const double from = scene.runtime.clock().time();
    state.ResumeTiming();
    for (int f = 0; f < 6000; ++f) scene.runtime.frame(kDt);
    simulated += scene.runtime.clock().time() - from;
  }
  state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareWorld)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drift
