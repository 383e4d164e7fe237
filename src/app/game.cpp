#include "app/game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>

#include "app/drift_game.h"
#include "platform/cardata/car_data.h"
#include "platform/model/car_model.h"

namespace drift {

std::string assetDir() {
  const char* env = std::getenv("DRIFT_ASSETS");
  return env && *env ? std::string(env) : std::string(DRIFT_ASSET_DIR);
}

bool loadCarCatalog(const std::string& assets, std::vector<CarParams>& cars, std::string& error) {
  constexpr int kLineup = 20;
  cars.assign(kLineup, CarParams{});
  for (int i = 0; i < kLineup; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/cars/car%02d.json", i);
    if (!loadCarParams(assets + name, cars[static_cast<std::size_t>(i)], error)) return false;
  }
  return true;
}

bool loadCarModels(const std::string& assets, const std::vector<CarParams>& cars,
                   std::vector<CarModel>& models, std::string& error) {
  models.assign(cars.size(), CarModel{});
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (!loadLineUpModel(assets, static_cast<int>(i), models[i], error)) return false;
  return true;
}

namespace {

double msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

// The native loop: a step as soon as the last one is done, resting while the window is
// unfocused. With DRIFT_TIMING=frames each shown frame after the first prints a line: the real
// time since the last shown frame, then what the step itself took (its game frames, drawing and
// present, without the rests of an unfocused window), both in milliseconds: the frame rate the
// player sees beside the one the frame's cost allows.
int runDrift(const Options& o, std::ostream& out, std::ostream& err,
             const std::function<void(long long frame)>& beforeFrame) {
  using Clock = std::chrono::steady_clock;
  const char* timing = std::getenv("DRIFT_TIMING");
  const bool frameTimes = timing && std::strcmp(timing, "frames") == 0;
  Game game(o, out, err);
  game.setBeforeFrame(beforeFrame);
  if (game.start()) {
    std::optional<Clock::time_point> lastShown;
    for (;;) {
      const Clock::time_point start = Clock::now();
      if (!game.step()) break;
      if (game.paused()) {
        game.rest();
        continue;
      }
      if (!frameTimes) continue;
      const Clock::time_point end = Clock::now();
      if (lastShown) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "drift: frame %.3f %.3f\n",
                                    msBetween(*lastShown, end), msBetween(start, end));
        err.write(line, n);
      }
      lastShown = end;
    }
  }
  return game.finish();
}

}  // namespace drift
