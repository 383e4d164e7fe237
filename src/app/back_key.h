#pragma once
// The back key (Escape, the system's back, B on a pad, a timeline's "back" line): it closes the
// full-screen ad on top, or else leaves the scene for the garage.
#include "core/runtime.h"

namespace drift {

void pressBack(Runtime& rt);

}  // namespace drift
