/*
 * Tests the countdown script by building a small scene by hand and stepping the runtime with
 * chosen frame times. Each frame takes its step off the time left, rewrites the label and, once
 * less than 1 is left, swaps the final panel in for two other objects. The fixture's build() must
 * run before the first frame, since it stages the objects, wires the script's references and
 * commits the scene. The last tests cover the return to scene 0 and the names the script
 * registers.
 */
#include "track/sure_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/scene_source.h"
#include "core/script_registry.h"
#include "support/scene_builder.h"
#include "track/lap_system.h"

namespace drift {
namespace {

// Builds an empty scene for whatever build index is asked, and remembers the requests.
class RecordingSource final : public SceneSource {
 public:
  int sceneCount() const override { return 8; }
  bool build(int buildIndex, Runtime&, std::string&) override {
    built.push_back(buildIndex);
    return true;
  }
  std::vector<int> built;
};

class Countdown : public ::testing::Test {
 protected:
  // `startingSure` as the scene data would set it; 180 when left alone.
  void build(float startingSure = 180, bool withPlayer = true) {
    test::SceneBuilder b(rt);
    countdown = b.object("Countdown");
    b.label(countdown, "scene text");
    sure = &b.script<sureManager>(countdown);
    // With 180 the script's own default is left in place, so tests using that value check the
    // default as well.
    if (startingSure != 180) sure->sure = startingSure;
    // Starts inactive while the next two start active, so the end of the run has to flip all
    // three.
    finalPanel = b.object("Final", "Untagged", false);
    hidden = b.object("SureTarget");
    miniMap = b.object("MiniMap");
    sure->finalPanel = finalPanel;
    sure->SURE = hidden;
    sure->MiniMap = miniMap;
    if (withPlayer) controller = &b.script<lapsystem>(b.object("Car", "Player"));
    // Comes last because committing runs the scripts' created and enabled steps, which should find
    // the references already set.
    b.commit(3);
  }
  std::string label() const { return countdown.get<TextLabel>()->text(); }
  // ended() and untouched() are not opposites: a switch that flipped only some of the three
  // objects satisfies neither.
  bool ended() const {
    return finalPanel.activeSelf() && !hidden.activeSelf() && !miniMap.activeSelf();
  }
  bool untouched() const {
    return !finalPanel.activeSelf() && hidden.activeSelf() && miniMap.activeSelf();
  }

