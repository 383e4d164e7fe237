/*
 * Turns one line of JSON text into a frame's controls, checking each key and value and stopping at
 * the first bad one with a message.
 */
#include "app/driver_controls.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace drift {

bool parseDriverControls(const std::string& line, DriveControls& out, std::string& error) {
  using nlohmann::json;
  const json j = json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "expected a JSON object of controls";
    return false;
  }
  // The game passes the same object every frame, so a control left out must go back to its
  // default, not keep the last line's value.
  out = DriveControls{};
  for (const auto& [key, value] : j.items()) {
    float* field = key == "throttle"    ? &out.throttle
                   : key == "brake"     ? &out.brake
                   : key == "steer"     ? &out.steer
                   : key == "handbrake" ? &out.handbrake
                   : key == "reset"     ? &out.reset
                                        : nullptr;
    if (!field) {
      error = "unknown control \"" + key + "\"";
      return false;
    }
    if (value.is_boolean()) {
      *field = value.get<bool>() ? 1.0f : 0.0f;
      // These two work as switches, so true passes as 1; "throttle": true is an error.
      if (key == "reset" || key == "handbrake") continue;
      error = "\"" + key + "\" must be a number";
      return false;
    }
    // NAN fails both comparisons below, so a string or null gets the same range error as 1.5.
    const double v = value.is_number() ? value.get<double>() : NAN;
    const double low = key == "steer" ? -1 : 0;
    if (!(v >= low && v <= 1)) {
      error = "\"" + key + "\" must be a number from " + (key == "steer" ? "-1" : "0") + " to 1";
      return false;
    }
    *field = static_cast<float>(v);
  }
  return true;
}

}  // namespace drift
