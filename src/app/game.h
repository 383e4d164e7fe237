#pragma once
#include <iosfwd>

#include "app/command_line.h"

namespace drift {

// Exit statuses of drift.
enum ExitStatus { kExitDone = 0, kExitBadCommandLine = 2, kExitBadData = 3 };

// Runs drift with parsed options; what it prints goes to `out` and `err`.
int runDrift(const Options& options, std::ostream& out, std::ostream& err);

// Where assets are read from: DRIFT_ASSETS in the environment, else the source tree's.
std::string assetDir();

}  // namespace drift
