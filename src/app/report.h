#pragma once
#include <string>

namespace drift {

class Runtime;

// The --report json object: scene, frames, seconds, objects in scene order, store.
std::string buildReport(Runtime& runtime);

}  // namespace drift
