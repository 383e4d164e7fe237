// The drift command as outside checks use it: headless runs, reports, exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_drift.h"

namespace drift {
namespace {

using nlohmann::json;
using test::runDrift;
using test::TempDir;

// Returns a copy of the first match. A miss records a non-fatal failure and hands back an empty
// object, so a caller's ["text"] on it yields null and the caller's own expectation fails too
// instead of ending the run.
json objectNamed(const json& report, const std::string& name) {
  for (const auto& o : report["objects"])
    if (o["name"] == name) return o;
  ADD_FAILURE() << "no object " << name;
  return json::object();
}

TEST(DriftCommandTest, FirstTrackAfterSixtyFramesOnAFreshStore) {
  TempDir dir;
  auto r = runDrift("--headless --scene 3 --frames 60 --report json --store " + dir.file("store"));
  // ASSERT, not EXPECT: a failed run may print no report, and parse throws on input that isn't
  // JSON.
  ASSERT_EQ(r.status, 0) << r.err;
  json report = json::parse(r.out);
  EXPECT_EQ(report["scene"], 3);
  EXPECT_EQ(report["frames"], 60);
  EXPECT_EQ(objectNamed(report, "LapText")["text"], "Lap: 0 /2");
  // No --dt is given, so this also pins the default step: sixty frames have to add up to one
  // second on the lap clock.
  EXPECT_EQ(objectNamed(report, "LapTime")["text"], "time: 0:1");
  EXPECT_EQ(objectNamed(report, "Countdown")["text"], "TIME: 179");
  EXPECT_EQ(objectNamed(report, "HighText")["text"], "HighScore: 0");
  EXPECT_EQ(objectNamed(report, "Car")["tag"], "Player");
  EXPECT_EQ(objectNamed(report, "Point1")["active"], true);
  for (std::string name :
       {"Final Game", "startpoint", "Bos", "Star1", "Star2", "Star3", "Star4", "Star5"})
    EXPECT_EQ(objectNamed(report, name)["active"], false) << name;
  for (int k = 2; k <= 10; ++k)
    EXPECT_EQ(objectNamed(report, "Point" + std::to_string(k))["active"], false) << k;
  EXPECT_TRUE(report["store"].empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("store")));  // nothing written, nothing saved
}

TEST(DriftCommandTest, EveryBuildSceneLoads) {
  auto r = runDrift("--check");
  EXPECT_EQ(r.status, 0) << r.err;
  // The count is literal, so adding or removing a build scene means changing this text as well.
  EXPECT_NE(r.out.find("8 of 8 scenes load"), std::string::npos) << r.out;
}

TEST(DriftCommandTest, BadSceneFileExitsThreeWithOneMessage) {
  TempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program under test opens it. The tests below write their files the same way.
  std::ofstream(dir.file("bad.json"))
      << R"({"objects": [{"name": "Clock", "scripts": [{"type": "sureManager", "fields": {"finalPanl": null}}]}]})";
  auto r = runDrift("--headless --frames 1 --scene " + dir.file("bad.json") + " --store " +
                    dir.file("s"));
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("bad.json: object \"Clock\", script sureManager, field \"finalPanl\""),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST(DriftCommandTest, GarbageStoreIsKeptAsideAndTheGameStarts) {
  TempDir dir;
  std::ofstream(dir.file("store"), std::ios::binary) << "\x01\x02 not a store \xff";
  auto r = runDrift("--headless --scene 3 --frames 2 --report json --store " + dir.file("store"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(dir.file("store")), std::string::npos) << r.err;
  EXPECT_TRUE(json::parse(r.out)["store"].empty());
  // The name of the copy is left open: any entry besides "store" in the directory counts, since
  // the test itself put nothing else there.
  bool keptAside = false;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    keptAside |= e.path().filename() != "store";
  EXPECT_TRUE(keptAside);
}

TEST(DriftCommandTest, BadCommandLinesExitTwo) {
  // A scene number that doesn't exist is a usage error and gives 2, unlike a bad scene file, which
  // gives 3. The last entry sets the run length twice.
  for (std::string args :
       {"--frames", "--frames -3", "--dt 0", "--size 10by10", "--report xml", "--bogus",
        "--headless --scene 99 --frames 1", "--frames 1 --seconds 1"}) {
    auto r = runDrift(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_FALSE(r.err.empty()) << args;
  }
  EXPECT_EQ(runDrift("--help").status, 0);
  EXPECT_EQ(runDrift("--version").status, 0);
}

TEST(DriftCommandTest, TimelineCallsOperationsAndRejectsBadLines) {
  TempDir dir;
  // The leading newline checks that blank lines in a timeline are skipped.
  std::ofstream(dir.file("go.jsonl")) << "\n{\"frame\": 5, \"call\": {\"object\": \"Countdown\", "
                                         "\"script\": \"sureManager\", \"op\": \"GoBack\"}}\n";
  auto r = runDrift("--headless --scene 3 --frames 10 --report json --input " +
                    dir.file("go.jsonl") + " --store " + dir.file("s"));
  ASSERT_EQ(r.status, 0) << r.err;
  // GoBack at frame 5 leaves scene 3, so the report of a 10-frame run describes scene 0: it names
  // the scene current at the end, not the one asked for.
  EXPECT_EQ(json::parse(r.out)["scene"], 0);

  // A timeline and a word its error message must contain. The last entry holds two lines whose
  // frames run 4, then 3, because frame numbers may not decrease.
  struct Bad {
    std::string line, mentions;
  } bad[] = {
      {R"({"frame": 1, "call": {"object": "Countdown", "script": "sureManager", "op": "GoHome"}})",
       "GoHome"},
      {R"({"frame": 1, "call": {"object": "Nobody", "script": "sureManager", "op": "GoBack"}})",
       "Nobody"},
      {R"({"frame": 1, "jump": true})", "expected"},
      {R"({"frame": 1, "back": false})", "back"},
      {"{\"frame\": 4, \"axes\": {\"Horizontal\": 1}}\n{\"frame\": 3, \"axes\": {\"Horizontal\": "
       "0}}",
       "goes back"},
  };
  for (const auto& b : bad) {
    // Opening the file again truncates it, so each run reads just its own case.
    std::ofstream(dir.file("bad.jsonl")) << b.line << "\n";
    auto br = runDrift("--headless --scene 3 --frames 10 --input " + dir.file("bad.jsonl") +
                       " --store " + dir.file("s"));
    EXPECT_EQ(br.status, 3) << b.line;
    EXPECT_NE(br.err.find("bad.jsonl:"), std::string::npos) << br.err;
    EXPECT_NE(br.err.find(b.mentions), std::string::npos) << br.err;
  }
}

}  // namespace
}  // namespace drift

namespace drift {
namespace {

TEST(DriftCommandTest, GaragePaintFollowsTheCarOnShowAndTheBannerLoads) {
  TempDir dir;
  // Order matters here: the body is painted while car 0 is on show, nextCar moves to car 1 at
  // frame 3, and the rim paint at frame 4 lands there. So Body0 becomes BodyPaint5, Rim1 becomes
  // RimPaint7, and the other 38 materials keep their factory names.
  std::ofstream(dir.file("paint.jsonl"))
      << R"({"frame": 2, "call": {"object": "Garage", "script": "carpaintsystem", "op": "changetexture5"}})"
      << "\n"
      << R"({"frame": 3, "call": {"object": "Lineup", "script": "CarLineup", "op": "nextCar"}})"
      << "\n"
      << R"({"frame": 4, "call": {"object": "Garage", "script": "rimpaintsystem", "op": "changetexture7"}})"
      << "\n";
  // Three simulated seconds leave the banner time to load; the next test stops after three frames
  // and finds it still requested.
  auto r = runDrift("--headless --scene 0 --seconds 3 --report json --input " +
                    dir.file("paint.jsonl") + " --store " + dir.file("s"));
  ASSERT_EQ(r.status, 0) << r.err;
  json report = json::parse(r.out);
  const json& m = report["materials"];
  for (int i = 0; i < 20; ++i) {
    std::string body = "Body" + std::to_string(i), rim = "Rim" + std::to_string(i);
    EXPECT_EQ(m[body], i == 0 ? "BodyPaint5" : "BodyFactory" + std::to_string(i)) << body;
    EXPECT_EQ(m[rim], i == 1 ? "RimPaint7" : "RimFactory" + std::to_string(i)) << rim;
  }
  ASSERT_EQ(report["ads"].size(), 1u);
  EXPECT_EQ(report["ads"][0]["kind"], "banner");
  EXPECT_EQ(report["ads"][0]["unit"], "drift-local-banner");
  EXPECT_EQ(report["ads"][0]["state"], "shown");  // loaded, and a loaded banner shows
}

TEST(DriftCommandTest, BannerIsOnlyRequestedUntilItLoads) {
  TempDir dir;
  auto r = runDrift("--headless --scene 0 --frames 3 --report json --store " + dir.file("s"));
  ASSERT_EQ(r.status, 0) << r.err;
  json ads = json::parse(r.out)["ads"];
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0]["state"], "requested");
}

}  // namespace
}  // namespace drift

