/*
 * Turns the argument list into Options, or into one error message. A single loop matches each
 * argument by name, takes its value where it needs one and checks it before storing it. Rules that
 * involve two options wait until the loop is over, so the order on the line does not matter to
 * them. The number parsers accept a text only when all of it is a number, and the ranges are
 * checked by the option that uses it.
 */
#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace drift {

// The parser does not read this text: a new option, default or limit has to be changed in both
// places.
const char* usageText() {
  return "usage: drift [--scene N|FILE] [--headless] [--dt S] [--frames N | --seconds S] "
         "[--autopilot]\n"
         "             [--input FILE] [--record FILE] [--replay FILE] [--store FILE] [--report "
         "json]\n"
         "             [--screenshot PNG] [--size WxH] [--check] [--help] [--version]\n"
         "             [--driver stdio] [--telemetry FILE] [--ppi N]\n"
         "\n"
         "  --scene N|FILE   scene to start in, by build index or file (default 0)\n"
         "  --headless       no window; every frame advances by --dt\n"
         "  --dt S           headless frame step in seconds (default 1/60)\n"
         "  --frames N       stop after N frames\n"
         "  --seconds S      stop after S seconds of game time\n"
         "  --autopilot      the autopilot drives the player's car\n"
         "  --input FILE     apply a JSON Lines timeline of inputs\n"
         "  --record FILE    save this run's inputs\n"
         "  --replay FILE    replay saved inputs\n"
         "  --store FILE     the persistent store's file\n"
         "  --report json    print a JSON report at exit\n"
         "  --screenshot PNG save the last frame as PNG and exit\n"
         "  --size WxH       window size in pixels (default 1280x720)\n"
         "  --ppi N          the screen's pixels per inch, for 9 mm touch targets (default: the\n"
         "                   display's own)\n"
         "  --driver stdio   a program drives: the car's state out, a line of controls in, "
         "each frame\n"
         "  --telemetry FILE write the car's state for every frame\n"
         "  --check          load every scene of the build list and report every error\n"
         "  --help           this text\n"
         "  --version        the version\n";
}

namespace {

// A step under a microsecond takes a million frames for each second of game time, and one over
// a second is no longer a frame. A billion frames is 190 days at 60 a second.
constexpr float kMinStep = 1e-6f, kMaxStep = 1.0f;
constexpr long long kMaxFrames = 1'000'000'000;
constexpr double kMaxSeconds = 1e7;
// From a wall screen's to past the densest phone's.
constexpr double kMinPpi = 50, kMaxPpi = 1000;

// The pointer must reach the end, so "60fps" fails although 60 was read. Empty text and values too
// large for long long fail through the error code.
bool parseLong(std::string_view s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// strtod, as the web's standard library has no floating-point from_chars, held to from_chars'
// syntax: no leading space or '+', no hexadecimal.
bool parseDouble(std::string_view s, double& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])) || s[0] == '+' ||
      s.find_first_of("xX") != std::string_view::npos)
    return false;
  // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
  const std::string text(s);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // The end test refuses trailing text such as "1.5s", ERANGE refuses 1e999, and isfinite refuses
  // "inf" and "nan", which strtod accepts.
  return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(out);
}

}  // namespace

