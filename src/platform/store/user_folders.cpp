/*
 * Picks a base folder from the environment or the account record and returns only a path string;
 * no directory is created here.
 */
#include "platform/store/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace drift {

std::string userFolder(const char* variable, const char* underHome) {
  const char* base = std::getenv(variable);
  if (base && *base) return (std::filesystem::path(base) / "drift").string();
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = ::getpwuid(::getuid());
    // Without a usable account entry, the path is relative to the working directory.
    home = user && user->pw_dir && *user->pw_dir ? user->pw_dir : ".";
  }
  return (std::filesystem::path(home) / underHome / "drift").string();
}

}  // namespace drift
