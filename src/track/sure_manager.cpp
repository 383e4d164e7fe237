/*
 * Counts a float down by each frame's step, writes it to the label on its own object and makes a
 * one-time switch of three scene objects; started() arms that switch.
 */
#include "track/sure_manager.h"

#include "core/frame_clock.h"
#include "core/scene_loader.h"
#include "core/text_label.h"
#include "track/seconds_text.h"

namespace drift {

void sureManager::describe(TypeBuilder<sureManager>& t) {
  t.field("sure", &sureManager::sure)
      .field("finalPanel", &sureManager::finalPanel)
      .field("SURE", &sureManager::SURE)
      .field("MiniMap", &sureManager::MiniMap)
      .field("lpsystem", &sureManager::lpsystem, "lapsystem")
      .field("gameison", &sureManager::gameison)
      .op<&sureManager::GoBack>("GoBack");
}

void sureManager::started() {
  gameison = true;
  lpsystem = ScriptRef(findWithTag("Player"), "lapsystem");
}

void sureManager::tick() {
  // Without a clock the count stands still, but the label is still written.
  if (const FrameClock* clock = services().clock) sure -= clock->deltaTime();
  // The label is fetched each frame rather than kept.
  if (TextLabel* label = object().get<TextLabel>())
    label->setText(TextBuffer().add("TIME: ").add(wholeSecondsHalfEven(sure)).view());
  // Written before the test, so the switching frame can still read "TIME: 1".
  if (gameison && sure < 1) {
    // Cleared so that later frames, with the count still below one, skip this block.
    gameison = false;
    finalPanel.setActive(true);
    SURE.setActive(false);
    MiniMap.setActive(false);
  }
}

// Loads scene 0 whatever the countdown's state; without a loader it does nothing.
void sureManager::GoBack() {
  if (SceneLoader* loader = services().loader) loader->load(0);
}

}  // namespace drift
