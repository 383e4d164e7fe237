#include "pickups/collect_star.h"

#include "pickups/scoring_system.h"

namespace drift {

void CollectStar::describe(TypeBuilder<CollectStar>& t) {
  t.field("collectSound", &CollectStar::collectSound);
}

void CollectStar::bodyEntered(Collider /*other*/) {
  // Any collider takes the star. Without its sound the star is not collectable at all: no
  // points, and it stays where it is.
  AudioSource* sound = collectSound.get();
  if (!sound) return;
  sound->play();
  ScoringSystem::theScore += kPoints;
  object().destroy();
}

}  // namespace drift
