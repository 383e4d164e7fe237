#include "pickups/scoring_system.h"

#include "core/text_label.h"

namespace drift {

void ScoringSystem::describe(TypeBuilder<ScoringSystem>& t) {
  t.field("scoreText", &ScoringSystem::scoreText);
}

void ScoringSystem::tick() {
  // Every frame, moved or not; the text is built on the stack, so this costs no allocation.
  if (TextLabel* label = scoreText.get<TextLabel>())
    label->setText(TextBuffer().add("SCORE:  ").add(theScore).view());
}

}  // namespace drift
