// A run in a window runs fixed game frames, so the autopilot's whole run on the Oval reports in
// a window what it reports headless, frames and seconds included.
#include <gtest/gtest.h>

#include "support/run_drift.h"

namespace drift {
namespace {

TEST(FixedFramesInAWindow, TheAutopilotsRunReportsAsHeadless) {
  test::TempDir dir;
  const std::string run = "--scene 3 --autopilot --report json --size 320x180 --store ";
  const test::RunResult window = test::runDrift(run + dir.file("window"));
  ASSERT_EQ(window.status, 0) << window.err;
  const test::RunResult headless = test::runDrift("--headless " + run + dir.file("headless"));
  ASSERT_EQ(headless.status, 0) << headless.err;
  EXPECT_EQ(window.out, headless.out);
}

}  // namespace
}  // namespace drift
