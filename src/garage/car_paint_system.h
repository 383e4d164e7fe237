#pragma once
// Repaints the body of the car on show in the garage from a palette, and puts its factory paint
// back. The choice lives only in the material: nothing is stored.
#include "core/scene_script.h"
#include "core/script_registry.h"
#include "garage/paint_zone.h"

namespace drift {

class carpaintsystem final : public SceneScript, public PaintZone {
 public:
  static constexpr const char* kTypeName = "carpaintsystem";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<carpaintsystem>& t);

  void started() override {}
  void tick() override {}

  // changetexture<0> is "changetexture", changetexture<K> is "changetextureK".
  template <int K>
  void changetexture() {
    change(K);
  }
  void resetcurrent() { reset(); }
};

}  // namespace drift
