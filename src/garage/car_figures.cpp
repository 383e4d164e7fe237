/*
 * Each tick finds the snapshot whose object is the selected line-up car and, when it differs from
 * the one last written, fills both labels from it.
 */
#include "garage/car_figures.h"

#include <cmath>

#include "core/text_label.h"
#include "core/vehicle_system.h"

namespace drift {

void CarFigures::describe(TypeBuilder<CarFigures>& t) {
  t.field("lineup", &CarFigures::lineup)
      .field("nameLabel", &CarFigures::nameLabel)
      .field("figuresLabel", &CarFigures::figuresLabel);
}

void CarFigures::tick() {
  const CarLineup* l = lineup.get();
  if (!l || l->selectedCarIndex < 0 ||
      static_cast<std::size_t>(l->selectedCarIndex) >= l->cars.size())
    return;
  const SceneObject onShow = l->cars[static_cast<std::size_t>(l->selectedCarIndex)];
  const CarSnapshot* car = nullptr;
  for (const CarSnapshot* c : services().vehicles->carSnapshots())
    if (c->object == onShow) car = c;
  // With no snapshot for the car, shown_ stays as it was, so the next tick tries again.
  if (!car || car == shown_) return;
  shown_ = car;
  setText(nameLabel, car->name);
  // Grip in hundredths, written as a decimal.
  const long long grip = std::lround(car->grip * 100);
  TextBuffer text;
  text.add("POWER ").add(std::lround(car->powerKw)).add(" kW\nWEIGHT ");
  text.add(std::lround(car->massKg)).add(" kg\nGRIP ").add(grip / 100).add(".");
  // The remainder needs its leading zero: grip 1.05 becomes 105, split into 1 and 5, which would
  // otherwise read 1.5.
  text.add(grip % 100 < 10 ? "0" : "").add(grip % 100);
  setText(figuresLabel, text.view());
}

}  // namespace drift
