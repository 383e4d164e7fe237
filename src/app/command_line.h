#pragma once
// The drift command line.
#include <optional>
#include <string>

namespace drift {

struct Options {
  std::string scene = "0";  // a build index or a scene file
  bool headless = false;
  float dt = 1.0f / 60.0f;
  std::optional<long long> frames;
  std::optional<double> seconds;
  bool autopilot = false;
  std::string input, record, replay, store;
  std::string driver;     // "stdio": a program drives the player's car through stdin and stdout
  std::string telemetry;  // a file for the player car's state at every frame
  bool reportJson = false;
  std::string screenshot;
  int width = 1280, height = 720;
  bool sized = false;  // the size was given, not the default
  float ppi = 0;       // the screen's pixels per inch as given; 0: the display's own
  bool check = false;
  bool help = false;
  bool version = false;
};

// False with `error` set on a bad command line (exit status 2).
bool parseCommandLine(int argc, const char* const* argv, Options& out, std::string& error);
const char* usageText();

}  // namespace drift
