/*
 * Loads each car model on first demand and keeps the outcome in vectors that share one index and
 * are not resized after construction.
 */
#include "platform/model/car_model_shelf.h"

#include <algorithm>

namespace drift {

CarModelShelf::CarModelShelf(std::string assetDir, std::size_t count)
    : assetDir_(std::move(assetDir)),
      models_(count),
      states_(count, State::Unread),
      errors_(count) {}

bool CarModelShelf::need(int index, std::string& error) {
  if (index < 0 || static_cast<std::size_t>(index) >= models_.size()) return true;
  const std::size_t i = static_cast<std::size_t>(index);
  if (states_[i] == State::Unread) {
    // A failed load is final: its message stays in errors_ and later calls repeat it without
    // touching the disk.
    states_[i] =
        loadLineUpModel(assetDir_, index, models_[i], errors_[i]) ? State::Held : State::Broken;
  }
  if (states_[i] == State::Held) return true;
  error = errors_[i];
  return false;
}

int CarModelShelf::held() const {
  return static_cast<int>(std::count(states_.begin(), states_.end(), State::Held));
}

}  // namespace drift
