// DRIFT_TIMING=frames: a windowed run prints, for each shown frame after the first, the real time
// since the last one and the step's own share of it; web/tests/measure.js reads these lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/game.h"
#include "support/graphics_libraries.h"
#include "support/run_drift.h"

// For the sanitizer build: see support/graphics_libraries.h.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n"
         "leak:libgallium\n";
}

namespace drift {
namespace {

constexpr long long kFrames = 20;

// The frame lines of a short windowed run with DRIFT_TIMING set to `timing` (unset when null).
std::string windowedRun(const char* timing) {
  test::TempDir dir;
  if (timing)
    ::setenv("DRIFT_TIMING", timing, 1);
  else
    ::unsetenv("DRIFT_TIMING");
  Options o;
  o.scene = "3";
  o.autopilot = true;
  o.frames = kFrames;
  o.width = 160;
  o.height = 90;
  o.store = dir.file("store");
  std::ostringstream out, err;
  const int status = runDrift(o, out, err, [](long long f) {
    if (f == 1) test::keepGraphicsLoaded();
  });
  ::unsetenv("DRIFT_TIMING");
  EXPECT_EQ(status, 0) << err.str();
  std::istringstream lines(err.str());
  std::string frames;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("drift: frame ", 0) == 0) frames += line + "\n";
  return frames;
}

TEST(FrameTimes, EachShownFrameGivesItsIntervalAndItsOwnCost) {
  const std::string frames = windowedRun("frames");
  std::istringstream lines(frames);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::istringstream words(line.substr(std::string("drift: frame ").size()));
    double interval = -1, cost = -1;
    ASSERT_TRUE(words >> interval >> cost) << line;
    EXPECT_GT(cost, 0) << line;
    // The step lies within the time since the last shown frame.
    EXPECT_LE(cost, interval) << line;
  }
  // The first shown frame has no line; a run of a third of a second shows more than one.
  EXPECT_GE(count, 1);
}

TEST(FrameTimes, NoLinesUnlessAsked) {
  EXPECT_EQ(windowedRun(nullptr), "");
  EXPECT_EQ(windowedRun("1"), "");
}

}  // namespace
}  // namespace drift
