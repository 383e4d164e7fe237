#pragma once
// A weak handle to an object of the loaded scene: an index and a generation. A handle to a
// destroyed object reads as absent; every operation on an absent handle does nothing and every
// query returns an empty value.
#include <cstdint>
#include <string_view>

#include "core/math.h"

namespace drift {

class SceneGraph;
class SceneScript;
class Component;

class SceneObject {
 public:
  SceneObject() = default;
  SceneObject(SceneGraph* graph, std::uint32_t index, std::uint32_t generation)
      : graph_(graph), index_(index), generation_(generation) {}

  bool present() const;
  explicit operator bool() const { return present(); }
  bool operator==(const SceneObject& o) const {
    return graph_ == o.graph_ && index_ == o.index_ && generation_ == o.generation_;
  }

  std::string_view name() const;
  std::string_view tag() const;

  // The object's own flag, and whether it and all its parents are active.
  bool activeSelf() const;
  bool activeInHierarchy() const;
  void setActive(bool active);

  SceneObject parent() const;

  Vec3 position() const;  // world
  void setPosition(Vec3 world);
  Quat rotation() const;  // world
  void setRotation(Quat world);
  Vec3 eulerAngles() const;  // read back from the world orientation, each in [0, 360)
  void setEulerAngles(Vec3 degrees);
  Vec3 localScale() const;
  // Turn so that +z points at `point`, with (0, 1, 0) as the reference for the up axis.
  void lookAt(Vec3 point);
  // Turn by `degrees` about the object's own axis.
  void rotateLocal(Vec3 axis, float degrees);
  // Move by `offset` given in the object's own axes.
  void translateLocal(Vec3 offset);

  // The first component or script of that type, or null.
  template <class T>
  T* get() const;
  Component* component(std::string_view kind) const;
  SceneScript* script(std::string_view typeName) const;

  // Queued: the object and its children leave at the end of the frame.
  void destroy();

  SceneGraph* graph() const { return graph_; }
  std::uint32_t index() const { return index_; }

 private:
  friend class SceneGraph;
  SceneGraph* graph_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace drift
