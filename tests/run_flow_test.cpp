// A run as a player goes through it: pause and resume, retry, the next track, the garage on the
// way back, the camera choice and the pacing of interstitials. Driven headless by input
// timelines; some in this process, where the test reads what the report does not show.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "app/drift_game.h"
#include "camera/chase_camera.h"
#include "core/car_lineup.h"
#include "core/runtime.h"
#include "core/ui.h"
#include "platform/adservice/local_ad_service.h"
#include "scoring/drift_manager.h"
#include "support/report_json.h"
#include "support/run_drift.h"
#include "support/scene_builder.h"

namespace drift {
namespace {

using nlohmann::json;

// The class-wide state a run leaves behind, as a fresh program has it.
void resetClassWide() {
  CarLineup::chosenCarIndex = -1;
  ChaseCamera::chosen = false;
  AdManager::runsSinceInterstitial = 0;
  AdManager::lastInterstitialAt = -1;
  driftManager::driftPoint = 0;
  driftManager::drifting = false;
}

class RunFlow : public ::testing::Test {
 protected:
  void SetUp() override { resetClassWide(); }
  void TearDown() override { resetClassWide(); }

  // A headless game on `scene` following `timeline`, started; the test steps it.
  std::unique_ptr<Game> start(const std::string& scene, const std::string& timeline, bool autopilot,
                              long long frames) {
    std::ofstream(dir.file("flow.jsonl")) << timeline;
    Options o;
    o.headless = true;
    o.scene = scene;
    o.autopilot = autopilot;
    o.frames = frames;
    o.input = dir.file("flow.jsonl");
    o.store = dir.file("store");
    auto game = std::make_unique<Game>(o, out, err);
    EXPECT_TRUE(game->start()) << err.str();
    return game;
  }
  // Runs frames until `frame` frames have run.
  static void stepTo(Game& game, long long frame) {
    while (game.framesRun() < frame)
      if (!game.step()) break;
    ASSERT_EQ(game.framesRun(), frame);
  }
  json report(const std::string& args, const std::string& timeline) {
    std::ofstream(dir.file("flow.jsonl")) << timeline;
    auto r = test::runDrift("--headless --report json --store " + dir.file("report-store") +
                            " --input " + dir.file("flow.jsonl") + " " + args);
    std::remove(dir.file("report-store").c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? json::parse(r.out) : json::object();
  }
  static json object(const json& report, const std::string& name) {
    return test::reportObject(report, name);
  }
  static bool active(Runtime& rt, const char* name) { return rt.graph().find(name).activeSelf(); }
  static std::string text(Runtime& rt, const char* name) {
    const auto* l = rt.graph().find(name).get<TextLabel>();
    return l ? l->text() : "(no label)";
  }
  static const CarSnapshot* playerCar(Runtime& rt) {
    for (const CarSnapshot* c : rt.vehicles().carSnapshots())
      if (c->player) return c;
    return nullptr;
  }

  test::TempDir dir;
  std::ostringstream out, err;
};

TEST_F(RunFlow, RetryNextTrackAndRestartStartATrackAfreshWithTheSameCar) {
  // Each button is tapped as soon as it shows (the results come up when the autopilot's lap
  // ends); a timeline calls NEXT TRACK's operation on the last track.
  const struct {
    const char* name;
    const char* scene;
    bool autopilot;
    std::string timeline;
    std::vector<const char*> taps;
    int expectScene;
  } cases[] = {
      {"retry on the results", "3", true, "", {"RetryButton"}, 3},
      {"next track on the results", "3", true, "", {"NextTrackButton"}, 4},
      {"the last track leads to the first",
       "7",
       false,
       R"({"frame": 5, "call": {"object": "Menu", "script": "SceneMenu", "op": "NextTrack"}})",
       {},
       3},
      {"restart from the pause menu", "5", false, "", {"PauseButton", "RestartButton"}, 5},
  };
  constexpr long long kLimit = 12000;  // 200 s: past any lap and the countdown
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetClassWide();
    CarLineup::chosenCarIndex = 7;
    auto game = start(c.scene, c.timeline + "\n", c.autopilot, kLimit + 20);
    Runtime& rt = *game->runtime();
    stepTo(*game, 10);
    for (const char* name : c.taps) {
      while (!rt.graph().find(name).activeInHierarchy() && game->framesRun() < kLimit) game->step();
      SceneObject button = rt.graph().find(name);
      ASSERT_TRUE(button.activeInHierarchy()) << name << " never showed";
      button.get<UIButton>()->press();
    }
    stepTo(*game, game->framesRun() + 5);
    EXPECT_EQ(rt.activeBuildIndex(), c.expectScene);
    // The ring as a new run has it: only Point1 lit, no lap, no results, not paused.
    EXPECT_TRUE(active(rt, "Point1"));
    EXPECT_FALSE(active(rt, "Point2"));
    EXPECT_FALSE(active(rt, "startpoint"));
    EXPECT_FALSE(active(rt, "Final Game"));
    EXPECT_FALSE(active(rt, "PausePanel"));
    EXPECT_FALSE(rt.clock().paused());
    EXPECT_EQ(text(rt, "LapText"), "Lap: 0 /2");
    const CarSnapshot* car = playerCar(rt);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->resolvedIndex, 7);
  }
}

TEST_F(RunFlow, PauseStopsGameTimeAndResumeGoesOnAsIfNothingHappened) {
  // In this process: paused by the button or by the window losing the focus, nothing moves.
  for (const bool byFocus : {false, true}) {
    SCOPED_TRACE(byFocus ? "focus lost" : "pause button");
    resetClassWide();
    const std::string timeline = byFocus ? "" : "{\"frame\": 600, \"press\": \"PauseButton\"}\n";
    auto game = start("3", timeline, true, 900);
    Runtime& rt = *game->runtime();
    if (byFocus)
      game->setBeforeFrame([&rt](long long f) { rt.input().windowFocused = f < 600 || f > 610; });
    stepTo(*game, 601);
    ASSERT_TRUE(active(rt, "PausePanel"));
    EXPECT_FALSE(active(rt, "PauseButton"));
    const double time = rt.clock().time();
    const Vec3 at = playerCar(rt)->position;
    const std::string lapTime = text(rt, "LapTime"), countdown = text(rt, "Countdown");
    stepTo(*game, 900);
    EXPECT_EQ(rt.clock().time(), time);
    EXPECT_EQ(playerCar(rt)->position, at);
    EXPECT_EQ(text(rt, "LapTime"), lapTime);
    EXPECT_EQ(text(rt, "Countdown"), countdown);
    EXPECT_TRUE(active(rt, "PausePanel"));  // focus back, the menu waits for the player
  }
  // The whole run: a pause of 300 frames changes nothing but the frame count.
  const json straight = report("--scene 3 --autopilot", "");
  const json paused = report("--scene 3 --autopilot", R"({"frame": 600, "press": "PauseButton"}
{"frame": 900, "press": "ResumeButton"}
)");
  ASSERT_TRUE(straight.contains("frames"));
  ASSERT_TRUE(paused.contains("frames"));
  EXPECT_EQ(paused["frames"].get<long long>(), straight["frames"].get<long long>() + 300);
  json a = straight, b = paused;
  a.erase("frames");
  b.erase("frames");
  EXPECT_EQ(a, b);
  EXPECT_EQ(object(paused, "FinishTotal")["text"], object(straight, "FinishTotal")["text"]);
}

TEST_F(RunFlow, TheGarageOpensAtTheCarJustDriven) {
  const std::string back = R"({"frame": 5, "press": "DriveButton"}
{"frame": 10, "press": "Track1Button"}
{"frame": 40, "press": "PauseButton"}
{"frame": 45, "press": "PauseGarageButton"}
)";
  const struct {
    const char* name;
    std::string timeline;
    int shown;
  } cases[] = {
      {"two cars on", R"({"frame": 2, "press": "NextCar"}
{"frame": 3, "press": "NextCar"}
)" + back,
       2},
      {"back from the first car", "{\"frame\": 2, \"press\": \"PrevCar\"}\n" + back, 19},
      {"a car looked at but not driven", R"({"frame": 2, "press": "NextCar"}
{"frame": 5, "press": "StarParkButton"}
{"frame": 10, "press": "BackButton"}
)",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json r = report("--scene 0 --frames 60", c.timeline);
    ASSERT_EQ(r["scene"], 0);
    for (int k = 0; k < 20; ++k)
      EXPECT_EQ(object(r, "LineupCar" + std::to_string(k))["active"], k == c.shown) << k;
  }
}

