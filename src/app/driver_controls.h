#pragma once
// A line of controls from a program driving the player's car (--driver stdio): one JSON object,
// {"throttle", "brake", "steer", "handbrake", "reset"}, each optional (0 or false when left out).
#include <string>

#include "core/input_source.h"

namespace drift {

// False with `error` saying what is wrong with the line (the caller names the line).
bool parseDriverControls(const std::string& line, DriveControls& out, std::string& error);

}  // namespace drift
