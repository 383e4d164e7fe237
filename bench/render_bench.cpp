// A track frame rendered at 1280 x 720 in a window (run it under a display; Xvfb with Mesa's
// software renderer is the reference): one frame per repetition, so the median and the 99th
// percentile of frame times come straight out. LP_NUM_THREADS=1 in the environment measures
// the renderer on one thread. The second case goes on from a minute into the run, when the car
// has laid a good stretch of skid marks; the third draws the garage, whose line-up holds all
// twenty car models (one on show). The cars are drawn from their models, as the game does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/game.h"
#include "platform/model/car_model.h"
#include "platform/render/renderer.h"
#include "platform/window/window.h"
#include "support/track_scene.h"

namespace drift {
namespace {

struct Rig {
  Window window;
  std::unique_ptr<test::LoadedScene> scene;
  std::vector<CarModel> models;
  std::unique_ptr<Renderer> renderer;
  bool ok = false;

  Rig() {
    std::string error;
    if (!window.open("drift bench", 1280, 720, error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      return;
    }
    scene = std::make_unique<test::LoadedScene>(5, /*autopilot=*/true);
    if (!loadCarModels(assetDir(), scene->cars, models, error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      return;
    }
    renderer = std::make_unique<Renderer>(assetDir());
    if (!renderer->init(error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      return;
    }
    renderer->setViewport(window.drawableWidth(), window.drawableHeight());
    renderer->setVehicles(&scene->vehicles);
    renderer->setCarModels(&models);
    scene->runtime.setRenderStage(renderer.get());
    for (int f = 0; f < 120; ++f) frame();  // into a drifting stretch, buffers warm
    ok = true;
  }
  ~Rig() {
    if (renderer) renderer->shutdown();
  }
  int frames = 0;
  void frame() {
    scene->runtime.frame(1.0f / 60);
    window.swap();
    ++frames;
  }
  void runTo(int frame) {
    while (frames < frame) this->frame();
  }
  // From here on the frames are the garage's. One physics world lives at a time, so the track
  // goes first, and the renderer starts again, so that it builds the new scene's content.
  bool inGarage = false;
  void toGarage() {
    if (inGarage) return;
    inGarage = true;
    scene.reset();
    renderer->shutdown();
    scene = std::make_unique<test::LoadedScene>(0);
    std::string error;
    if (!renderer->init(error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      ok = false;
      return;
    }
    renderer->setViewport(window.drawableWidth(), window.drawableHeight());
    renderer->setVehicles(&scene->vehicles);
    scene->runtime.setRenderStage(renderer.get());
    for (int f = 0; f < 60; ++f) frame();
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

double percentile(const std::vector<double>& v, double p) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[static_cast<std::size_t>(p * static_cast<double>(s.size() - 1))];
}

void BM_TrackFrame1280x720(benchmark::State& state) {
  Rig& r = rig();
  if (!r.ok) {
    state.SkipWithError("no window or renderer");
    return;
  }
  for (auto _ : state) r.frame();
}

void BM_TrackFrame1280x720AfterAMinute(benchmark::State& state) {
  Rig& r = rig();
  if (!r.ok) {
    state.SkipWithError("no window or renderer");
    return;
  }
  r.runTo(60 * 60);  // once: later repetitions find it there already
  for (auto _ : state) r.frame();
}

void BM_GarageFrame1280x720(benchmark::State& state) {
  Rig& r = rig();
  if (!r.ok) {
    state.SkipWithError("no window or renderer");
    return;
  }
  r.toGarage();
  if (!r.ok) {
    state.SkipWithError("no renderer for the garage");
    return;
  }
  for (auto _ : state) r.frame();
}

void frameStatistics(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->Repetitions(400)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
      ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.5); })
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TrackFrame1280x720)->Apply(frameStatistics);
BENCHMARK(BM_TrackFrame1280x720AfterAMinute)->Apply(frameStatistics);
BENCHMARK(BM_GarageFrame1280x720)->Apply(frameStatistics);

}  // namespace
}  // namespace drift
