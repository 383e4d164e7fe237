// The interface for programs that drive: --driver stdio writes the player car's state before
// each frame and reads that frame's controls; --telemetry writes the same state for every frame.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/drift_game.h"
#include "app/driver_controls.h"
#include "support/run_drift.h"

namespace drift {
namespace {

using nlohmann::json;

// What one run gave back. drive() sorts a single output stream into states and rest by how each
// line begins, so order is kept within each but not between them.
struct Exchange {
  int status = -1;
  std::vector<std::string> states;  // the state lines as written
  std::string rest, err;            // what followed them (the report), and the messages
};

// The Oval driven by `controls`, one line a frame, in-process through string streams.
Exchange drive(const std::string& controls, const test::TempDir& dir, Options o = {}) {
  // These four are set over whatever the caller passed in, so a test can vary only the other
  // options, such as frames and reportJson.
  o.headless = true;
  o.scene = "3";
  o.driver = "stdio";
  o.store = dir.file("store");
  // The streams are declared before the game and so are destroyed after it.
  std::istringstream in(controls);
  std::ostringstream out, err;
  Game game(o, out, err);
  game.setDriverInput(in);
  // A failed start() skips the frames but still reaches finish(), so the status and the messages
  // are collected in either case.
  if (game.start())
    while (game.step()) {
    }
  Exchange x;
  x.status = game.finish();
  x.err = err.str();
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can match only at the start of the line. The quote that closes the key
    // matters: a report line beginning {"frames": does not match and goes to rest.
    if (line.rfind("{\"frame\":", 0) == 0)
      x.states.push_back(line);
    else
      x.rest += line + "\n";
  }
  return x;
}

// Each copy ends in a newline, so n is exactly the number of lines the driver can read; n = 0
// gives an empty input.
std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\n";
  return s;
}

TEST(DriverInterface, StateLinesCarryTheCarAndTheControlsDriveIt) {
  test::TempDir dir;
  // The speed bounds are wide on purpose of telling pedals apart, not of pinning the physics. Two
  // rows also pass an explicit "off", once as false and once as 0, which must act like leaving the
  // key out.
  const struct {
    const char* name;
    const char* controls;
    float minSpeed, maxSpeed;  // at the last state, m/s
    int turn;                  // the heading's turn to the right: -1, 0 or 1
  } cases[] = {
      {"no controls", "{}", 0, 0.5f, 0},
      {"throttle", R"({"throttle": 1})", 6, 40, 0},
      {"throttle and steering right", R"({"throttle": 1, "steer": 1})", 3, 40, 1},
      {"throttle and steering left", R"({"throttle": 1, "steer": -1, "handbrake": false})", 3, 40,
       -1},
      {"throttle against the brake", R"({"throttle": 1, "brake": 1, "reset": 0})", 0, 2, 0},
  };
  constexpr int kFrames = 110;  // short of the wall a full lock leads to
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange x = drive(repeat(c.controls, kFrames), dir);
    ASSERT_EQ(x.status, 0) << x.err;
    // A state before every frame, and one more that found the input at its end.
    ASSERT_EQ(x.states.size(), kFrames + 1u);
    json first, last;
    for (std::size_t i = 0; i < x.states.size(); ++i) {
      const json s = json::parse(x.states[i]);
      // Frames count from 0 and the state comes before its frame, so state i is written when i
      // frames have run. The last one here is number 110.
      ASSERT_EQ(s["frame"], i);
      for (const char* v : {"position", "forward", "up", "velocity"})
        ASSERT_TRUE(s[v].is_array() && s[v].size() == 3) << v;
      for (const char* n :
           {"time", "speed", "forwardSpeed", "slipAngle", "gear", "rpm", "wheelsOnGround", "lap"})
        ASSERT_TRUE(s[n].is_number()) << n;
      for (const char* b : {"drifting", "runOver"}) ASSERT_TRUE(s[b].is_boolean()) << b;
      ASSERT_TRUE(s.contains("nextCheckpoint"));
      if (i == 0) first = s;
      last = s;
    }
    EXPECT_EQ(last["nextCheckpoint"]["name"], "Point1");
    EXPECT_TRUE(last["nextCheckpoint"]["position"].is_array());
    // 110 frames of 1/60 s have run by the last state, so its time is about 1.8333 s.
    EXPECT_NEAR(last["time"].get<double>(), kFrames / 60.0, 1e-4);
    const float speed = last["speed"];
    EXPECT_GE(speed, c.minSpeed);
    EXPECT_LE(speed, c.maxSpeed);
    EXPECT_EQ(last["wheelsOnGround"], 4);
    // Turned right when the new heading lies to the right of the old one.
    const json& a = first["forward"];
    const json& b = last["forward"];
    // The vertical part of the cross product of the two headings, which for level ones is the sine
    // of the turn. From (0, 0, 1) to (1, 0, 0) it is 1 * 1 - 0 * 0 = 1, a right turn. The 0.05
    // dead band is about 3 degrees. Past half a turn the sign would flip, so kFrames must stay
    // short enough for the car not to come round.
    const float right =
        b[0].get<float>() * a[2].get<float>() - b[2].get<float>() * a[0].get<float>();
    EXPECT_EQ(right > 0.05f ? 1 : right < -0.05f ? -1 : 0, c.turn) << right;
    EXPECT_EQ(x.rest, "");  // no report unless asked
  }
}

