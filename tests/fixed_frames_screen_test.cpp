// A run in a window runs fixed game frames, so the autopilot's whole run on the Oval reports in
// a window what it reports headless, frames and seconds included.
#include <gtest/gtest.h>

#include <sstream>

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

TEST(FixedFramesInAWindow, TheAutopilotsRunReportsAsHeadless) {
  test::TempDir dir;
  Options o;
  o.scene = "3";
  o.autopilot = true;
  o.reportJson = true;
  o.width = 320;
  o.height = 180;
  o.store = dir.file("window");
  std::ostringstream window, err;
  ASSERT_EQ(runDrift(o, window, err,
                     [](long long f) {
                       if (f == 1) test::keepGraphicsLoaded();
                     }),
            0)
      << err.str();
  const test::RunResult headless = test::runDrift(
      "--headless --scene 3 --autopilot --report json --store " + dir.file("headless"));
  ASSERT_EQ(headless.status, 0) << headless.err;
  EXPECT_EQ(window.str(), headless.out);
}

}  // namespace
}  // namespace drift
