#pragma once
// The driving camera's other mode: it stays behind the car along its direction of travel, turning
// after it at a rate rather than snapping, and gliding to its place. The camera button toggles
// between this and the orbit camera (the CameraMove on the same object), and the choice
// is class-wide, so it holds across scene loads for as long as the program runs.
//
// The direction of travel comes from the car's movement between frames; below `minSpeed` the
// camera keeps the direction it had (the car's nose at the start), so a car at rest or turning on
// the spot does not swing it about. It sits `height` above the car and only `distance` behind,
// which keeps it over the barrier in the tracks' bends.
#include "core/math.h"
#include "core/refs.h"
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class ChaseCamera final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "ChaseCamera";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<ChaseCamera>& t);

  // True while the chase camera is the chosen one. Tests reset it.
  static inline bool chosen = false;

  SceneObject target;  // the car; the object tagged "Player" when the scene data sets none
  float distance = 6.5f;
  float height = 2.6f;
  float lookHeight = 0.9f;  // the point looked at, above the car's position
  float turnRate = 3.0f;    // per second: the share of the turn toward the travel made each second
  float followRate = 8.0f;  // per second: the share of the way to its place glided each second
  float minSpeed = 2.0f;    // m/s

  void started() override;
  void lateTick() override;
  void Toggle();

 private:
  void apply();
  ScriptRef orbit;  // the CameraMove beside this script, disabled while the chase is chosen
  Vec3 heading_;    // horizontal unit vector the camera looks along
  Vec3 last_;       // the car's position at the last tick
  bool tracking_ = false;
};

}  // namespace drift
