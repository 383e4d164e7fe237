#pragma once
// For the sanitizer build of tests that open a window in-process: the system's message bus and
// Mesa's driver keep allocations to the end; they are not ours.

namespace drift::test {

// Pins the graphics libraries the window loaded, so that closing the window does not unload
// them and the leak checker can still name them at exit (call it once the window is up).
void keepGraphicsLoaded();

}  // namespace drift::test
