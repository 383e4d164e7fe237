/*
 * Checks drift scoring by stepping a small scene frame by frame and reading back labels, counters
 * and the store. A fake vehicle supplies the drift flag and crash reports; in a frame driftManager
 * counts a running drift, adds it to the total once the drift ends and, while the results panel is
 * active, writes the results and any new best. The counter, drifting flag and collision listeners
 * are class-wide, so the fixture resets them. The first frame also starts the scripts and zeroes
 * the total, so tests that need a preset total run one frame first.
 */
#include "scoring/drift_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "core/persistent_store.h"
#include "core/runtime.h"
#include "core/script_registry.h"
#include "scoring/highscore_get.h"
#include "support/fake_vehicles.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

constexpr float kDt = 1.0f / 60;

std::string driftText(int n) { return "DRIFTING!\n" + std::to_string(n); }
std::string totalText(int n) { return "TOTAL SKOR\n" + std::to_string(n); }
std::string bestText(int n) { return "HighScore: " + std::to_string(n); }

// A track scene with the drift labels, the results panel and its markers.
class DriftScene : public ::testing::Test {
 protected:
  DriftScene() {
    // Class-wide state outlives scenes, and so would a stale listener.
    driftManager::driftPoint = 0;
    driftManager::drifting = false;
    VehicleSystem::playerCollision.clear();

    test::SceneBuilder b(rt);
    dm = &b.script<driftManager>(b.object("Manager"));
    drift = labelled(b, "DriftScore", "scene drift text");
    message = labelled(b, "Success", "scene message");
    total = labelled(b, "TotalScore", "scene total");
    finishTotal = labelled(b, "FinishTotal", "");
    // This label is not handed to dm below, nor are Bos and the stars: driftManager has to find
    // them in the scene itself, so the object names given here matter.
    best = labelled(b, "HighText", "");
    bos = b.object("Bos");
    for (int i = 0; i < 5; ++i) stars[i] = b.object("Star" + std::to_string(i + 1));
    finish = b.object("Final Game", "Untagged", false);
    car = b.object("Car", "Player");
    dm->driftScore = LabelRef(drift);
    dm->driftSuccessText = LabelRef(message);
    dm->totalScore = LabelRef(total);
    dm->finishtotalscore = LabelRef(finishTotal);
    dm->finishobj = finish;
    b.commit(3);
  }
  ~DriftScene() override { VehicleSystem::playerCollision.clear(); }

  SceneObject labelled(test::SceneBuilder& b, const char* name, const char* text) {
    SceneObject o = b.object(name);
    b.label(o, text);
    return o;
  }
  static std::string text(SceneObject o) { return o.get<TextLabel>()->text(); }

  // One frame in which the player's car drifts or not.
  void frame(bool drifting) {
    vehicles.player.drifting = drifting;
    rt.frame(kDt);
  }
  void driftFrames(int frames) {
    for (int i = 0; i < frames; ++i) frame(true);
  }

  // The runtime takes the store and the vehicles, so both are declared before it: members are
  // built in this order and destroyed in reverse.
  PersistentStore store;
  test::FakeVehicles vehicles;
  Runtime rt{store, &vehicles};
  driftManager* dm = nullptr;
  SceneObject drift, message, total, finishTotal, best, bos, finish, car;
  SceneObject stars[5];
};

TEST_F(DriftScene, StartFindsResultsObjectsAndLeavesDriftLabelsAlone) {
  store.setInt("highscore", 321);
  // Start must throw this value away, as the total of 0 below shows.
  dm->totalPoint = 55;
  rt.frame(kDt);  // started, then a tick without a player drift

  EXPECT_EQ(text(best), bestText(321));
  EXPECT_EQ(dm->highscore, 321);
  EXPECT_FALSE(bos.activeSelf());
  for (const SceneObject& s : stars) EXPECT_FALSE(s.activeSelf());
  EXPECT_EQ(dm->totalPoint, 0);
  EXPECT_EQ(text(total), totalText(0));
  EXPECT_EQ(text(message), "scene message");  // only shown or hidden so far
}

TEST_F(DriftScene, CountStandingFromAnEarlierSceneIsAddedByTheFirstTick) {
  // Stands in for a drift cut off by a scene change: the counter is static, so the first tick
  // without a drift adds its 25 points to the new total.
  driftManager::driftPoint = 25;
  frame(false);
  EXPECT_EQ(dm->totalPoint, 25);
  EXPECT_EQ(text(total), totalText(25));
}

