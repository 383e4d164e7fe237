#include "core/car_lineup.h"

namespace drift {

void CarLineup::describe(TypeBuilder<CarLineup>& t) {
  t.field("selectedCarIndex", &CarLineup::selectedCarIndex)
      .field("carCount", &CarLineup::carCount)
      .op<&CarLineup::nextCar>("nextCar")
      .op<&CarLineup::previousCar>("previousCar")
      .op<&CarLineup::chooseCar>("chooseCar");
}

// A start value outside the line-up (from scene data) wraps to the nearer end, so after a move
// the index always names a car.
void CarLineup::nextCar() {
  if (carCount <= 0) return;
  selectedCarIndex =
      selectedCarIndex < 0 || selectedCarIndex >= carCount - 1 ? 0 : selectedCarIndex + 1;
}

void CarLineup::previousCar() {
  if (carCount <= 0) return;
  selectedCarIndex = selectedCarIndex <= 0 || selectedCarIndex > carCount - 1
                         ? carCount - 1
                         : selectedCarIndex - 1;
}

void CarLineup::chooseCar() { chosenCarIndex = selectedCarIndex; }

}  // namespace drift
