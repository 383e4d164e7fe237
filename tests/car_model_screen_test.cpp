// A run in a window reads a car's model when a scene first shows that car: a missing or broken
// model the scene shows stops the run with exit 3, naming the file and what is wrong; one that no
// scene of the run shows is never read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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

TEST(CarModelsInAWindow, AModelIsReadWhenAScenesCarFirstShows) {
  struct Case {
    const char* scene;
    const char* model;
    const char* bytes;  // null: the file is gone
    int status;
    const char* says;  // in the message, after the file's path; null: no message
  } cases[] = {
      // The garage's line-up shows every car.
      {"0", "car05.glb", nullptr, 3, ": cannot be read"},
      // A track shows the player's car (the first, in a fresh store), and no other.
      {"3", "car00.glb", "glTF but not really", 3, ": bad glTF binary"},
      {"3", "car05.glb", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    const std::string assets = tmp.file("assets");
    std::filesystem::copy(DRIFT_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
    const std::string model = assets + "/models/" + c.model;
    std::filesystem::remove(model);
    if (c.bytes) std::ofstream(model, std::ios::binary) << c.bytes;
    setenv("DRIFT_ASSETS", assets.c_str(), 1);
    Options o;
    o.scene = c.scene;
    o.frames = 3;
    o.width = 320;
    o.height = 180;
    o.store = tmp.file("store");
    std::ostringstream out, err;
    const int status = runDrift(o, out, err, [](long long f) {
      if (f == 0) test::keepGraphicsLoaded();  // a run stopped by a model ends in frame 0
    });
    unsetenv("DRIFT_ASSETS");
    EXPECT_EQ(status, c.status) << c.scene << " " << c.model << ": " << err.str();
    if (c.says)
      EXPECT_NE(err.str().find(model + c.says), std::string::npos) << err.str();
    else
      EXPECT_EQ(err.str().find(".glb"), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace drift