struct TickRow {
  bool drifting;
  bool crashPending;
  int before;           // counter when the tick begins
  int after;            // counter after it
  const char* message;  // shown message, or null when hidden
  int totalGain;
};
// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of TickRow. A
// failing crash row then prints as driftingCrashFrom60 instead of raw bytes.
void PrintTo(const TickRow& r, std::ostream* os) {
  *os << (r.drifting ? "drifting" : "notDrifting") << (r.crashPending ? "Crash" : "") << "From"
      << r.before;
}

class DriftTick : public DriftScene, public ::testing::WithParamInterface<TickRow> {};

TEST_P(DriftTick, OneTick) {
  const TickRow& row = GetParam();
  frame(false);  // started
  dm->totalPoint = 1000;
  const std::string totalBefore = text(total);
  // Both labels start visible, so a row that expects one hidden proves that the tick hid it.
  drift.setActive(true);
  message.setActive(true);
  driftManager::driftPoint = row.before;
  if (row.crashPending) vehicles.reportPlayerCollision();

  frame(row.drifting);

  EXPECT_EQ(driftManager::driftPoint, row.after);
  EXPECT_EQ(drift.activeSelf(), row.drifting);
  if (row.drifting) {
    // The label is written before a crash wipes the counter: from 60 with a crash pending it reads
    // 61 while the counter ends at 0.
    EXPECT_EQ(text(drift), driftText(row.before + 1));
  }
  EXPECT_EQ(message.activeSelf(), row.message != nullptr);
  if (row.message) {
    EXPECT_EQ(text(message), row.message);
  }
  EXPECT_EQ(dm->totalPoint, 1000 + row.totalGain);
  // A drifting tick leaves the total label alone. It still shows the 0 from the first frame
  // although totalPoint was set to 1000, and changes when a tick without a drift rewrites it.
  EXPECT_EQ(text(total), row.drifting ? totalBefore : totalText(1000 + row.totalGain));
  EXPECT_FALSE(driftManager::drifting);
}

// Rows sit on both sides of the limits: the message appears when the new count is 51 and goes at
// 100. A crash beats Congrats. The last two rows hold the same 40 points, added without a crash
// and lost with one.
INSTANTIATE_TEST_SUITE_P(CounterTable, DriftTick,
                         ::testing::Values(TickRow{true, false, 0, 1, nullptr, 0},
                                           TickRow{true, false, 49, 50, nullptr, 0},
                                           TickRow{true, false, 50, 51, "Congrats!", 0},
                                           TickRow{true, false, 98, 99, "Congrats!", 0},
                                           TickRow{true, false, 99, 100, nullptr, 0},
                                           TickRow{true, true, 60, 0, "Upps!", 0},
                                           TickRow{true, true, 50, 0, "Upps!", 0},
                                           TickRow{false, false, 40, 0, nullptr, 40},
                                           TickRow{false, true, 40, 0, nullptr, 0}));

TEST_F(DriftScene, TotalOperationSkipsTheAddUpWhileACrashIsPending) {
  frame(false);
  driftManager::driftPoint = 5;
  vehicles.reportPlayerCollision();
  // Called between ticks, the operation sees the crash still pending and adds nothing.
  dm->m_totalScore();
  EXPECT_EQ(dm->totalPoint, 0);
  EXPECT_EQ(text(total), totalText(0));
  frame(false);  // the tick clears the crash first, and the 5 points are lost
  EXPECT_EQ(dm->totalPoint, 0);
  driftManager::driftPoint = 5;
  dm->m_totalScore();
  EXPECT_EQ(dm->totalPoint, 5);
  EXPECT_EQ(text(total), totalText(5));
}

TEST_F(DriftScene, CongratsShowsFrom51To99AndTheDriftIsAddedWhenItEnds) {
  for (int n = 1; n <= 120; ++n) {
    frame(true);
    SCOPED_TRACE(n);
    EXPECT_EQ(text(drift), driftText(n));
    EXPECT_TRUE(drift.activeSelf());
    const bool congrats = n >= 51 && n <= 99;
    EXPECT_EQ(message.activeSelf(), congrats);
    if (congrats) {
      EXPECT_EQ(text(message), "Congrats!");
    }
  }
  // 120 frames have run and nothing is added yet: the whole drift goes to the total in the first
  // frame without one.
  EXPECT_EQ(dm->totalPoint, 0);
  frame(false);
  EXPECT_EQ(dm->totalPoint, 120);
  EXPECT_EQ(text(total), totalText(120));
  EXPECT_FALSE(drift.activeSelf());
}

