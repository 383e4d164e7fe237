#pragma once
// Repaints the rims of the car on show in the garage from a palette, and puts its factory rims
// back. Never touches the body materials; nothing is stored.
#include "core/scene_script.h"
#include "core/script_registry.h"
#include "garage/paint_zone.h"

namespace drift {

class rimpaintsystem final : public SceneScript, public PaintZone {
 public:
  static constexpr const char* kTypeName = "rimpaintsystem";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<rimpaintsystem>& t);

  void started() override {}
  void tick() override {}

  // changetexture<0> is "changetexture", changetexture<K> is "changetextureK".
  template <int K>
  void changetexture() {
    change(K);
  }
  void resetrimcurrent() { reset(); }
};

}  // namespace drift
