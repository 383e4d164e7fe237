#include "platform/reading/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace drift {

bool readDataFile(const std::string& path, std::size_t maxBytes, std::string& text,
                  std::string& error) {
  // Opened without blocking and checked on the open descriptor, so a FIFO at the path (or one
  // swapped in after a look at the name) can neither hang the game nor be read from.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return error = path + ": cannot be read", false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return error = path + ": not a regular file", false;
  }
  // Read in chunks up to one byte past the cap, so a file that grows while read is caught too.
  std::string out;
  char chunk[1 << 16];
  bool failed = false;
  while (out.size() <= maxBytes) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (failed) return error = path + ": cannot be read", false;
  if (out.size() > maxBytes)
    return error = path + ": larger than " + std::to_string(maxBytes) +
                   " bytes, the most this kind of file may hold",
           false;
  text = std::move(out);
  return true;
}

}  // namespace drift
