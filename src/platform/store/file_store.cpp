#include "platform/store/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/store/user_folders.h"

namespace drift {
namespace {

constexpr std::string_view kHeader = "drift-store 1";
constexpr std::string_view kHeaderPrefix = "drift-store ";
constexpr std::string_view kEndPrefix = "end ";
// A store holds a handful of records; anything this big is not ours, and reading it whole
// could exhaust memory.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
constexpr int kMaxKeptAside = 10000;

void (*gSavedHook)() = nullptr;

std::string osReason(int err) { return std::generic_category().message(err); }

bool isLiteralKeyByte(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '\\' && c != '='; }

void appendEscapedKey(std::string& out, std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : key) {
    auto c = static_cast<unsigned char>(ch);
    if (isLiteralKeyByte(c)) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescapeKey(std::string_view text, std::string& key) {
  key.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      key += text[i];
      continue;
    }
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    int hi = hexValue(text[i + 2]);
    int lo = hexValue(text[i + 3]);
    if (hi < 0 || lo < 0) return false;
    key += static_cast<char>(hi * 16 + lo);
    i += 3;
  }
  return true;
}

std::string serialize(const PersistentStore::Map& values) {
  std::string out;
  out += kHeader;
  out += '\n';
  for (const auto& [key, value] : values) {
    appendEscapedKey(out, key);
    out += '=';
    out += std::to_string(value);
    out += '\n';
  }
  out += kEndPrefix;
  out += std::to_string(values.size());
  out += '\n';
  return out;
}

template <typename Int>
bool parseWhole(std::string_view text, Int& value, bool& outOfRange) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  outOfRange = ec == std::errc::result_out_of_range;
  return !text.empty() && ec == std::errc{} && ptr == text.data() + text.size();
}

bool parseStore(std::string_view text, PersistentStore::Map& out, std::string& why) {
  if (text.empty()) {
    why = "the file is empty";
    return false;
  }
  std::size_t headerEnd = text.find('\n');
  std::string_view header = text.substr(0, headerEnd);
  if (header != kHeader) {
    if (headerEnd == std::string_view::npos && kHeader.starts_with(text)) {
      why = "the file is truncated";
    } else {
      why = header.starts_with(kHeaderPrefix) ? "unsupported format version" : "not a store file";
    }
    return false;
  }
  // Every line we write ends with a newline, so a file that does not is cut short.
  if (text.back() != '\n') {
    why = "the file is truncated";
    return false;
  }
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || !lines.back().starts_with(kEndPrefix)) {
    why = "the end marker is missing (truncated file?)";
    return false;
  }
  std::size_t expected = 0;
  bool outOfRange = false;
  if (!parseWhole(lines.back().substr(kEndPrefix.size()), expected, outOfRange)) {
    why = "bad end marker on line " + std::to_string(lines.size());
    return false;
  }
  std::string key;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::string lineName = "line " + std::to_string(i + 1);
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      why = lineName + " has no '='";
      return false;
    }
    if (!unescapeKey(line.substr(0, eq), key)) {
      why = lineName + " has a bad escape in its key";
      return false;
    }
    std::int32_t value = 0;
    if (!parseWhole(line.substr(eq + 1), value, outOfRange)) {
      why = lineName + (outOfRange ? " has a value outside 32-bit range" : " has a bad value");
      return false;
    }
    if (!out.emplace(key, value).second) {
      why = lineName + " repeats an earlier key";
      return false;
    }
  }
  if (out.size() != expected) {
    why = "the end marker counts " + std::to_string(expected) + " entries but the file has " +
          std::to_string(out.size());
    return false;
  }
  return true;
}

enum class ReadStatus { kOk, kMissing, kFailed };

ReadStatus readWholeFile(const std::string& path, std::string& bytes, std::string& why) {
  // O_NONBLOCK so a FIFO left at the path cannot hang the game; it does nothing for files.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::kMissing;
    why = osReason(errno);
    return ReadStatus::kFailed;
  }
  ReadStatus status = ReadStatus::kOk;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = osReason(errno);
    status = ReadStatus::kFailed;
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
    status = ReadStatus::kFailed;
  }
  char buffer[8192];
  while (status == ReadStatus::kOk) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = osReason(errno);
      status = ReadStatus::kFailed;
    } else if (n == 0) {
      break;
    } else if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      why = "the file is too large";
      status = ReadStatus::kFailed;
    } else {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return status;
}

