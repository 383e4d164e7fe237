#pragma once
// Readers of the built-in components a scene object can carry, by kind ("Camera", "Track",
// ...). Each reads its settings onto a new component of the object; a button is read by the
// scene loader instead, since its target is a reference resolved once every object exists.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "platform/reading/json_text.h"
#include "platform/reading/place.h"

namespace drift {

using ComponentReader = std::function<bool(const json& settings, SceneObject object, Runtime& rt,
                                           const Place& at, std::string& error)>;

// Every component kind a scene may name; the button's reader is empty.
const std::map<std::string, ComponentReader>& componentReaders();
std::vector<std::string> componentKinds();

}  // namespace drift
