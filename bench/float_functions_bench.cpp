// The game's float trigonometry beside the C library's (the shared libm, looked up by name,
// since the game's definitions take the C names inside this program).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/float_functions.h"

namespace drift {
namespace {

using Unary = float (*)(float);
using Binary = float (*)(float, float);

// The static handle is opened on the first call and kept for the rest of the process, so later
// lookups go straight to dlsym.
void* libm() {
  static void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "float_functions_bench: libm.so.6: %s\n", dlerror());
    std::exit(1);
  }
  return handle;
}

// F is taken on trust: dlsym gives an untyped address, so the caller must name the exact signature
// of the C function.
template <typename F>
F library(const char* name) {
  void* f = dlsym(libm(), name);
  if (!f) {
    std::fprintf(stderr, "float_functions_bench: libm has no %s\n", name);
    std::exit(1);
  }
  return reinterpret_cast<F>(f);
}

// Arguments the game meets: angles of a few turns, and cosines for the inverses.
std::vector<float> inputs(float low, float high) {
  // The fixed seed makes each call with the same range return the same 4096 values, so both sides
  // of a pair see identical arguments. The seed wraps modulo 2^32, as unsigned arithmetic does.
  std::vector<float> v(4096);
  std::uint32_t seed = 12345;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, and 16777216 is 2^24. A shifted value
    // of 8388608 is one half, so the range -20 to 20 gives 0.
    x = low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
  }
  return v;
}

void runUnary(benchmark::State& state, Unary f, float low, float high) {
  const std::vector<float> v = inputs(low, high);
  for (auto _ : state)
    for (float x : v) benchmark::DoNotOptimize(f(x));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

void runBinary(benchmark::State& state, Binary f) {
  const std::vector<float> y = inputs(-10, 10), x = inputs(-7, 9);
  for (auto _ : state)
    for (std::size_t i = 0; i < y.size(); ++i) benchmark::DoNotOptimize(f(y[i], x[i]));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(y.size()));
}

void sinCosSum(benchmark::State& state, void (*f)(float, float*, float*)) {
  const std::vector<float> v = inputs(-20, 20);
  for (auto _ : state)
    for (float x : v) {
      // Both outputs go into the sum, so neither can be discarded as unused.
      float s, c;
      f(x, &s, &c);
      benchmark::DoNotOptimize(s + c);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

// The name is pasted and also quoted: sinf registers sinf_game and sinf_libm and looks up "sinf".
// The lookup runs inside the benchmark's function, ahead of its timed loop.
#define DRIFT_UNARY(name, ours, low, high)                   \
  BENCHMARK_CAPTURE(runUnary, name##_game, ours, low, high); \
  BENCHMARK_CAPTURE(runUnary, name##_libm, library<Unary>(#name), low, high);

DRIFT_UNARY(sinf, fp::sin, -20, 20)
DRIFT_UNARY(cosf, fp::cos, -20, 20)
DRIFT_UNARY(tanf, fp::tan, -1.5f, 1.5f)
DRIFT_UNARY(atanf, fp::atan, -20, 20)
DRIFT_UNARY(asinf, fp::asin, -1, 1)
DRIFT_UNARY(acosf, fp::acos, -1, 1)
BENCHMARK_CAPTURE(runBinary, atan2f_game, fp::atan2);
BENCHMARK_CAPTURE(runBinary, atan2f_libm, library<Binary>("atan2f"));
BENCHMARK_CAPTURE(sinCosSum, sincosf_game, fp::sinCos);
BENCHMARK_CAPTURE(sinCosSum, sincosf_libm, library<void (*)(float, float*, float*)>("sincosf"));

}  // namespace
}  // namespace drift