namespace drift {
namespace {

TEST(DriftCommandTest, AutopilotRunsRepeatAndReplayByteForByte) {
  TempDir dir;
  // Ends in "--store " so that a path can be appended directly. The three runs get separate
  // stores, because a best score saved by one would change the report of the next.
  const std::string common = " --headless --report json --store ";
  auto first =
      runDrift("--scene 5 --autopilot --record " + dir.file("run.replay") + common + dir.file("a"));
  ASSERT_EQ(first.status, 0) << first.err;
  auto second = runDrift("--scene 5 --autopilot" + common + dir.file("b"));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(first.out, second.out);
  auto replay = runDrift("--replay " + dir.file("run.replay") + common + dir.file("c"));
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(first.out, replay.out);

  // The run ended with the results, and a second run on the same store starts from that best.
  json report = json::parse(first.out);
  EXPECT_EQ(objectNamed(report, "Final Game")["active"], true);
  const int best = report["store"]["highscore"];
  EXPECT_GT(best, 0);
  auto again = runDrift("--scene 5 --headless --frames 2 --report json --store " + dir.file("a"));
  EXPECT_EQ(objectNamed(json::parse(again.out), "HighText")["text"],
            "HighScore: " + std::to_string(best));
}

}  // namespace
}  // namespace drift
