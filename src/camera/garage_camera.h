#pragma once
// A camera that shows an object from a choice of viewpoints: it glides each frame toward the
// current viewpoint and always faces the target. A control picks another viewpoint by index and
// the glide carries on from wherever the camera is.
#include <cstdint>
#include <vector>

#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift {

class GarageCamera final : public SceneScript {
 public:
  static constexpr const char* kTypeName = "GarageCamera";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<GarageCamera>& t);

  void started() override;
  void tick() override;

  // Glides toward points[id] from here on; an id outside the list keeps the current viewpoint.
  void SwitchTarget(std::int32_t id);

  SceneObject target;         // faced
  SceneObject currentTarget;  // the viewpoint glided toward
  // A rate, not a duration: each frame covers smoothTime × frame time of the remaining way.
  float smoothTime = 0.3f;
  std::vector<SceneObject> points;
};

}  // namespace drift
