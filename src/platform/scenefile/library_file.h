#pragma once
// The library file, assets/library.json: {"textures": {NAME: {...}}, "materials": {NAME: {...}}}.
// A texture is a colour, a PNG file under assets/ or a render target; a material has a colour
// and a main texture named from the textures above.
#include <string>

#include "core/material_library.h"

namespace drift {

// Parses a library's `text` (read from `file`, for messages) into `library`. False with `error`
// naming the file, the texture or material and the setting.
bool parseLibrary(const std::string& text, const std::string& file, MaterialLibrary& library,
                  std::string& error);

}  // namespace drift