TEST_F(RunFlow, TheCameraChoiceHoldsAcrossASceneLoad) {
  auto game = start("3", R"({"frame": 5, "press": "CameraButton"}
{"frame": 200, "press": "PauseButton"}
{"frame": 210, "press": "RestartButton"}
{"frame": 600, "press": "CameraButton"}
)",
                    true, 610);
  Runtime& rt = *game->runtime();
  stepTo(*game, 590);
  EXPECT_TRUE(ChaseCamera::chosen);
  SceneObject camera = rt.graph().find("MainCamera");
  ASSERT_NE(camera.script("CameraMove"), nullptr);
  EXPECT_FALSE(camera.script("CameraMove")->isEnabled());
  // Behind the car along its travel (the autopilot drives forward here), above it, near it.
  const CarSnapshot* car = playerCar(rt);
  ASSERT_NE(car, nullptr);
  const Vec3 nose = car->rotation * Vec3{0, 0, 1};
  const Vec3 back = camera.position() - car->position;
  EXPECT_LT(dot(Vec3{back.x, 0, back.z}, Vec3{nose.x, 0, nose.z}), 0);
  EXPECT_GT(back.y, 1.0f);
  EXPECT_LT(length(back), 9.0f);
  // The HUD shows the car's gear, and a car on the move.
  const std::string readout = text(rt, "Speed");
  EXPECT_NE(readout.find("GEAR " + std::to_string(car->gear)), std::string::npos) << readout;
  EXPECT_GT(std::stoi(readout), 10) << readout;
  stepTo(*game, 610);
  EXPECT_FALSE(ChaseCamera::chosen);
  EXPECT_TRUE(camera.script("CameraMove")->isEnabled());
}

