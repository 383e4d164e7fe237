// The game as a player meets it, driven headless by input timelines and checked on the report:
// buttons are pressed by name as a tap would press them.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/report_json.h"
#include "support/run_drift.h"

namespace drift {
namespace {

using nlohmann::json;

class GameFlow : public ::testing::Test {
 protected:
  json run(const std::string& args, const std::string& timeline) {
    std::ofstream(dir.file("flow.jsonl")) << timeline;
    auto r = test::runDrift("--headless --report json --store " + dir.file("store") + " --input " +
                            dir.file("flow.jsonl") + " " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? json::parse(r.out) : json::object();
  }
  static json object(const json& report, const std::string& name) {
    return test::reportObject(report, name);
  }
  test::TempDir dir;
};

TEST_F(GameFlow, GaragePaintAndResetByTheSwatchButtons) {
  json r = run("--scene 0 --frames 30",
               R"({"frame": 2, "press": "BodySwatch3"}
{"frame": 3, "press": "RimSwatch9"}
{"frame": 4, "press": "NextCar"}
{"frame": 5, "press": "BodySwatch26"}
{"frame": 6, "press": "BodySwatch4"}
{"frame": 7, "press": "PrevCar"}
{"frame": 8, "press": "RimReset"}
)");
  const json& m = r["materials"];
  EXPECT_EQ(m["Body0"], "BodyPaint3");
  EXPECT_EQ(m["Rim0"], "RimFactory0");  // painted, then reset
  EXPECT_EQ(m["Body1"], "BodyPaint4");  // the later swatch wins
  EXPECT_EQ(m["Rim1"], "RimFactory1");
}

TEST_F(GameFlow, GarageToTrackToFinishAndBackShowsTheNewBest) {
  // The oval's lap takes the autopilot about 134 s (8040 frames); the press waits well past it.
  json r = run("--scene 0 --autopilot --frames 9020",
               R"({"frame": 5, "press": "DriveButton"}
{"frame": 45, "press": "Track1Button"}
{"frame": 9000, "press": "GarageButton"}
)");
  ASSERT_EQ(r["scene"], 0);
  const int best = r["store"]["highscore"];
  EXPECT_GT(best, 0);
  EXPECT_EQ(object(r, "BestScore")["text"], "HighScore: " + std::to_string(best));
  // One run is too few for an interstitial: only the garage's banners were asked for.
  for (const auto& ad : r["ads"]) EXPECT_EQ(ad["kind"], "banner");
}

TEST_F(GameFlow, BackClosesTheAdOnTopFirstThenLeavesForTheGarage) {
  // The garage's rewarded ad shows as soon as it loads and stays on top into the track choice.
  const std::string adOnTop = R"({"frame": 2, "press": "WatchAdButton"}
{"frame": 30, "press": "DriveButton"}
{"frame": 40, "back": true}
)";
  json r = run("--scene 0 --frames 60", adOnTop);
  EXPECT_EQ(r["scene"], 1);
  ASSERT_GE(r["ads"].size(), 2u);
  EXPECT_EQ(r["ads"][1]["kind"], "rewarded");
  EXPECT_EQ(r["ads"][1]["state"], "closed");
  json left = run("--scene 0 --frames 60", adOnTop + R"({"frame": 45, "back": true}
)");
  EXPECT_EQ(left["scene"], 0);
  json garage = run("--scene 0 --frames 10", R"({"frame": 2, "back": true})");
  EXPECT_EQ(garage["scene"], 0);
}

TEST_F(GameFlow, CountdownRunsOutAndTheTimeUpPanelLeadsBack) {
  json ended = run("--scene 3 --frames 10790", "");
  EXPECT_EQ(object(ended, "TimeUp")["active"], true);
  EXPECT_EQ(object(ended, "DriveControls")["active"], false);
  EXPECT_EQ(object(ended, "MiniMapCamera")["active"], false);
  json back = run("--scene 3 --frames 10800", R"({"frame": 10795, "press": "TimeUpGarage"})");
  EXPECT_EQ(back["scene"], 0);
}

TEST_F(GameFlow, StarParkMoverCollectsTheStars) {
  // Out to the ring of stars, a quarter turn, then once round it.
  json r = run("--scene 2 --frames 700",
               R"({"frame": 0, "axes": {"Vertical": 1, "Horizontal": 0}}
{"frame": 72, "axes": {"Vertical": 0, "Horizontal": 1}}
{"frame": 162, "axes": {"Vertical": 1, "Horizontal": 0.7958}}
{"frame": 640, "axes": {"Vertical": 0, "Horizontal": 0}}
)");
  int left = 0;
  for (const auto& o : r["objects"]) left += o["tag"] == "star";
  EXPECT_EQ(left, 0);
  EXPECT_EQ(object(r, "ScoreText")["text"], "SCORE:  400");
}

}  // namespace
}  // namespace drift
