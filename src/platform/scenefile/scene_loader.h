#pragma once
// The scene loader: a parsed scene file becomes staged objects in the runtime. Two phases:
// every object reads its own data (tag, transform, components, scripts and their plain fields)
// first; parents, object references and button targets are resolved once every object exists,
// so a file may name objects in any order.
#include <string>

#include "core/runtime.h"
#include "core/script_registry.h"
#include "platform/reading/json_text.h"

namespace drift {

// Stages the objects of `root` (read from `file`, for messages). On a fault `error` names the
// file, the object and the field; what was staged is left for the caller to discard.
bool loadSceneJson(const json& root, const std::string& file, const ScriptRegistry& registry,
                   Runtime& runtime, std::string& error);

}  // namespace drift
