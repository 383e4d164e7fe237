/*
 * Compares the main texture of the selected car's material with the image of each swatch in turn,
 * and fits four bars round the first match. The materials are looked up once, in started(), which
 * then runs lateTick() so that the bars are set at once. Later passes place the bars again even
 * when the mark has not moved, so they follow a swatch whose rectangle changes.
 */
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
  // A line-up with an empty car list still gives its number of cars through carCount.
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
  // A material without a main texture skips the search, or it would match a swatch whose image has
  // no texture.
  for (std::size_t k = 0; m && m->mainTexture() && k < swatches.size() && found < 0; ++k) {
    const UIImage* img = swatches[k].get<UIImage>();
    if (img && img->texture == m->mainTexture() && (at = swatches[k].get<UIRect>()))
      found = static_cast<int>(k);
  }
  // Going from one swatch straight to another leaves the bars active, so that case needs no
  // switch.
  if (found < 0 || marked_ < 0 || !placed_)
    for (SceneObject bar : bars) bar.setActive(found >= 0);
  placed_ = true;
  marked_ = found;
  if (!at || bars.size() < 4) return;
  // Each placement of the swatch (and so each bar) is linear in the touch size: the bars are
  // worked out for its reference part and for its part per touch the same way.
  const float out = margin + thickness;
  auto frame = [&](const UIRect::Placement& at, bool perTouch, UIRect::Placement(&bar)[4]) {
    const Vec2 offset = perTouch ? at.offsetPerTouch : at.offset;
    const Vec2 sz = perTouch ? at.sizePerTouch : at.size;
    // Margin and thickness are fixed reference pixels, so they add nothing to the part per touch.
    const float gap = perTouch ? 0 : margin, edge = perTouch ? 0 : out;
    const float thick = perTouch ? 0 : thickness;
    // The swatch's top-left, in reference pixels from its anchor; each bar's the same way.
    const Vec2 top{offset.x - at.pivot.x * sz.x, offset.y - at.pivot.y * sz.y};
    // A 40 by 40 swatch at (100, 100) with margin 2 and thickness 3 gets a top bar at (95, 95), 50
    // by 3, and a left bar at (95, 98), 3 by 44. The side bars fit exactly between the top and
    // bottom ones.
    const Vec2 corner[4] = {{top.x - edge, top.y - edge},
                            {top.x - edge, top.y + sz.y + gap},
                            {top.x - edge, top.y - gap},
                            {top.x + sz.x + gap, top.y - gap}};
    const Vec2 size[4] = {{sz.x + 2 * edge, thick},
                          {sz.x + 2 * edge, thick},
                          {thick, sz.y + 2 * gap},
                          {thick, sz.y + 2 * gap}};
    for (std::size_t k = 0; k < 4; ++k) {
      bar[k].anchor = at.anchor;
      bar[k].pivot = at.pivot;
      // An offset locates the pivot, not the corner, so the pivot's share of the bar's own size is
      // added: with pivot 0.5, a bar 50 wide from 95 gets 120.
      const Vec2 o{corner[k].x + at.pivot.x * size[k].x, corner[k].y + at.pivot.y * size[k].y};
      (perTouch ? bar[k].sizePerTouch : bar[k].size) = size[k];
      (perTouch ? bar[k].offsetPerTouch : bar[k].offset) = o;
    }
  };
  const UIRect::Placement landscape{at->anchor, at->pivot,          at->offset,
                                    at->size,   at->offsetPerTouch, at->sizePerTouch};
  UIRect::Placement wide[4], tall[4];
  // Each pass fills only its own half of the offsets and sizes, so both must run before the bars
  // are written.
  for (bool perTouch : {false, true}) {
    frame(landscape, perTouch, wide);
    frame(at->portrait, perTouch, tall);
  }
  for (std::size_t k = 0; k < 4; ++k)
    if (UIRect* r = bars[k].get<UIRect>()) {
      r->anchor = wide[k].anchor;
      r->pivot = wide[k].pivot;
      r->offset = wide[k].offset;
      r->size = wide[k].size;
      r->offsetPerTouch = wide[k].offsetPerTouch;
      r->sizePerTouch = wide[k].sizePerTouch;
      r->hasPortrait = at->hasPortrait;
      r->portrait = tall[k];
    }
}

}  // namespace drift
