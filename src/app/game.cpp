#include "app/game.h"

#include <cstdio>
#include <cstdlib>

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
  for (std::size_t i = 0; i < cars.size(); ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "/models/car%02zu.glb", i);
    const std::string index = std::to_string(i);
    if (!loadCarModel(assets + name, "Body" + index, "Rim" + index, models[i], error)) return false;
  }
  return true;
}

// The native loop: a step as soon as the last one is done, resting while the window is
// unfocused.
int runDrift(const Options& o, std::ostream& out, std::ostream& err,
             const std::function<void(long long frame)>& beforeFrame) {
  Game game(o, out, err);
  game.setBeforeFrame(beforeFrame);
  if (game.start())
    while (game.step())
      if (game.paused()) game.rest();
  return game.finish();
}

}  // namespace drift
