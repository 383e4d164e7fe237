#pragma once
// A script with one operation, "hit", that counts its calls: what a button under test presses.
#include "core/scene_script.h"
#include "core/script_registry.h"

namespace drift::test {

class Counter : public SceneScript {
 public:
  static constexpr const char* kTypeName = "Counter";
  const char* typeName() const override { return kTypeName; }
  static void describe(TypeBuilder<Counter>& t) { t.op<&Counter::hit>("hit"); }
  void hit() { ++hits; }
  int hits = 0;
};

}  // namespace drift::test