// Renames only if `to` does not exist yet. Where the C library has no such call (the web's),
// it fails as an old kernel would, and the caller looks first.
int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// Moves the unreadable file to the first free "<path>.corrupt-N", so repeated trouble never
// destroys an earlier copy the player might still want.
bool keepAside(const std::string& path, std::string& aside, std::string& why) {
  for (int n = 1; n <= kMaxKeptAside; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (renameNoReplace(path.c_str(), candidate.c_str()) == 0) {
      aside = std::move(candidate);
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) {
      why = osReason(errno);
      return false;
    }
    // The filesystem cannot rename without replacing: look first. Another process racing us
    // for the same name is far less likely than the corruption that brought us here.
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) == 0) continue;
    if (errno != ENOENT || ::rename(path.c_str(), candidate.c_str()) != 0) {
      why = osReason(errno);
      return false;
    }
    aside = std::move(candidate);
    return true;
  }
  why = "too many kept-aside copies already";
  return false;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

FileStore::FileStore(std::string path) : path_(std::move(path)) {}

FileStore::LoadResult FileStore::load(PersistentStore& store) {
  LoadResult result;
  try {
    std::string bytes;
    std::string why;
    PersistentStore::Map values;
    ReadStatus status = readWholeFile(path_, bytes, why);
    if (status == ReadStatus::kMissing ||
        (status == ReadStatus::kOk && parseStore(bytes, values, why))) {
      store.replaceAll(std::move(values));
      return result;
    }
    store.replaceAll({});
    std::string asideWhy;
    if (keepAside(path_, result.keptAsidePath, asideWhy)) {
      result.keptAside = true;
      result.warning = "store file " + path_ + " could not be read (" + why + "); kept it as " +
                       result.keptAsidePath + " and started with an empty store";
    } else {
      result.warning = "store file " + path_ + " could not be read (" + why +
                       ") nor moved aside as " + path_ + ".corrupt-N (" + asideWhy +
                       "); started with an empty store";
    }
  } catch (...) {
    // Only allocation can fail here; losing the records beats losing the game.
    store.replaceAll({});
    result.warning = "store file could not be loaded: out of memory";
  }
  return result;
}

bool FileStore::writeAtomically(const std::string& bytes, std::string& why) const {
  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      why = "creating folder " + parent.string() + ": " + ec.message();
      return false;
    }
  }
  // A unique temporary name, so two copies of the game saving at once cannot interleave.
  std::string temp = path_ + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "creating " + temp + ": " + osReason(errno);
    return false;
  }
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    why = "writing " + temp + ": " + osReason(err);
    ::unlink(temp.c_str());
    return false;
  }
  if (failBeforeRename_) {
    why = "stopped before renaming " + temp + " (test)";
    return false;
  }
  if (::rename(temp.c_str(), path_.c_str()) != 0) {
    err = errno;
    why = "renaming " + temp + " over it: " + osReason(err);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename lives in the folder; until the folder is flushed a power cut could undo it.
  std::string folder = parent.empty() ? "." : parent.string();
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    why = "opening folder " + folder + ": " + osReason(errno);
    return false;
  }
  // Some filesystems cannot flush a folder at all (EINVAL); the rename is as safe as they allow.
  bool synced = ::fsync(dirFd) == 0 || errno == EINVAL;
  err = errno;
  ::close(dirFd);
  if (!synced) {
    why = "flushing folder " + folder + ": " + osReason(err);
    return false;
  }
  return true;
}

bool FileStore::saveIfDirty(PersistentStore& store, std::string* error) {
  if (!store.dirty()) return true;
  try {
    std::string why;
    if (!writeAtomically(serialize(store.values()), why)) {
      if (error) *error = "could not save store file " + path_ + ": " + why;
      return false;
    }
  } catch (...) {
    // Out of memory while building the text: stay dirty and let a later frame try again.
    if (error) *error = "could not save store file: out of memory";
    return false;
  }
  store.markSaved();
  if (gSavedHook) gSavedHook();
  return true;
}

void FileStore::setSavedHook(void (*hook)()) { gSavedHook = hook; }

std::string FileStore::defaultPath() {
  return (std::filesystem::path(userFolder("XDG_DATA_HOME", ".local/share")) / "store").string();
}

}  // namespace drift
