#pragma once
// Part of `drift --check`: every texture file the library names is there and can be read, so a
// missing picture shows at check time rather than as a blank car in a window.
#include <ostream>
#include <string>

#include "core/material_library.h"

namespace drift {

// Writes one line to `err` per texture file that cannot be read; returns how many.
int checkTextureFiles(const MaterialLibrary& library, const std::string& assetDir,
                      std::ostream& err);

}  // namespace drift