TEST_F(RunFlow, InterstitialsComeOnceInThreeRunsAndTwoMinutesApart) {
  // Each offer is the end of a run, in a scene of its own: the pacing is class-wide. "x" marks
  // the offers that ask for an interstitial.
  const struct {
    const char* name;
    std::int32_t everyRuns;
    float minSeconds;
    std::vector<double> offers;  // game time of each
    const char* asks;
  } cases[] = {
      {"the third run", 3, 120, {0, 10, 20}, "..x"},
      {"the first one waits for no clock", 3, 120, {500, 501, 502}, "..x"},
      {"three more runs but too soon", 3, 120, {0, 10, 20, 30, 40, 50, 200}, "..x...x"},
      {"exactly two minutes later", 3, 120, {0, 1, 2, 3, 4, 122}, "..x..x"},
      {"a moment short of two minutes", 3, 120, {0, 1, 2, 3, 4, 121.5}, "..x..."},
      {"every run, no wait", 1, 0, {0, 0, 1}, "xxx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetClassWide();
    LocalAdService ads;
    PersistentStore store;
    Runtime rt{store};
    rt.setAds(&ads);
    rt.setServiceStage(&ads);
    std::string asked;
    int before = 0;
    for (double t : c.offers) {
      test::SceneBuilder b(rt);
      AdManager& m = b.script<AdManager>(b.object("Ads"));
      m.InterstitialAndroidAdsID = "interstitial";
      m.interstitialEveryRuns = c.everyRuns;
      m.interstitialMinSeconds = c.minSeconds;
      b.commit(3);
      rt.frame(static_cast<float>(t - rt.clock().time()));
      m.OfferInterstitial();
      int now = 0;
      for (const AdRecord& r : ads.records()) now += std::string(r.kind) == "interstitial";
      asked += now > before ? 'x' : '.';
      before = now;
    }
    EXPECT_EQ(asked, c.asks);
  }
}

}  // namespace
}  // namespace drift
