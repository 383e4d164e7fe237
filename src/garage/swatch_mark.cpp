#include "garage/swatch_mark.h"

#include "core/ui.h"

namespace drift {

void SwatchMark::describe(TypeBuilder<SwatchMark>& t) {
  t.field("lineup", &SwatchMark::lineup)
      .field("paint", &SwatchMark::paint)
      .field("swatches", &SwatchMark::swatches)
      .field("bars", &SwatchMark::bars)
      .field("thickness", &SwatchMark::thickness)
      .field("margin", &SwatchMark::margin);
}

void SwatchMark::started() {
  materials_.clear();
  const CarLineup* l = lineup.get();
  const std::size_t cars =
      l ? (l->cars.empty() ? static_cast<std::size_t>(l->carCount) : l->cars.size()) : 0;
  for (std::size_t i = 0; i < cars; ++i)
    materials_.push_back(services().materials->findMaterial(paint + std::to_string(i)));
  lateTick();
}

// After the buttons of the frame have repainted the car.
void SwatchMark::lateTick() {
  const CarLineup* l = lineup.get();
  const Material* m = nullptr;
  if (l && l->selectedCarIndex >= 0 &&
      static_cast<std::size_t>(l->selectedCarIndex) < materials_.size())
    m = materials_[static_cast<std::size_t>(l->selectedCarIndex)];
  int found = -1;
  const UIRect* at = nullptr;
  for (std::size_t k = 0; m && m->mainTexture() && k < swatches.size() && found < 0; ++k) {
    const UIImage* img = swatches[k].get<UIImage>();
    if (img && img->texture == m->mainTexture() && (at = swatches[k].get<UIRect>()))
      found = static_cast<int>(k);
  }
  if (found < 0 || marked_ < 0 || !placed_)
    for (SceneObject bar : bars) bar.setActive(found >= 0);
  placed_ = true;
  marked_ = found;
  if (!at || bars.size() < 4) return;
  // The swatch's top-left, in reference pixels from its anchor; each bar's the same way.
  const Vec2 top{at->offset.x - at->pivot.x * at->size.x, at->offset.y - at->pivot.y * at->size.y};
  const float out = margin + thickness, w = at->size.x, h = at->size.y;
  const Vec2 corner[4] = {{top.x - out, top.y - out},
                          {top.x - out, top.y + h + margin},
                          {top.x - out, top.y - margin},
                          {top.x + w + margin, top.y - margin}};
  const Vec2 size[4] = {{w + 2 * out, thickness},
                        {w + 2 * out, thickness},
                        {thickness, h + 2 * margin},
                        {thickness, h + 2 * margin}};
  for (std::size_t k = 0; k < 4; ++k)
    if (UIRect* r = bars[k].get<UIRect>()) {
      r->anchor = at->anchor;
      r->pivot = at->pivot;
      r->size = size[k];
      r->offset = {corner[k].x + at->pivot.x * size[k].x, corner[k].y + at->pivot.y * size[k].y};
    }
}

}  // namespace drift
