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
  // Large blocks in mappings of their own, given back whole when freed. Left to itself the
  // threshold rises to the largest block freed (the scene's mesh, 9 MB), and the driver's
  // buffers and textures under it then come from the main heap, whose holes stay resident.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  drift::Options options;
  std::string error;
  if (!drift::parseCommandLine(argc, argv, options, error)) {
    std::cerr << "drift: " << error << "\n" << drift::usageText();
    return drift::kExitBadCommandLine;
  }
  return drift::runDrift(options, std::cout, std::cerr);
}
