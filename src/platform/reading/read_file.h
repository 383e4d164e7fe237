#pragma once
// Reading a data file whole, for every loader.
#include <cstddef>
#include <string>

namespace drift {

// Reads the file at `path` into `text`. False with `error` set ("PATH: cannot be read").
bool readDataFile(const std::string& path, std::string& text, std::string& error);

}  // namespace drift
