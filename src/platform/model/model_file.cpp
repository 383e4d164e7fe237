/*
 * Reads a file through one descriptor, checking type and size on what was actually opened, and
 * hands over the bytes only when the whole read succeeded.
 */
#include "platform/model/model_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drift {

bool readModelFile(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& why) {
  // O_NONBLOCK so a FIFO left at the path cannot hang the game; it does nothing for files.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ENOENT ? "no such file" : std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = true;
  // Asks about the open descriptor, not the path, so the check holds for the very file being read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
    ok = false;
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
    ok = false;
  }
  std::string read;
  char buffer[16384];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (read.size() + static_cast<std::size_t>(n) > limit) {
      // Counted from bytes actually read, so a file that grows meanwhile is still stopped; exactly
      // limit bytes passes.
      why = "larger than the " + std::to_string(limit) + "-byte limit for a model";
      ok = false;
    } else {
      read.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (ok) bytes = std::move(read);
  return ok;
}

}  // namespace drift
