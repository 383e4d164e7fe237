// Choosing buttons by keyboard or pad: the focus steps through shown, interactable buttons in
// scene order and presses the one it is on.
#include <gtest/gtest.h>

#include "core/runtime.h"
#include "core/ui.h"
#include "support/counter_script.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

using test::Counter;

class ButtonFocusTest : public ::testing::Test {
 protected:
  ButtonFocusTest() {
    registry.add<Counter>();
    SceneObject target = b.object("Target");
    counter = &b.script<Counter>(target);
    for (const char* name : {"A", "Hidden", "Locked", "B"}) {
      SceneObject o = b.object(name, "UI", std::string(name) != "Hidden");
      rt.graph().addComponent<UIRect>(o);
      auto& button = rt.graph().addComponent<UIButton>(o);
      button.target = target;
      button.script = "Counter";
      button.op = registry.find("Counter")->op("hit");
      button.interactable = std::string(name) != "Locked";
    }
    b.commit(0);
  }
  std::string focusedName() const { return std::string(focus.focused().name()); }

  ScriptRegistry registry;
  PersistentStore store;
  Runtime rt{store};
  test::SceneBuilder b{rt};
  Counter* counter = nullptr;
  ButtonFocus focus;
};

TEST_F(ButtonFocusTest, StepsOverHiddenAndLockedButtonsAndWraps) {
  EXPECT_FALSE(focus.press());  // nothing focused yet
  const struct {
    int step;
    const char* lands;
  } steps[] = {{1, "A"}, {1, "B"}, {1, "A"}, {-1, "B"}, {-1, "A"}};
  for (const auto& s : steps) {
    focus.move(rt.graph(), s.step);
    EXPECT_EQ(focusedName(), s.lands);
    EXPECT_TRUE(rt.graph().find(s.lands).get<UIButton>()->focused);
  }
  EXPECT_FALSE(rt.graph().find("B").get<UIButton>()->focused);  // one highlight at a time
}

TEST_F(ButtonFocusTest, PressesTheFocusedButtonWhileItShows) {
  focus.move(rt.graph(), 1);
  EXPECT_TRUE(focus.press());
  EXPECT_EQ(counter->hits, 1);
  rt.graph().find("A").setActive(false);
  EXPECT_FALSE(focus.press());  // hidden since: no press, and the focus lets go
  EXPECT_EQ(counter->hits, 1);
  EXPECT_FALSE(focus.focused().present());
}

}  // namespace
}  // namespace drift
