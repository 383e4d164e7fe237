// The UI's half of input without a window: the topmost shown button or drive control under a
// point, the drive controls that points hold, and a press only when a pointer lets go on the
// button it went down on.
#include <gtest/gtest.h>

#include "core/runtime.h"
#include "core/ui_input.h"
#include "support/counter_script.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

constexpr int kW = 1280, kH = 720;  // the reference height: rectangles are in pixels

using test::Counter;

// Buttons Back (0..200) and Top (100..300) overlap, Top drawn later; Hidden lies over both but
// is not shown. A Gas drive control sits at 400..500.
class UiInputTest : public ::testing::Test {
 protected:
  UiInputTest() {
    registry.add<Counter>();
    SceneObject target = b.object("Target");
    counter = &b.script<Counter>(target);
    const struct {
      const char* name;
      float x;
      bool shown;
    } buttons[] = {{"Back", 0, true}, {"Top", 100, true}, {"Hidden", 0, false}};
    for (const auto& s : buttons) {
      SceneObject o = b.object(s.name, "UI", s.shown);
      place(o, s.x, s.name == std::string("Hidden") ? 300 : 200);
      auto& button = rt.graph().addComponent<UIButton>(o);
      button.target = target;
      button.script = "Counter";
      button.op = registry.find("Counter")->op("hit");
    }
    SceneObject gas = b.object("Gas", "UI");
    place(gas, 400, 100);
    rt.graph().addComponent<UIDriveControl>(gas).control = UIDriveControl::Control::Throttle;
    b.commit(0);
  }
  void place(SceneObject o, float x, float width) {
    auto& r = rt.graph().addComponent<UIRect>(o);
    r.anchor = r.pivot = {0, 0};
    r.offset = {x, 0};
    r.size = {width, 100};
  }
  std::string buttonName(Vec2 p) { return std::string(buttonAt(rt.graph(), {kW, kH}, p).name()); }

  ScriptRegistry registry;
  PersistentStore store;
  Runtime rt{store};
  test::SceneBuilder b{rt};
  Counter* counter = nullptr;
};

TEST_F(UiInputTest, FindsTheTopmostShownObjectUnderAPoint) {
  const struct {
    Vec2 at;
    const char* button;
    bool onControl;
  } cases[] = {{{50, 50}, "Back", false}, {{150, 50}, "Top", false},
               {{250, 50}, "Top", false}, {{350, 50}, "", false},
               {{450, 50}, "", true},     {{150, 100}, "", false}};  // bottom edge is outside
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    EXPECT_EQ(buttonName(c.at), c.button);
    EXPECT_EQ(driveControlAt(rt.graph(), {kW, kH}, c.at).present(), c.onControl);
  }
}

TEST_F(UiInputTest, PointsHoldTheDriveControlsUnderThem) {
  const Vec2 points[] = {{50, 50}, {450, 50}};
  float held[kUiDriveControls] = {};
  heldDriveControls(rt.graph(), {kW, kH}, points, 1, held);
  EXPECT_EQ(held[static_cast<int>(UIDriveControl::Control::Throttle)], 0);
  heldDriveControls(rt.graph(), {kW, kH}, points, 2, held);
  EXPECT_EQ(held[static_cast<int>(UIDriveControl::Control::Throttle)], 1);
}

TEST_F(UiInputTest, AReleasePressesOnlyTheButtonItWentDownOn) {
  ButtonPresses presses;
  const SceneObject top = rt.graph().find("Top");
  presses.released(rt.graph(), {kW, kH}, top, {50, 50});  // let go over Back
  presses.released(rt.graph(), {kW, kH}, {}, {150, 50});  // went down on nothing
  EXPECT_EQ(presses.count(), 0);
  presses.released(rt.graph(), {kW, kH}, top, {250, 50});
  ASSERT_EQ(presses.count(), 1);
  EXPECT_EQ(presses.pressed(0), top);
  EXPECT_EQ(counter->hits, 1);
  presses.act(UiAction::FocusNext, rt.graph());
  presses.act(UiAction::Press, rt.graph());
  EXPECT_EQ(presses.pressed(1), rt.graph().find("Back"));
  presses.clear();
  EXPECT_EQ(presses.count(), 0);
  EXPECT_EQ(counter->hits, 2);
}

}  // namespace
}  // namespace drift
