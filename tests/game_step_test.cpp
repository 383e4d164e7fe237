// The game driven by hand, a step at a time, as a browser's frame callback drives it: the same
// report as the whole run of the drift command, and no heap allocation in a running scene's step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ads/ad_manager.h"
#include "app/drift_game.h"
#include "camera/chase_camera.h"
#include "core/car_lineup.h"
#include "core/runtime.h"
#include "pickups/scoring_system.h"
#include "scoring/drift_manager.h"
#include "support/allocation_counter.h"
#include "support/run_drift.h"

namespace drift {
namespace {

using nlohmann::json;

// A drift command starts with its class-wide fields as they are declared; runs in one process
// carry them over (a drift running when the last run ended, say), so each run here starts afresh.
void resetClassFields() {
  driftManager::driftPoint = 0;
  driftManager::drifting = false;
  ScoringSystem::theScore = 0;
  CarLineup::chosenCarIndex = -1;
  AdManager::runsSinceInterstitial = 0;
  AdManager::lastInterstitialAt = -1;
  ChaseCamera::chosen = false;
}

Options headless(const std::string& scene, const std::string& store) {
  Options o;
  o.headless = true;
  o.scene = scene;
  o.reportJson = true;
  o.store = store;
  return o;
}

TEST(GameStepTest, SteppedByHandReportsAsTheWholeRun) {
  const std::string demo = std::string(DRIFT_TEST_ASSETS) + "/../docs/demo.replay";
  const struct {
    const char* name;
    std::string args;  // for the drift command, beside --headless --report json --store
    bool autopilot;
    std::string replay;
    const char* scene;
  } cases[] = {
      {"autopilot on the first track", "--scene 3 --autopilot", true, "", "3"},
      {"autopilot on the last track", "--scene 7 --autopilot", true, "", "7"},
      {"the demo replay", "--replay " + demo, false, demo, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const test::RunResult whole =
        test::runDrift("--headless --report json " + c.args + " --store " + dir.file("whole"));
    ASSERT_EQ(whole.status, 0) << whole.err;

    resetClassFields();
    Options o = headless(c.scene, dir.file("stepped"));
    o.autopilot = c.autopilot;
    o.replay = c.replay;
    std::ostringstream out, err;
    Game game(o, out, err);
    ASSERT_TRUE(game.start()) << err.str();
    long long steps = 0;
    while (game.step()) {
      ++steps;
      ASSERT_FALSE(game.paused());  // headless never waits for focus
      ASSERT_EQ(game.runtime()->clock().frameCount(), game.framesRun());
    }
    ++steps;                    // the last step ran its frame and said the run is over
    EXPECT_FALSE(game.step());  // and it stays over
    ASSERT_EQ(game.finish(), 0) << err.str();
    EXPECT_EQ(out.str(), whole.out);
    EXPECT_EQ(json::parse(out.str())["frames"], steps);
  }
}

TEST(GameStepTest, ARunThatCannotStartHasNothingToStep) {
  const struct {
    const char* name;
    const char* scene;
    int status;
  } cases[] = {{"scene out of range", "99", 2}, {"missing scene file", "no-such-scene.json", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    Options o = headless(c.scene, dir.file("store"));
    o.frames = 10;
    std::ostringstream out, err;
    Game game(o, out, err);
    EXPECT_FALSE(game.start());
    EXPECT_FALSE(game.step());
    EXPECT_EQ(game.finish(), c.status);
    EXPECT_TRUE(out.str().empty());  // no report of a run that never ran
    EXPECT_NE(err.str().find(c.scene), std::string::npos) << err.str();
  }
}

TEST(GameStepTest, StepsOfARunningSceneAllocateNothing) {
  const struct {
    const char* name;
    bool autopilot, telemetry;
  } cases[] = {
      {"the autopilot", true, false},
      {"the autopilot with telemetry", true, true},
      {"the player's car with its reset watching", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    Options o = headless("3", dir.file("store"));
    o.autopilot = c.autopilot;
    if (!c.autopilot) o.frames = 1000;
    if (c.telemetry) o.telemetry = dir.file("telemetry");
    std::ostringstream out, err;
    Game game(o, out, err);
    ASSERT_TRUE(game.start()) << err.str();
    for (int f = 0; f < 60; ++f) ASSERT_TRUE(game.step());
    const long long before = test::allocationCount();
    for (int f = 60; f < 600; ++f) ASSERT_TRUE(game.step());
    EXPECT_EQ(test::allocationCount() - before, 0);
    EXPECT_EQ(game.framesRun(), 600);
  }
}

}  // namespace
}  // namespace drift
