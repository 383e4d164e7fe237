/*
 * Appends draws in call order until beginFrame empties the list again.
 */
#include "core/gui.h"

namespace drift {

void Gui::drawTexture(Rect rect, Texture* texture, Material* material) {
  if (count_ == calls_.size()) {
    ++dropped_;
    return;
  }
  calls_[count_++] = {rect, texture, material};
}

}  // namespace drift
