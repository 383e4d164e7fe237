/*
 * Runs the lapsystem script in a small scene built in code, with marker entries dispatched by hand
 * in place of a driven car. The fixture's build() has to come first in each test that uses it: it
 * creates the objects, commits them under a build index and runs one frame so that the script has
 * started. Tests then send entries or step frames, and read the outcome from the script's fields,
 * the label texts and which markers are shown. The build index matters, as the script sets up its
 * lap in scenes 3 and 7 but not in 2 and 8.
 */
#include "track/lap_system.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;
// Near misses of the marker tag: case counts.
constexpr const char* kWrongTags[] = {"Points", "POINTS", "point", "Untagged", ""};

// A track with the ten checkpoints, the start marker, the labels, the results panel and the
// minimap camera; the controller sits on the player's car.
class LapScene : public ::testing::Test {
 protected:
  void build(int buildIndex) {
    test::SceneBuilder b(rt);
    car = b.object("Car", "Player");
    lap = &b.script<lapsystem>(car);
    // The label starts with a text the script never writes, so a test can tell an untouched label
    // from one that was set.
    lapTime = labelled(b, "LapTime", "scene time");
    totalTime = labelled(b, "TotalTime", "scene total");
    lapText = labelled(b, "LapText", "scene lap");
    finalGame = b.object("Final Game");
    miniMap = b.object("MiniMapCamera");
    start = b.object("startpoint", "points");
    for (int k = 1; k <= 10; ++k) points.push_back(b.object("Point" + std::to_string(k), "points"));
    // Has the right tag but is not part of the ring, which shows that an entry is counted by tag
    // and not by which marker it was.
    bonus = b.object("Bonus", "points");
    for (const char* tag : kWrongTags) decoys.push_back(b.object(std::string("Decoy ") + tag, tag));
    b.commit(buildIndex);
    // This frame also ticks the script once, so on a track the timer already holds 1/60 when a
    // test begins.
    rt.frame(kDt);  // started
  }

  SceneObject labelled(test::SceneBuilder& b, const char* name, const char* text) {
    SceneObject o = b.object(name);
    b.label(o, text);
    return o;
  }
  static std::string text(SceneObject o) { return o.get<TextLabel>()->text(); }
  // Takes the marker's own number, 1 to 10, and does not check it; the vector counts from 0.
  SceneObject point(int k) const { return points[k - 1]; }

  void enter(SceneObject marker) { rt.dispatchBodyEntered(car, Collider(marker, true)); }
  // Enters the markers in ring order. After enterRing(9) both the start marker and Point10 are
  // shown.
  void enterRing(int upTo) {
    for (int k = 1; k <= upTo; ++k) enter(point(k));
  }
  // The shown markers, the start marker as 0.
  std::vector<int> shownMarkers() const {
    // The order is fixed, start first and then rising numbers, so expected lists must be written
    // the same way.
    std::vector<int> shown;
    if (start.activeSelf()) shown.push_back(0);
    for (int k = 1; k <= 10; ++k)
      if (point(k).activeSelf()) shown.push_back(k);
    return shown;
  }

  PersistentStore store;
  Runtime rt{store};
  lapsystem* lap = nullptr;
  SceneObject car, lapTime, totalTime, lapText, finalGame, miniMap, start, bonus;
  std::vector<SceneObject> points;
  std::vector<SceneObject> decoys;
};

class TrackStart : public LapScene, public ::testing::WithParamInterface<int> {};

TEST_P(TrackStart, ShowsOnlyPointOneAndResetsTheLap) {
  build(GetParam());
  EXPECT_TRUE(lap->Gameon);
  EXPECT_EQ(shownMarkers(), std::vector<int>{1});
  EXPECT_FALSE(finalGame.activeSelf());
  EXPECT_TRUE(miniMap.activeSelf());
  EXPECT_EQ(text(lapText), "Lap: 0 /2");
  EXPECT_EQ(text(lapTime), "time: 0:0");  // the first tick ran after the start
  // The fixture never assigns this field, so the script must have found the marker itself.
  EXPECT_EQ(lap->chpoint10, point(10));
}

INSTANTIATE_TEST_SUITE_P(TrackScenes, TrackStart, ::testing::Values(3, 7));

class OtherSceneStart : public LapScene, public ::testing::WithParamInterface<int> {};

