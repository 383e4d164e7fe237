/*
 * Records each tab's colour at start, then shows page 0; Show() switches the pages and recolours
 * the tabs from that record.
 */
#include "menu/tab_pages.h"

#include "core/ui.h"

namespace drift {

void TabPages::describe(TypeBuilder<TabPages>& t) {
  t.field("pages", &TabPages::pages).field("tabs", &TabPages::tabs).opInt<&TabPages::Show>("Show");
}

void TabPages::started() {
  colors_.clear();
  for (const SceneObject& tab : tabs) {
    const UIImage* image = tab.get<UIImage>();
    // A tab without an image still takes an entry, which keeps both lists on the same index.
    colors_.push_back(image ? image->color : Color{});
  }
  Show(0);
}

void TabPages::Show(std::int32_t k) {
  if (k < 0 || static_cast<std::size_t>(k) >= pages.size()) return;
  shown_ = k;
  for (std::size_t i = 0; i < pages.size(); ++i)
    pages[i].setActive(static_cast<std::int32_t>(i) == k);
  for (std::size_t i = 0; i < tabs.size() && i < colors_.size(); ++i) {
    UIImage* image = tabs[i].get<UIImage>();
    if (!image) continue;
    // Starting from the recorded colour keeps dimming from building up: red 0.8 gives 0.4 however
    // often tabs change.
    Color c = colors_[i];
    if (static_cast<std::int32_t>(i) != k) c = {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.7f};
    image->color = c;
  }
}

}  // namespace drift
