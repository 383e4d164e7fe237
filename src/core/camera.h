#pragma once
#include "core/component.h"
#include "core/material_library.h"

namespace drift {

// A camera on its object: looks along the object's +z. Renders to the screen, or into a
// render texture when one is set.
class Camera final : public Component {
 public:
  static constexpr const char* kKind = "Camera";
  const char* kind() const override { return kKind; }

  float fieldOfView = 60;  // vertical, degrees
  float nearPlane = 0.1f, farPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 50;  // half the view's height, in world units
  int depth = 0;                // cameras draw in ascending depth
  Texture* renderTarget = nullptr;
};

}  // namespace drift
