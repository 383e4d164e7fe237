// The whole frame as the player's window shows it: the game's own step (input, the fixed game
// frames due by then, if any, then drawing with the cars and camera blended between the last two,
// and present) on the Oval with the autopilot at 1280 x 720, one displayed frame per repetition,
// so the median and the 99th percentile of frame times come straight out. Run it under a display
// (Xvfb with Mesa's software renderer is the reference, vblank_mode=0 so present does not wait);
// LP_NUM_THREADS=1 in the environment measures the renderer on one thread. 1000 / p50 is the
// frame rate the frame's cost allows, beside the displayed rate that bench/frame_rate reads from
// Mesa's counter. The second case goes on from a minute into the run, when the car has laid a
// good stretch of skid marks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/drift_game.h"

namespace drift {
namespace {

struct Rig {
  std::filesystem::path folder;  // the store and the shader caches, removed at the end
  std::ostringstream out, err;
  std::unique_ptr<Game> game;
  bool ok = false;

  Rig() {
    std::string name = (std::filesystem::temp_directory_path() / "drift-render-bench-XXXXXX");
    if (!::mkdtemp(name.data())) {
      std::perror("render_bench: mkdtemp");
      return;
    }
    folder = name;
    // The game's program cache and the driver's shader cache go there, not to the user's.
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    Options o;
    o.scene = "3";
    o.autopilot = true;
    o.width = 1280;
    o.height = 720;
    o.seconds = 3600;  // longer than any benchmark here, so the run never ends under it
    o.store = (folder / "store").string();
    game = std::make_unique<Game>(o, out, err);
    if (!game->start()) {
      std::fprintf(stderr, "render_bench: %s", err.str().c_str());
      return;
    }
    for (int f = 0; f < 120; ++f)  // into a drifting stretch, buffers and caches warm
      if (displayed() < 0) return;
    ok = true;
  }
  ~Rig() {
    game.reset();
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  }

  // One displayed frame as the native loop shows it (resting only while the window lacks
  // focus). The seconds the showing step took; -1 once the run ends.
  double displayed() {
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      if (!game->step()) {
        std::fprintf(stderr, "render_bench: the run ended: %s", err.str().c_str());
        return -1;
      }
      if (!game->paused())
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      game->rest();
    }
  }
  void runTo(long long frame) {
    while (game->framesRun() < frame)
      if (displayed() < 0) return;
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

void measure(benchmark::State& state, Rig& r) {
  const long long before = r.game->framesRun();
  for (auto _ : state) {
    const double seconds = r.displayed();
    if (seconds < 0) {
      state.SkipWithError("the run ended");
      return;
    }
    state.SetIterationTime(seconds);
  }
  // Game frames per displayed frame: below one when the display outruns the game's 60 a second.
  state.counters["game_frames"] = static_cast<double>(r.game->framesRun() - before);
}

void BM_WholeFrame1280x720(benchmark::State& state) {
  Rig& r = rig();
  if (!r.ok) {
    state.SkipWithError("no window, renderer or scene");
    return;
  }
  measure(state, r);
}

void BM_WholeFrame1280x720AfterAMinute(benchmark::State& state) {
  Rig& r = rig();
  if (!r.ok) {
    state.SkipWithError("no window, renderer or scene");
    return;
  }
  r.runTo(60 * 60);  // once, in a minute of real time: later repetitions find it there already
  measure(state, r);
}

void frameStatistics(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->Repetitions(400)
      ->UseManualTime()
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
      ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.5); })
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_WholeFrame1280x720)->Apply(frameStatistics);
BENCHMARK(BM_WholeFrame1280x720AfterAMinute)->Apply(frameStatistics);

}  // namespace
}  // namespace drift
