#pragma once
#include "core/script_registry.h"

namespace drift {

// Every script type of the game, by name.
void registerGameScripts(ScriptRegistry& registry);

}  // namespace drift
