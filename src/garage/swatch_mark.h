#pragma once
// Marks the palette swatch whose texture the car on show wears: a frame of four bars round it,
// hidden while the car wears a paint of none of the swatches (its factory paint).
#include <string>
#include <vector>

#include "core/car_lineup.h"
#include "core/material_library.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class SwatchMark final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "SwatchMark";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<SwatchMark>& t);

  Ref<CarLineup> lineup;
  std::string paint = "Body";         // the cars' materials: this and the line-up index
  std::vector<SceneObject> swatches;  // each with an Image whose texture is its paint
  std::vector<SceneObject> bars;      // top, bottom, left, right, each with a UIRect
  float thickness = 3, margin = 2;    // reference pixels

  void started() override;
  void lateTick() override;

  // The swatch marked now, -1 when none.
  int marked() const { return marked_; }

 private:
  std::vector<Material*> materials_;  // one per car of the line-up
  int marked_ = -1;
  bool placed_ = false;  // the bars have been shown or hidden once
};

}  // namespace drift
