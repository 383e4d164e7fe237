#pragma once
#include "core/scene_object.h"

namespace drift {

// The collider of the other object in a contact.
class Collider {
 public:
  Collider() = default;
  explicit Collider(SceneObject object, bool trigger = false)
      : object_(object), trigger_(trigger) {}
  SceneObject object() const { return object_; }
  std::string_view tag() const { return object_.tag(); }
  bool isTrigger() const { return trigger_; }

 private:
  SceneObject object_;
  bool trigger_ = false;
};

}  // namespace drift