TEST_F(DriftScene, CrashWipesTheRunningDriftAndReportsBetweenTicksCountOnce) {
  driftFrames(30);
  vehicles.reportPlayerCollision();
  vehicles.reportPlayerCollision();
  frame(true);
  EXPECT_EQ(text(drift), driftText(31));
  EXPECT_EQ(driftManager::driftPoint, 0);
  EXPECT_TRUE(message.activeSelf());
  EXPECT_EQ(text(message), "Upps!");

  frame(true);  // the second report was the same crash
  EXPECT_EQ(driftManager::driftPoint, 1);
  EXPECT_FALSE(message.activeSelf());
  driftFrames(9);
  frame(false);
  // 1 point from the frame after the crash plus 9 more; the 31 before it are lost.
  EXPECT_EQ(dm->totalPoint, 10);
}

TEST_F(DriftScene, NoPlayerVehicleCountsAsNotDrifting) {
  driftFrames(10);
  vehicles.hasPlayer = false;
  frame(true);  // the flag of a vehicle that is gone is not asked
  EXPECT_EQ(dm->totalPoint, 10);
  EXPECT_FALSE(drift.activeSelf());
  frame(true);
  EXPECT_EQ(driftManager::driftPoint, 0);
  EXPECT_EQ(dm->totalPoint, 10);
}

TEST_F(DriftScene, DeactivatedVehicleKeepsItsFlagAndItsDriftIsNeverAdded) {
  vehicles.player.body = car;
  driftFrames(5);
  car.setActive(false);  // no more physics steps for it: its flag stays as it was, true
  // The stale flag keeps counting: 5 frames before and 5 after the switch-off give 10, and as no
  // frame without a drift comes, the total stays 0.
  driftFrames(5);
  EXPECT_EQ(driftManager::driftPoint, 10);
  EXPECT_EQ(text(drift), driftText(10));
  EXPECT_EQ(dm->totalPoint, 0);
}

TEST_F(DriftScene, SubscriptionFollowsEnabling) {
  frame(false);
  EXPECT_EQ(VehicleSystem::playerCollision.size(), 1u);
  dm->setEnabled(false);
  EXPECT_EQ(VehicleSystem::playerCollision.size(), 0u);
  vehicles.reportPlayerCollision();  // nobody listens
  dm->setEnabled(true);
  EXPECT_EQ(VehicleSystem::playerCollision.size(), 1u);
  // A crash remembered from the disabled time would wipe the first of these frames and leave 2, so
  // 3 shows that the report was dropped.
  driftFrames(3);
  EXPECT_EQ(driftManager::driftPoint, 3);
  EXPECT_FALSE(message.activeSelf());
}

struct StarRow {
  std::int32_t total;
  int stars;
};

TEST_F(DriftScene, StarRatingBounds) {
  // Steps lie at 4000, 5000, 6000 and 7000 points, and reaching a step is enough: 3999 gives one
  // star, 4000 two. Totals below zero still give one.
  const StarRow rows[] = {{0, 1},
                          {2000, 1},
                          {2001, 1},
                          {3999, 1},
                          {4000, 2},
                          {4999, 2},
                          {5000, 3},
                          {5999, 3},
                          {6000, 4},
                          {6999, 4},
                          {7000, 5},
                          {-1, 1},
                          {std::numeric_limits<std::int32_t>::min(), 1},
                          {std::numeric_limits<std::int32_t>::max(), 5}};
  frame(false);
  finish.setActive(true);
  for (const StarRow& row : rows) {
    SCOPED_TRACE(row.total);
    // Each marker starts opposite to what the rating wants, so every one must be set.
    for (int i = 0; i < 5; ++i) stars[i].setActive(i >= row.stars);
    bos.setActive(false);
    dm->totalPoint = row.total;
    frame(false);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stars[i].activeSelf(), i < row.stars) << "star" << i + 1;
    EXPECT_TRUE(bos.activeSelf());
    EXPECT_EQ(text(finishTotal), totalText(row.total));
  }
}

// Shared by two suites. bestAfter is what label and store show afterwards; best is 0 in rows
// without a stored value, matching what getInt returns for a missing key. HighscoreLabel ignores
// total.
struct BestRow {
  bool stored;
  std::int32_t best;
  std::int32_t total;
  std::int32_t bestAfter;
};
void PrintTo(const BestRow& r, std::ostream* os) {
  *os << (r.stored ? "best" + std::to_string(r.best) : std::string("noBest")) << "Total" << r.total;
}

class BestScore : public DriftScene, public ::testing::WithParamInterface<BestRow> {};