// Stops at the first bad argument and returns false with error set. Options before it have already
// been written to o, so o is complete only when the result is true. A repeated option keeps its
// last value, and --help does not end the parse: a bad argument after it still fails.
bool parseCommandLine(int argc, const char* const* argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it. The next argument is
    // taken whatever it looks like: "--dt -1" reaches the range check and gets that message.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      // The assignment binds tighter than the comma, so this stores the message and then returns
      // false. The other refusals below use the same form.
      if (v.empty()) return error = "--scene needs a build index or a file", false;
      o.scene = v;
    } else if (a == "--dt") {
      double d;
      if (!value(v)) return false;
      // Checked as the float the game steps with: 1e-300 is above 0 as a double but 0 as a float.
      const float step = parseDouble(v, d) ? static_cast<float>(d) : 0.0f;
      // Text that did not parse arrives as 0, below kMinStep, so one test covers both failures.
      // The lower limit itself passes, since "0.000001" rounds to the same float as 1e-6f.
      if (!(step >= kMinStep && step <= kMaxStep))
        return error = "--dt: expected seconds from 0.000001 to 1, got \"" + std::string(v) + "\"",
               false;
      o.dt = step;
    } else if (a == "--frames") {
      long long n;
      if (!value(v)) return false;
      // The parse comes first because n has no value until it succeeds. A minus sign parses, so
      // negatives need their own test.
      if (!parseLong(v, n) || n < 0 || n > kMaxFrames)
        return error = "--frames: expected a whole number from 0 to " + std::to_string(kMaxFrames) +
                       ", got \"" + std::string(v) + "\"",
               false;
      o.frames = n;
    } else if (a == "--seconds") {
      double s;
      if (!value(v)) return false;
      if (!parseDouble(v, s) || s < 0 || s > kMaxSeconds)
        return error = "--seconds: expected seconds from 0 to " +
                       std::to_string(static_cast<long long>(kMaxSeconds)) + ", got \"" +
                       std::string(v) + "\"",
               false;
      o.seconds = s;
    } else if (a == "--input" || a == "--record" || a == "--replay" || a == "--store" ||
               a == "--screenshot") {
      if (!value(v)) return false;
      if (v.empty()) return error = std::string(a) + " needs a file", false;
      // The last branch takes whatever is left: an option added to the condition above but not to
      // this chain would overwrite o.screenshot.
      std::string& dst = a == "--input"    ? o.input
                         : a == "--record" ? o.record
                         : a == "--replay" ? o.replay
                         : a == "--store"  ? o.store
                                           : o.screenshot;
      dst = v;
    } else if (a == "--driver") {
      if (!value(v)) return false;
      if (v != "stdio")
        return error = "--driver: the only driver is stdio, got \"" + std::string(v) + "\"", false;
      o.driver = v;
    } else if (a == "--telemetry") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--telemetry needs a file", false;
      o.telemetry = v;
    } else if (a == "--report") {
      if (!value(v)) return false;
      if (v != "json")
        return error = "--report: the only format is json, got \"" + std::string(v) + "\"", false;
      o.reportJson = true;
    } else if (a == "--ppi") {
      double d;
      if (!value(v)) return false;
      if (!parseDouble(v, d) || !(d >= kMinPpi && d <= kMaxPpi))
        return error = "--ppi: expected pixels per inch from 50 to 1000, got \"" + std::string(v) +
                       "\"",
               false;
      o.ppi = static_cast<float>(d);
    } else if (a == "--size") {
      if (!value(v)) return false;
      // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves "720x2",
      // which parseLong refuses.
      auto x = v.find('x');
      long long w, h;
      if (x == std::string_view::npos || !parseLong(v.substr(0, x), w) ||
          !parseLong(v.substr(x + 1), h) || w < 1 || h < 1 || w > 16384 || h > 16384)
        return error = "--size: expected WxH in pixels, got \"" + std::string(v) + "\"", false;
      // The limit of 16384 was checked above, so the narrowing to int loses nothing.
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      // Tells a requested 1280x720 from the default; the browser's main holds the canvas at a size
      // only when this is set.
      o.sized = true;
    } else {
      return error = "unknown option \"" + std::string(a) + "\"", false;
    }
  }
  if (o.frames && o.seconds) return error = "--frames and --seconds exclude each other", false;
  // Whichever came first on the line, the frames they make must stay countable.
  if (o.seconds && *o.seconds / o.dt > static_cast<double>(kMaxFrames))
    return error =
               "--seconds at this --dt makes more than " + std::to_string(kMaxFrames) + " frames",
           false;
  if (!o.input.empty() && !o.replay.empty())
    return error = "--input and --replay exclude each other", false;
  // --input is not excluded here, so a timeline may accompany a driver.
  if (!o.driver.empty() && (o.autopilot || !o.replay.empty()))
    return error = "--driver excludes --autopilot and --replay", false;
  if (!o.driver.empty() && !o.headless) return error = "--driver needs --headless", false;
  return true;
}

}  // namespace drift
