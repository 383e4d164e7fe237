#pragma once
// The line-up's car models, each read from assets/models/carNN.glb when a scene first shows
// that car: a track needs the few it races, the garage all twenty. Reading them all at start
// took a tenth of a start-up and 2 MB that a track never draws.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/model/car_model.h"

namespace drift {

class CarModelShelf {
 public:
  // Room for `count` models (the line-up's size), none read yet.
  CarModelShelf(std::string assetDir, std::size_t count);

  // Reads car `index`'s model unless it is held already. False with `error` naming the file and
  // what is wrong (as loadCarModel says it); asked again, the same. An index outside the line-up
  // has no model (the renderer draws a box): true.
  bool need(int index, std::string& error);

  // By line-up index, a model not yet read left empty; the list itself never moves, so the
  // renderer may keep it.
  const std::vector<CarModel>& models() const { return models_; }
  // How many have been read.
  int held() const;

 private:
  enum class State : unsigned char { Unread, Held, Broken };
  std::string assetDir_;
  std::vector<CarModel> models_;
  std::vector<State> states_;
  std::vector<std::string> errors_;  // why a broken one could not be read
};

}  // namespace drift
