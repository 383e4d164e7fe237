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
  // Blocks of a megabyte and more come straight from the system and go back to it when freed.
  // Left to itself the heap raises that bound to the largest block freed so far (a scene's mesh
  // while it is built, 9 MB), and then keeps the driver's megabyte blocks, made and freed many
  // times a second while Mesa's frame counter runs, among the small ones: the holes they leave
  // grow the heap a megabyte at a time, up to 5 MB over a minute. The top of the heap is kept
  // rather than handed back and fetched again every frame.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
  drift::Options options;
  std::string error;
  if (!drift::parseCommandLine(argc, argv, options, error)) {
    std::cerr << "drift: " << error << "\n" << drift::usageText();
    return drift::kExitBadCommandLine;
  }
  return drift::runDrift(options, std::cout, std::cerr);
}
