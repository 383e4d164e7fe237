#include <iostream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/command_line.h"
#include "app/game.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // One heap for every thread: a software renderer's many workers would otherwise each keep a
  // heap of their own, with memory freed in one never reused by another (1.5 MB at peak).
  mallopt(M_ARENA_MAX, 1);
#endif
  drift::Options options;
  std::string error;
  if (!drift::parseCommandLine(argc, argv, options, error)) {
    std::cerr << "drift: " << error << "\n" << drift::usageText();
    return drift::kExitBadCommandLine;
  }
  return drift::runDrift(options, std::cout, std::cerr);
}