TEST_P(BestScore, WrittenOnlyWhenTheTotalBeatsTheBest) {
  const BestRow& row = GetParam();
  if (row.stored) store.setInt("highscore", row.best);
  frame(false);
  dm->totalPoint = row.total;
  finish.setActive(true);
  // Seeding the store may have marked it dirty, so that is cleared here and dirty() below reports
  // a write made by the next frame.
  store.markSaved();
  frame(false);

  EXPECT_EQ(text(best), bestText(row.bestAfter));
  EXPECT_EQ(text(finishTotal), totalText(row.total));
  // Without a stored best, a total of 0 doesn't beat 0 and the key stays absent; a total of 1
  // creates it.
  EXPECT_EQ(store.hasKey("highscore"), row.stored || row.bestAfter != row.best);
  EXPECT_EQ(store.getInt("highscore"), row.bestAfter);
  EXPECT_EQ(store.dirty(), row.bestAfter != row.best);
  store.markSaved();
  frame(false);  // the same total again: no new write
  EXPECT_FALSE(store.dirty());
  EXPECT_EQ(text(best), bestText(row.bestAfter));
}

// The 500 against 500 row pins a strict comparison: an equal total writes nothing.
INSTANTIATE_TEST_SUITE_P(Writes, BestScore,
                         ::testing::Values(BestRow{false, 0, 0, 0}, BestRow{false, 0, 1, 1},
                                           BestRow{true, 500, 500, 500},
                                           BestRow{true, 500, 300, 500},
                                           BestRow{true, 500, 800, 800}));

TEST_F(DriftScene, ResultsFollowADriftFinishedAfterTheFinish) {
  store.setInt("highscore", 500);
  frame(false);
  dm->totalPoint = 800;
  finish.setActive(true);
  frame(false);
  EXPECT_EQ(store.getInt("highscore"), 800);

  driftFrames(100);
  frame(false);  // the drift is added after the results of this frame were written
  EXPECT_EQ(dm->totalPoint, 900);
  EXPECT_EQ(text(finishTotal), totalText(800));
  frame(false);
  EXPECT_EQ(text(finishTotal), totalText(900));
  EXPECT_EQ(text(best), bestText(900));
  EXPECT_EQ(store.getInt("highscore"), 900);
}

class HighscoreLabel : public ::testing::TestWithParam<BestRow> {};

TEST_P(HighscoreLabel, ShowsTheStoredBestOnceAtStart) {
  const BestRow& row = GetParam();
  PersistentStore store;
  if (row.stored) store.setInt("highscore", row.best);
  Runtime rt(store);
  test::SceneBuilder b(rt);
  SceneObject o = b.object("Best");
  b.label(o, "");
  b.script<highscoreget>(o).hgstext = LabelRef(o);
  b.commit(1);
  rt.frame(kDt);
  EXPECT_EQ(o.get<TextLabel>()->text(), bestText(row.bestAfter));

  // The value read at start is kept; a store changed to best + 7 must not reach the label.
  store.setInt("highscore", row.best + 7);
  rt.frame(kDt);
  EXPECT_EQ(o.get<TextLabel>()->text(), bestText(row.bestAfter));
}

INSTANTIATE_TEST_SUITE_P(Stored, HighscoreLabel,
                         ::testing::Values(BestRow{false, 0, 0, 0}, BestRow{true, 4321, 0, 4321}));

TEST(ScoringRegistry, NamesTheSceneDataUses) {
  ScriptRegistry r;
  r.add<driftManager>();
  r.add<highscoreget>();
  const ScriptType* dm = r.find("driftManager");
  ASSERT_NE(dm, nullptr);
  // Scene files refer to fields and operations by these strings, so renaming a member without
  // keeping its registered name breaks loading of existing scenes.
  for (const char* f :
       {"driftScore", "totalScore", "driftSuccessText", "totalPoint", "star1", "star5", "finishobj",
        "emptys", "highscore", "highscoretext", "finishtotalscore", "lpsystem"})
    EXPECT_NE(dm->field(f), nullptr) << f;
  EXPECT_EQ(dm->field("lpsystem")->refKind, "lapsystem");
  EXPECT_EQ(dm->field("driftScore")->refKind, "TextLabel");
  EXPECT_NE(dm->op("starcountfunction"), nullptr);
  EXPECT_NE(dm->op("m_totalScore"), nullptr);
  EXPECT_EQ(dm->op("m_crash"), nullptr);  // private

  const ScriptType* hg = r.find("highscoreget");
  ASSERT_NE(hg, nullptr);
  EXPECT_NE(hg->field("hgstext"), nullptr);
  EXPECT_NE(hg->field("hgscore"), nullptr);
}

}  // namespace
}  // namespace drift
