#pragma once
#include "core/scene_object.h"

namespace drift {

// Something attached to a scene object: a label, a camera, a body. Owned by its object.
class Component {
 public:
  virtual ~Component() = default;
  virtual const char* kind() const = 0;
  SceneObject object() const { return object_; }

 private:
  friend class SceneGraph;
  SceneObject object_;
};

}  // namespace drift