TEST(DriverInterface, EndsAtTheEndOfItsInputOrOfItsFrames) {
  test::TempDir dir;
  // The end of the input is only found after a state has been written, so 10 lines give 11 states.
  // A frame limit stops the run before another state is written, so 5 frames give 5.
  const struct {
    const char* name;
    int lines;
    std::optional<long long> frames;
    std::size_t states;
  } cases[] = {
      {"no input at all", 0, std::nullopt, 1},
      {"input ends first", 10, 20, 11},
      {"frames end first", 20, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.frames = c.frames;
    o.reportJson = true;
    const Exchange x = drive(repeat("{}", c.lines), dir, o);
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(x.states.size(), c.states);
    // The report counts frames run, not states written. 99 stands for no limit and only has to
    // exceed the line counts of the rows without one: min(0, 99) = 0, min(10, 20) = 10, min(20, 5)
    // = 5.
    EXPECT_EQ(json::parse(x.rest)["frames"], std::min<long long>(c.lines, c.frames.value_or(99)));
  }
}

TEST(DriverInterface, ABadLineIsBadDataNamingTheLine) {
  test::TempDir dir;
  // In turn: not JSON, not an object, out of range above and below, an unknown key, a string for a
  // number, a boolean for steer (which handbrake and reset do accept), and a blank line, which is
  // an error rather than skipped or taken as the end.
  for (const char* bad : {"not json", "[1, 2]", R"({"steer": 2})", R"({"throttle": -0.5})",
                          R"({"gas": 1})", R"({"brake": "1"})", R"({"steer": true})", ""}) {
    SCOPED_TRACE(bad);
    const Exchange x = drive("{}\n{\"throttle\": 1}\n" + std::string(bad) + "\n{}\n", dir);
    EXPECT_EQ(x.status, 3);
    EXPECT_NE(x.err.find("--driver stdio: line 3: "), std::string::npos) << x.err;
    // One state before each of the three lines read. The good fourth line gets none, as the run
    // stops at the bad one.
    EXPECT_EQ(x.states.size(), 3u);
  }
}

TEST(DriverInterface, ControlsReadAsTheCarTakesThem) {
  const struct {
    const char* line;
    DriveControls want;
  } cases[] = {
      {"{}", {}},
      {R"({"throttle": 0.5, "brake": 0.25, "steer": -1, "handbrake": 1, "reset": 0})",
       {0.5f, 0.25f, -1, 1, 0}},
      {R"({"handbrake": true, "reset": true})", {0, 0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Starting from nines shows that parsing sets all five fields: a key left out becomes 0
    // instead of keeping its old value, so no control carries over from the line before.
    DriveControls got{9, 9, 9, 9, 9};
    std::string error;
    ASSERT_TRUE(parseDriverControls(c.line, got, error)) << error;
    EXPECT_EQ(got.throttle, c.want.throttle);
    EXPECT_EQ(got.brake, c.want.brake);
    EXPECT_EQ(got.steer, c.want.steer);
    EXPECT_EQ(got.handbrake, c.want.handbrake);
    EXPECT_EQ(got.reset, c.want.reset);
  }
}

// The telemetry of a run is the state the driver would have been given, line for line.
TEST(DriverInterface, TelemetryWritesTheDriversStateForEveryFrame) {
  test::TempDir dir;
  constexpr int kFrames = 90;
  const Exchange x = drive(repeat("{}", kFrames), dir);
  ASSERT_EQ(x.status, 0) << x.err;
  // The second run has no driver at all, so it also shows that "{}" on each frame is the same as
  // no input. It gets its own store, so neither run can see what the other saved.
  const test::RunResult r =
      test::runDrift("--headless --scene 3 --frames " + std::to_string(kFrames) + " --store " +
                     dir.file("store2") + " --telemetry " + dir.file("t"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream file(dir.file("t"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // Must stop the test on a mismatch, since the loop below indexes lines up to kFrames - 1.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFrames));
  // The driven run wrote one state more, the one that met the end of its input; it has no
  // counterpart here and is not compared.
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(lines[i], x.states[i]) << "frame " << i;
}

TEST(DriverInterface, BadCommandLines) {
  // In turn: an unknown kind of driver, a driver together with the autopilot or a replay, a driver
  // without --headless, and telemetry with its file name missing or empty.
  for (std::vector<const char*> args : std::vector<std::vector<const char*>>{
           {"drift", "--headless", "--driver", "tcp"},
           {"drift", "--headless", "--driver", "stdio", "--autopilot"},
           {"drift", "--headless", "--driver", "stdio", "--replay", "x.replay"},
           {"drift", "--driver", "stdio"},
           {"drift", "--telemetry"},
           {"drift", "--telemetry", ""}}) {
    Options o;
    std::string error;
    EXPECT_FALSE(parseCommandLine(static_cast<int>(args.size()), args.data(), o, error))
        << args.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace drift
