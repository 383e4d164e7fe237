/*
 * Reads the best total that driftManager saves under the same key and writes it to a label when
 * the scene starts.
 */
#include "scoring/highscore_get.h"

#include "core/persistent_store.h"
#include "core/text_label.h"

namespace drift {

void highscoreget::describe(TypeBuilder<highscoreget>& t) {
  t.field("hgscore", &highscoreget::hgscore).field("hgstext", &highscoreget::hgstext);
}

void highscoreget::started() {
  // Without a store, hgscore keeps its earlier value.
  if (PersistentStore* store = services().store) hgscore = store->getInt("highscore");
  setText(hgstext, TextBuffer().add("HighScore: ").add(hgscore).view());
}

}  // namespace drift
