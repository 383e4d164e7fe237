#pragma once
// The HUD's speedometer: the player's car's speed in km/h and its gear ("R" in reverse), read
// from the car's snapshot each frame. The speed is the distance the car went since the last
// frame over the frame's step, so it needs nothing of the physics.
#include "core/math.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class SpeedReadout final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "SpeedReadout";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<SpeedReadout>& t);

  LabelRef label;  // "<km/h> km/h\nGEAR <gear>"

  void tick() override;

  float kmh() const { return kmh_; }

 private:
  Vec3 last_;
  bool seen_ = false;
  float kmh_ = 0;
};

}  // namespace drift
