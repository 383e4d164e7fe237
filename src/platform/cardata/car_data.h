#pragma once
// Car data files (assets/cars/carNN.json): a "name" and one object per section of CarParams,
// each field named as in the struct. A field left out keeps line-up car 0's value.
#include <string>

#include "vehicle/car_params.h"

namespace drift {

// Reads a car's data. On any fault (unreadable file, bad JSON, an unknown section or field, a
// value of the wrong type or out of its range) `out` is left as it was and `error` holds one
// message naming the file, the car (or the section when the name itself is at fault) and the
// field, with the nearest correct name when there is one.
bool loadCarParams(const std::string& path, CarParams& out, std::string& error);
// The same from the file's text, named `path` in messages: no file system, for fuzzing.
bool parseCarParams(const std::string& text, const std::string& path, CarParams& out,
                    std::string& error);

}  // namespace drift
