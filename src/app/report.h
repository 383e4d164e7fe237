#pragma once
#include <string>

namespace drift {

class Runtime;
class LocalAdService;

// The --report json object: scene, frames, seconds, objects in scene order (the player's with
// its world position), store, materials, ad placements. Never throws: text that is not UTF-8 is
// replaced, not refused.
std::string buildReport(Runtime& runtime, const LocalAdService* ads);

}  // namespace drift
