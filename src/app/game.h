#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace drift {

// Exit statuses of drift.
enum ExitStatus { kExitDone = 0, kExitBadCommandLine = 2, kExitBadData = 3 };

// Runs drift with parsed options, a Game stepped to its end; what it prints goes to `out` and
// `err`. `beforeFrame`, when given, is called with each frame's number just before the frame runs:
// tests put a player's window events in the queue there.
int runDrift(const Options& options, std::ostream& out, std::ostream& err,
             const std::function<void(long long frame)>& beforeFrame = {});

struct CarParams;

// The line-up's cars, in order, from assets/cars/car00.json on. False with `error` naming the
// file, the object and the field on bad car data.
bool loadCarCatalog(const std::string& assets, std::vector<CarParams>& cars, std::string& error);

struct CarModel;

// The line-up's car models, one for each car of `cars`, from assets/models/car00.glb on. False
// with `error` naming the file and what is wrong when one is missing or broken.
bool loadCarModels(const std::string& assets, const std::vector<CarParams>& cars,
                   std::vector<CarModel>& models, std::string& error);

// Where assets are read from: DRIFT_ASSETS in the environment, else the source tree's.
std::string assetDir();

}  // namespace drift
