#pragma once
// The bytes of a model file, read with a size cap and only from a regular file.
#include <cstddef>
#include <string>

namespace drift {

// Models are a few hundred kilobytes; anything far larger is not one of ours.
constexpr std::size_t kMaxModelFileBytes = std::size_t{32} << 20;

// Reads `path` whole into `bytes`. Refuses a missing file, a directory, FIFO or device, and a
// file over `limit` bytes; `why` then says which, without the path.
bool readModelFile(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& why);

}  // namespace drift
