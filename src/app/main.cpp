#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/game.h"

int main(int argc, char** argv) {
  drift::Options options;
  std::string error;
  if (!drift::parseCommandLine(argc, argv, options, error)) {
    std::cerr << "drift: " << error << "\n" << drift::usageText();
    return drift::kExitBadCommandLine;
  }
  return drift::runDrift(options, std::cout, std::cerr);
}
