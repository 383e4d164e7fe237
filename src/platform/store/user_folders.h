#pragma once
// Where this user's files for the game go on the device, after the XDG base directories.
#include <string>

namespace drift {

// $`variable` (an XDG base directory such as XDG_DATA_HOME) when set, else `underHome` inside
// the home folder ($HOME, or the account's own), joined with "drift".
std::string userFolder(const char* variable, const char* underHome);

}  // namespace drift
