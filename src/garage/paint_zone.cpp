#include "garage/paint_zone.h"

namespace drift {

int PaintZone::selectedRow() const {
  const CarLineup* lineup = rce.get();
  if (!lineup) return -1;
  const std::int32_t s = lineup->selectedCarIndex;
  return s >= 0 && s < kRows ? static_cast<int>(s) : -1;
}

void PaintZone::change(std::size_t k) {
  // A car without a row reads neither the palette nor any material.
  const int row = selectedRow();
  if (row < 0) return;
  Material* m = material(row);
  if (!m || k >= textures.size()) return;
  // An unset entry is put on too: the material is then drawn without a main texture.
  m->setMainTexture(textures[k]);
}

void PaintZone::reset() {
  const int row = selectedRow();
  if (row < 0) return;
  if (Material* m = material(row)) m->setMainTexture(factory(row));
}

}  // namespace drift
