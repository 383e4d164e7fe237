/*
 * Finds the player's car among the snapshots, the last flagged one winning, and rewrites the
 * label; with none, label and state stay untouched.
 */
#include "track/speed_readout.h"

#include <cmath>

#include "core/frame_clock.h"
#include "core/text_label.h"
#include "core/vehicle_system.h"

namespace drift {

void SpeedReadout::describe(TypeBuilder<SpeedReadout>& t) {
  t.field("label", &SpeedReadout::label);
}

void SpeedReadout::tick() {
  const CarSnapshot* car = nullptr;
  for (const CarSnapshot* c : services().vehicles->carSnapshots())
    if (c->player) car = c;
  if (!car) return;
  const float dt = services().clock->deltaTime();
  // A first sighting or zero step keeps the old speed; 0.5 m in 0.02 s gives 90.
  if (seen_ && dt > 0) kmh_ = length(car->position - last_) / dt * 3.6f;
  last_ = car->position;
  seen_ = true;
  TextBuffer text;
  text.add(std::lround(kmh_)).add(" km/h\nGEAR ");
  if (car->gear < 0)
    text.add("R");
  else
    text.add(car->gear);
  setText(label, text.view());
}

}  // namespace drift
