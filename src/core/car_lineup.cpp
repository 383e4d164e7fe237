#include "core/car_lineup.h"

namespace drift {

void CarLineup::describe(TypeBuilder<CarLineup>& t) {
  t.field("selectedCarIndex", &CarLineup::selectedCarIndex)
      .field("carCount", &CarLineup::carCount)
      .field("cars", &CarLineup::cars)
      .op<&CarLineup::nextCar>("nextCar")
      .op<&CarLineup::previousCar>("previousCar")
      .op<&CarLineup::chooseCar>("chooseCar");
}

std::int32_t CarLineup::count() const {
  return cars.empty() ? carCount : static_cast<std::int32_t>(cars.size());
}

// Back from a run, the line-up opens at the car just driven.
void CarLineup::started() {
  if (chosenCarIndex >= 0 && chosenCarIndex < count()) selectedCarIndex = chosenCarIndex;
  showSelected();
}

// A start value outside the line-up (from scene data) wraps to the nearer end, so after a move
// the index always names a car.
void CarLineup::nextCar() {
  const std::int32_t n = count();
  if (n <= 0) return;
  selectedCarIndex = selectedCarIndex < 0 || selectedCarIndex >= n - 1 ? 0 : selectedCarIndex + 1;
  showSelected();
}

void CarLineup::previousCar() {
  const std::int32_t n = count();
  if (n <= 0) return;
  selectedCarIndex =
      selectedCarIndex <= 0 || selectedCarIndex > n - 1 ? n - 1 : selectedCarIndex - 1;
  showSelected();
}

// One car body on show (and in the physics world) at a time.
void CarLineup::showSelected() {
  for (std::size_t i = 0; i < cars.size(); ++i)
    cars[i].setActive(static_cast<std::int32_t>(i) == selectedCarIndex);
}

void CarLineup::chooseCar() { chosenCarIndex = selectedCarIndex; }

}  // namespace drift