  // Declared before rt, which is constructed from it.
  PersistentStore store;
  Runtime rt{store};
  // The runtime owns both scripts; these pointers only look at them. controller stays null in a
  // scene without a player.
  sureManager* sure = nullptr;
  lapsystem* controller = nullptr;
  SceneObject countdown, finalPanel, hidden, miniMap;
};

TEST_F(Countdown, StartsFrom180AndFindsThePlayersController) {
  build();
  sure->gameison = false;  // the start sets it whatever the scene data held
  rt.frame(1.0f / 60);
  EXPECT_EQ(label(), "TIME: 180");
  EXPECT_TRUE(sure->gameison);
  EXPECT_EQ(sure->lpsystem.get(), controller);
}

TEST_F(Countdown, NoPlayerLeavesTheReferenceEmpty) {
  build(180, false);
  rt.frame(1.0f / 60);
  EXPECT_FALSE(sure->lpsystem.present());
  EXPECT_EQ(label(), "TIME: 180");
}

struct LabelRow {
  float before;
  float step;
  const char* label;
  bool ends;
};
// GoogleTest finds this by argument lookup, so it must stay in LabelRow's namespace; it makes a
// failing row readable.
void PrintTo(const LabelRow& r, std::ostream* os) { *os << r.before << " minus " << r.step; }

class CountdownTick : public Countdown, public ::testing::WithParamInterface<LabelRow> {};

// The label shows the time left after the step, rounded, while the end test uses the unrounded
// value. 179 minus 0.5 is 178.5 and shows 178; 1.5 minus 0.75 shows 1 yet ends the run, because
// 0.75 is below 1.
TEST_P(CountdownTick, LabelThenEndTest) {
  const LabelRow& row = GetParam();
  build(row.before);
  rt.frame(row.step);
  EXPECT_EQ(label(), row.label);
  EXPECT_EQ(ended(), row.ends);
  if (!row.ends) {
    EXPECT_TRUE(untouched());
  }
  EXPECT_EQ(sure->gameison, !row.ends);
}

// Half-seconds go to the even neighbour; exactly 1 left does not end the run.
INSTANTIATE_TEST_SUITE_P(
    Table, CountdownTick,
    ::testing::Values(LabelRow{180, 0.5f, "TIME: 180", false},
                      LabelRow{179, 0.5f, "TIME: 178", false}, LabelRow{2, 0.5f, "TIME: 2", false},
                      LabelRow{1.25f, 0.25f, "TIME: 1", false},
                      LabelRow{1.5f, 0.75f, "TIME: 1", true}, LabelRow{1, 0.5f, "TIME: 0", true},
                      LabelRow{0.9f, 0.0f, "TIME: 1", true}, LabelRow{0.5f, 1.0f, "TIME: 0", true},
                      LabelRow{0.5f, 2.0f, "TIME: -2", true}));

TEST_F(Countdown, EndSwitchRunsOnceAndCountingGoesOn) {
  // 1.5 and the steps of 0.25 are exact in binary, so the second frame leaves exactly 1 and the
  // third 0.75.
  build(1.5f);
  rt.frame(0.25f);
  EXPECT_TRUE(untouched());
  rt.frame(0.25f);  // exactly 1 left
  EXPECT_TRUE(untouched());
  rt.frame(0.25f);
  EXPECT_TRUE(ended());

  // Undo the switch by hand: it must not run again.
  finalPanel.setActive(false);
  hidden.setActive(true);
  miniMap.setActive(true);
  rt.frame(0.25f);  // 0.5 left
  EXPECT_EQ(label(), "TIME: 0");
  rt.frame(0.5f);  // 0
  EXPECT_EQ(label(), "TIME: 0");
  rt.frame(1.0f);  // -1
  EXPECT_EQ(label(), "TIME: -1");
  rt.frame(1.0f);  // -2
  EXPECT_EQ(label(), "TIME: -2");
  // Four more frames below 1 have passed since the objects were put back, so a repeated switch
  // would show here.
  EXPECT_TRUE(untouched());
  EXPECT_FALSE(sure->gameison);
}

class GoBack : public Countdown, public ::testing::WithParamInterface<bool> {};

TEST_P(GoBack, LoadsSceneZeroAtTheEndOfTheFrame) {
  const bool afterEnd = GetParam();
  RecordingSource source;
  rt.setSceneSource(&source);
  // From 0.5 the first frame leaves 0.4 and ends the run; from 180 it is still counting when
  // GoBack is called.
  build(afterEnd ? 0.5f : 180);
  rt.frame(0.1f);
  EXPECT_EQ(sure->gameison, !afterEnd);

  sure->GoBack();
  EXPECT_EQ(rt.activeBuildIndex(), 3);  // carried out at the end of the frame
  rt.frame(0.1f);
  // The first scene was committed by hand and never reached the source, so the one entry is
  // GoBack's request, made once.
  EXPECT_EQ(source.built, std::vector<int>{0});
  EXPECT_EQ(rt.activeBuildIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(DuringAndAfter, GoBack, ::testing::Bool());

TEST(CountdownRegistry, NamesTheSceneDataUses) {
  ScriptRegistry r;
  r.add<sureManager>();
  const ScriptType* t = r.find("sureManager");
  ASSERT_NE(t, nullptr);
  // Names are case-sensitive: "sure" is the time left and "SURE" an object hidden at the end.
  for (const char* f : {"sure", "finalPanel", "SURE", "MiniMap", "lpsystem", "gameison"})
    EXPECT_NE(t->field(f), nullptr) << f;
  EXPECT_EQ(t->field("lpsystem")->refKind, "lapsystem");
  EXPECT_NE(t->op("GoBack"), nullptr);
}

}  // namespace
}  // namespace drift