TEST_P(OtherSceneStart, DoesNothing) {
  build(GetParam());
  rt.frame(kDt);
  EXPECT_FALSE(lap->Gameon);
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(finalGame.activeSelf());
  EXPECT_EQ(text(lapText), "scene lap");
  EXPECT_EQ(text(lapTime), "scene time");
  // Still exactly zero after two frames, so the clock does not run in these scenes.
  EXPECT_EQ(lap->timer, 0.0f);
  EXPECT_FALSE(lap->chpoint1.present());

  enter(point(1));  // counted, with no references to act on
  EXPECT_EQ(lap->count, 1);
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

INSTANTIATE_TEST_SUITE_P(NotTracks, OtherSceneStart, ::testing::Values(2, 8));

// Sets by hand the references that the script does not look up outside a track. With lap already
// at 1, a single entry is enough to finish.
TEST_F(LapScene, OutsideTracksALapFromTheSceneDataFinishesOnAnyEntry) {
  build(2);
  lap->lap = 1;
  lap->chpoint1 = point(1);
  lap->chpoint2 = point(2);
  lap->FinishObj = finalGame;
  lap->MiniMap = miniMap;
  lap->TotalTime = LabelRef(totalTime);
  // Hidden here because nothing else hides it in this scene; otherwise the later check that it is
  // shown would prove nothing.
  finalGame.setActive(false);
  enter(point(1));
  EXPECT_EQ(lap->count, 0);
  EXPECT_TRUE(finalGame.activeSelf());
  EXPECT_FALSE(miniMap.activeSelf());
  EXPECT_EQ(text(totalTime), "TotalTime: 0:0");
  EXPECT_FALSE(car.activeSelf());
  EXPECT_TRUE(point(1).activeSelf());  // the marker step sees the count of 0
}

TEST_F(LapScene, RingLightsUpMarkerByMarker) {
  build(3);
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    enter(point(n));
    EXPECT_EQ(lap->count, n);
    // Entry n hides its own marker and shows the next, so 4 leaves only Point5. The ninth also
    // brings back the start marker, giving 0 and 10.
    std::vector<int> want;
    if (n == 9) want.push_back(0);
    want.push_back(n + 1);
    EXPECT_EQ(shownMarkers(), want);
    EXPECT_TRUE(car.activeSelf());
  }
  enter(point(10));  // the tenth shows nothing new
  EXPECT_EQ(lap->count, 10);
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0, 10}));
  EXPECT_EQ(lap->lap, 0);
  EXPECT_TRUE(lap->Gameon);
  EXPECT_FALSE(finalGame.activeSelf());
}

TEST_F(LapScene, WrongTagsAreIgnored) {
  build(3);
  // One valid entry first, so that a decoy wrongly counted would show both as a count of 2 and as
  // a changed marker.
  enter(point(1));
  for (SceneObject decoy : decoys) {
    SCOPED_TRACE(decoy.name());
    // Skips the six characters of "Decoy " to compare the rest with the tag. It guards the test
    // itself: a decoy whose tag was altered on the way would test nothing.
    ASSERT_EQ(decoy.name().substr(6), decoy.tag());
    enter(decoy);
    EXPECT_EQ(lap->count, 1);
    EXPECT_EQ(shownMarkers(), std::vector<int>{2});
  }
  // countobjfix is still Point1: countfix hides and re-shows that, no decoy.
  lap->startCountfix();
  rt.frame(0.75f);
  EXPECT_TRUE(point(1).activeSelf());
}

// Which marker is entered tenth and which eleventh. Both are shown after nine entries, and all
// four combinations must finish the run.
struct LastTwo {
  bool tenthIsStart;
  bool eleventhIsStart;
};
void PrintTo(const LastTwo& r, std::ostream* os) {
  *os << (r.tenthIsStart ? "start" : "point10") << "Then"
      << (r.eleventhIsStart ? "start" : "point10");
}

class Finish : public LapScene, public ::testing::WithParamInterface<LastTwo> {};

TEST_P(Finish, EleventhEntryEndsTheRun) {
  build(3);
  rt.frame(kDt);
  enterRing(9);
  enter(GetParam().tenthIsStart ? start : point(10));
  lap->minuteint = 2;
  lap->timer = 7.6f;
  enter(GetParam().eleventhIsStart ? start : point(10));

  EXPECT_EQ(lap->lap, 1);
  EXPECT_EQ(lap->count, 0);
  EXPECT_FALSE(lap->Gameon);
  EXPECT_TRUE(finalGame.activeSelf());
  EXPECT_FALSE(miniMap.activeSelf());
  EXPECT_FALSE(car.activeSelf());
  EXPECT_EQ(shownMarkers(), (std::vector<int>{0, 1}));
  EXPECT_EQ(text(lapText), "Lap: 1 /2");
  // 7.6 seconds round to 8, and the seconds are not padded with a zero.
  EXPECT_EQ(text(totalTime), "TotalTime: 2:8");

  const std::string timeShown = text(lapTime);
  // The lap label still reads 0:0 from before the timer was set by hand, so one more tick would
  // change it to 2:8.
  rt.frame(kDt);  // the hidden controller gets no more ticks
  EXPECT_EQ(text(lapTime), timeShown);
  EXPECT_EQ(lap->timer, 7.6f);
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, Finish,
                         ::testing::Values(LastTwo{true, false}, LastTwo{false, true},
                                           LastTwo{false, false}, LastTwo{true, true}));

