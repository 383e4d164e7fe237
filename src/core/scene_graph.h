#pragma once
// The objects of the loaded scene: names, tags, hierarchy, activation, transforms and
// components, in one pool of slots addressed by index and generation. Destruction is queued and
// applied by the runtime at the end of the frame. Objects of a scene being loaded are staged:
// they exist but are found by no search until the runtime commits them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/scene_object.h"

namespace drift {

class SceneScript;

class SceneGraph {
 public:
  // Told when an object's activeInHierarchy may have changed (the object and its children).
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void activationChanged(std::uint32_t index) = 0;
  };

  explicit SceneGraph(Observer* observer = nullptr) : observer_(observer) {}
  SceneGraph(const SceneGraph&) = delete;
  SceneGraph& operator=(const SceneGraph&) = delete;
  ~SceneGraph();

  struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    SceneObject parent;
    Vec3 position;     // local to the parent
    Vec3 eulerAngles;  // local to the parent
    Vec3 scale{1, 1, 1};
  };
  // Staged until commitStaged().
  SceneObject create(const ObjectDesc& desc);
  template <class T, class... A>
  T& addComponent(SceneObject o, A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(o, std::move(c));
    return ref;
  }
  void attach(SceneObject o, std::unique_ptr<Component> c);
  void attachScript(SceneObject o, SceneScript* s);
  // Sets a staged object's parent; its transform stays local to the new parent.
  void setParent(SceneObject child, SceneObject parent);

  // The current scene's objects in scene order; staged ones apart.
  const std::vector<std::uint32_t>& order() const { return order_; }
  const std::vector<std::uint32_t>& staged() const { return staged_; }
  // Destroys every object of the current scene at once (no hooks) and makes the staged ones the
  // scene.
  void commitStaged();
  void discardStaged();

  SceneObject find(std::string_view name) const;
  SceneObject findWithTag(std::string_view tag) const;
  SceneObject handle(std::uint32_t index) const;

  // Queued destruction.
  void queueDestroy(SceneObject o);
  bool pendingDestroy(std::uint32_t index) const { return slots_[index].pendingDestroy; }
  const std::vector<std::uint32_t>& destroyQueue() const { return destroyQueue_; }
  // Frees the queued objects; the runtime has told their scripts first.
  void flushDestroyed();

  bool isAncestor(std::uint32_t ancestor, std::uint32_t index) const;
  // Counts the changes that can make an object present or gone, shown or hidden, or pending
  // destruction: who keeps the answers for its objects asks again only when this moves.
  std::uint64_t changes() const { return changes_; }
  const std::vector<SceneScript*>& scripts(std::uint32_t index) const {
    return slots_[index].scripts;
  }

 private:
  friend class SceneObject;
  struct Slot {
    std::uint32_t generation = 1;
    bool alive = false;
    bool pendingDestroy = false;
    std::string name, tag;
    bool active = true;
    std::int32_t parent = -1;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    std::vector<std::unique_ptr<Component>> components;
    std::vector<SceneScript*> scripts;  // owned by the runtime
  };

  std::uint64_t changes_ = 0;

  const Slot* slot(const SceneObject& o) const;
  Slot* slot(const SceneObject& o);
  bool activeInHierarchy(std::uint32_t index) const;
  Vec3 worldPosition(std::uint32_t index) const;
  Quat worldRotation(std::uint32_t index) const;
  void free(std::uint32_t index);
  void setActive(std::uint32_t index, bool active);

  Observer* observer_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeList_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> staged_;
  std::vector<std::uint32_t> destroyQueue_;
};

template <class T>
T* SceneObject::get() const {
  if (!present()) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>) {
    return dynamic_cast<T*>(component(T::kKind));
  } else {
    return dynamic_cast<T*>(script(T::kTypeName));
  }
}

}  // namespace drift
