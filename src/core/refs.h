#pragma once
// A reference to a component or script of another object. Weak like SceneObject: present while
// set and its object has not been destroyed.
#include <string_view>

#include "core/scene_graph.h"
#include "core/text_label.h"

namespace drift {

template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(SceneObject object) : object_(object), ptr_(object.get<T>()) {}
  T* get() const { return object_.present() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  bool present() const { return get() != nullptr; }
  SceneObject object() const { return object_; }

 private:
  SceneObject object_;
  T* ptr_ = nullptr;
};

using LabelRef = Ref<TextLabel>;

// A reference to another object's script known only by its type name, for a script that keeps
// such a reference without calling it, so it needs no other script's header.
class ScriptRef {
 public:
  ScriptRef() = default;
  ScriptRef(SceneObject object, std::string_view typeName)
      : object_(object), ptr_(object.script(typeName)) {}
  SceneScript* get() const { return object_.present() ? ptr_ : nullptr; }
  bool present() const { return get() != nullptr; }
  SceneObject object() const { return object_; }

 private:
  SceneObject object_;
  SceneScript* ptr_ = nullptr;
};

// Sets a label's text; does nothing when the label is absent.
inline void setText(const LabelRef& label, std::string_view text) {
  if (TextLabel* l = label.get()) l->setText(text);
}

}  // namespace drift
