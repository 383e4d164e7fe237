#pragma once
// The showroom's card for the car on show: its name, and its power, weight and grip from its
// car data, rewritten when another car comes on show.
#include <cstdint>

#include "core/car_lineup.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

struct CarSnapshot;

class CarFigures final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "CarFigures";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<CarFigures>& t);

  Ref<CarLineup> lineup;
  LabelRef nameLabel;     // the car's name
  LabelRef figuresLabel;  // "POWER <kW> kW\nWEIGHT <kg> kg\nGRIP <g>"

  void tick() override;

 private:
  const CarSnapshot* shown_ = nullptr;
};

}  // namespace drift
