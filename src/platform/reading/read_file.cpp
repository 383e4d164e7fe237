#include "platform/reading/read_file.h"

#include <filesystem>
#include <fstream>

namespace drift {

bool readDataFile(const std::string& path, std::size_t maxBytes, std::string& text,
                  std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return error = path + ": cannot be read", false;
  if (!std::filesystem::is_regular_file(status))
    return error = path + ": not a regular file", false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = path + ": cannot be read", false;
  // Read in chunks up to one byte past the cap, so a file that grows while read is caught too.
  std::string out;
  std::string chunk(std::size_t{1} << 16, '\0');
  while (out.size() <= maxBytes &&
         in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())).gcount() > 0)
    out.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return error = path + ": cannot be read", false;
  if (out.size() > maxBytes)
    return error = path + ": larger than " + std::to_string(maxBytes) +
                   " bytes, the most this kind of file may hold",
           false;
  text = std::move(out);
  return true;
}

}  // namespace drift