// Calling finished() alone must not end the run: the panel, the car and Gameon change only through
// a finishing entry.
TEST_F(LapScene, FinishedWritesOnlyTheTotalTime) {
  build(3);
  lap->minuteint = 2;
  lap->timer = 7.6f;
  lap->finished();
  EXPECT_EQ(text(totalTime), "TotalTime: 2:8");
  EXPECT_TRUE(lap->Gameon);
  EXPECT_FALSE(finalGame.activeSelf());
  EXPECT_TRUE(car.activeSelf());
}

TEST_F(LapScene, CountfixHidesThenShowsAfterSevenTenthsOfASecond) {
  build(3);
  enter(bonus);  // any shown object tagged "points" counts
  EXPECT_EQ(shownMarkers(), std::vector<int>{2});
  lap->startCountfix();
  EXPECT_FALSE(bonus.activeSelf());
  // Steps of 0.25 bracket the wait: after two, 0.5 is short of 0.7; the third makes 0.75 and
  // passes it.
  rt.frame(0.25f);
  rt.frame(0.25f);
  EXPECT_FALSE(bonus.activeSelf());
  rt.frame(0.25f);
  EXPECT_TRUE(bonus.activeSelf());
}

// The object to show is looked up when the wait ends, not when it begins. Point2 is entered in
// between and takes the place of the bonus marker, which therefore stays hidden.
TEST_F(LapScene, CountfixShowsTheNewerEntryAfterTheWait) {
  build(3);
  enter(bonus);
  lap->startStep(lap->countfix());
  rt.frame(0.25f);
  enter(point(2));  // hidden by the marker step, then shown by countfix
  EXPECT_FALSE(point(2).activeSelf());
  rt.frame(0.25f);
  rt.frame(0.25f);
  EXPECT_TRUE(point(2).activeSelf());
  EXPECT_FALSE(bonus.activeSelf());
}

struct TimerRow {
  float timer;
  float step;
  const char* label;
  int minuteAfter;
  float timerAfter;
};

// The label is written before the minute rolls: 59.9 plus 1.1 shows 0:61, then the minute becomes
// 1 and the timer 0, dropping the extra second. 59.6 also shows as 60 but does not roll, as the
// timer itself is below 60.
TEST_F(LapScene, TimerLabelAndMinuteRoll) {
  build(3);
  const TimerRow rows[] = {
      {59.5f, 0.1f, "time: 0:60", 0, 59.5f + 0.1f}, {59.9f, 1.1f, "time: 0:61", 1, 0},
      {58.0f, 0.5f, "time: 0:59", 0, 58.5f},  // a half goes up
      {4.75f, 0.25f, "time: 0:5", 0, 5.0f},         {59.75f, 0.25f, "time: 0:60", 1, 0},
  };
  for (const TimerRow& row : rows) {
    SCOPED_TRACE(row.label);
    // Reset for each row, since a row that rolls leaves the minute at 1.
    lap->minuteint = 0;
    lap->timer = row.timer;
    rt.frame(row.step);
    EXPECT_EQ(text(lapTime), row.label);
    EXPECT_EQ(lap->minuteint, row.minuteAfter);
    EXPECT_EQ(lap->timer, row.timerAfter);
  }
  rt.frame(0.25f);  // the new minute starts from what this frame adds
  EXPECT_EQ(text(lapTime), "time: 1:0");
}

// Scene data refers to fields and operations by these strings, so renaming one in the script
// breaks the lookup. countobjfix is deliberately expected to be absent.
TEST(LapRegistry, NamesTheSceneDataUses) {
  ScriptRegistry r;
  r.add<lapsystem>();
  const ScriptType* t = r.find("lapsystem");
  ASSERT_NE(t, nullptr);
  for (const char* f :
       {"count", "lap", "minuteint", "timer", "timertext", "FinishObj", "startpoint", "TotalTime",
        "LapText", "MiniMap", "chpoint1", "chpoint10", "Gameon", "smanager"})
    EXPECT_NE(t->field(f), nullptr) << f;
  EXPECT_EQ(t->field("countobjfix"), nullptr);
  EXPECT_EQ(t->field("smanager")->refKind, "sureManager");
  EXPECT_NE(t->op("finished"), nullptr);
  EXPECT_NE(t->op("countfix"), nullptr);
}

}  // namespace
}  // namespace drift
