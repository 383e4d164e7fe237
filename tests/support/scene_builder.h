#pragma once
// Builds scenes by hand for tests: objects, labels and scripts, then commits them to a runtime.
#include <memory>
#include <string>

#include "core/runtime.h"
#include "core/text_label.h"

namespace drift::test {

class SceneBuilder {
 public:
  explicit SceneBuilder(Runtime& rt) : rt_(rt) {}

  SceneObject object(std::string name, std::string tag = "Untagged", bool active = true,
                     SceneObject parent = {}) {
    SceneGraph::ObjectDesc d;
    d.name = std::move(name);
    d.tag = std::move(tag);
    d.active = active;
    d.parent = parent;
    return rt_.stageObject(d);
  }
  TextLabel& label(SceneObject o, std::string text = "") {
    auto& l = rt_.graph().addComponent<TextLabel>(o);
    l.setText(text);
    return l;
  }
  template <class T>
  T& script(SceneObject o) {
    return static_cast<T&>(rt_.stageScript(o, std::make_unique<T>()));
  }
  // Makes the staged objects the scene with this build index (runs created and enabled).
  void commit(int buildIndex) { rt_.commitStaged(buildIndex); }

 private:
  Runtime& rt_;
};

}  // namespace drift::test
