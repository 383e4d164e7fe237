#include "platform/store/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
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

// The game's keys are its own text; bytes that are not UTF-8 mean the file was damaged or made
// by something else, and they could not go into a JSON report.
bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t min = 0, code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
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
    if (!isUtf8(key)) {
      why = lineName + " has a key that is not UTF-8 text";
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

// kRefused: something at the path that is not ours to read or move (a folder, a device, a
// file we may not open). kDamaged: a regular file we read that is not a good store.
enum class ReadStatus { kOk, kMissing, kDamaged, kRefused };

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// Reads the regular file at `path` whole, never opening anything else: a device can act on
// being opened, and a named pipe would wait for a writer. `identity` gets the file read, so a
// later rename can check it is still the one at the path.
ReadStatus readWholeFile(const std::string& path, std::string& bytes, std::string& why,
                         struct stat& identity) {
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0) {
    if (errno == ENOENT) return ReadStatus::kMissing;
    why = osReason(errno);
    return ReadStatus::kRefused;
  }
  if (!S_ISREG(seen.st_mode)) {
    why = kindOf(seen.st_mode);
    return ReadStatus::kRefused;
  }
  // O_NOFOLLOW and O_NONBLOCK in case something else was put there since the look.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::kMissing;
    why = errno == ELOOP ? "a symbolic link" : osReason(errno);
    return ReadStatus::kRefused;
  }
  ReadStatus status = ReadStatus::kOk;
  if (::fstat(fd, &identity) != 0) {
    why = osReason(errno);
    status = ReadStatus::kRefused;
  } else if (!S_ISREG(identity.st_mode) || identity.st_dev != seen.st_dev ||
             identity.st_ino != seen.st_ino) {
    why = "it changed while being opened";
    status = ReadStatus::kRefused;
  }
  char buffer[8192];
  while (status == ReadStatus::kOk) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Not read, so not known to be damaged: leave it where it is.
      why = osReason(errno);
      status = ReadStatus::kRefused;
    } else if (n == 0) {
      break;
    } else if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      why = "the file is too large";
      status = ReadStatus::kDamaged;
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

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The temporary files this store writes beside itself are "<name>.tmp-" and six letters or
// digits (mkostemp's pattern).
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempRandom = 6;

bool isOwnTempName(std::string_view name, std::string_view storeName) {
  if (name.size() != storeName.size() + kTempInfix.size() + kTempRandom) return false;
  if (!name.starts_with(storeName) ||
      name.substr(storeName.size(), kTempInfix.size()) != kTempInfix)
    return false;
  for (char c : name.substr(storeName.size() + kTempInfix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// A save killed before its rename leaves its temporary file; the next start clears them away.
// Only regular files of this user with exactly our temporary pattern go.
void removeStaleTemps(const std::string& path) {
  const std::filesystem::path store(path);
  const std::string storeName = store.filename().string();
  const std::string folder = store.parent_path().empty() ? "." : store.parent_path().string();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isOwnTempName(name, storeName)) continue;
    struct stat info {};
    const std::string temp = it->path().string();
    if (::lstat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
      ::unlink(temp.c_str());
  }
}

// Moves the unreadable file to the first free "<path>.corrupt-N", so repeated trouble never
// destroys an earlier copy the player might still want.
bool keepAside(const std::string& path, const struct stat& identity, std::string& aside,
               std::string& why) {
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0 || !sameFile(now, identity)) {
    why = "it changed since it was read";
    return false;
  }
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
    store.replaceAll({});
    // A link is followed once, here: saves then go beside the file it names, and the link
    // itself stays as the player made it.
    struct stat link {};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::error_code ec;
      std::filesystem::path target = std::filesystem::weakly_canonical(path_, ec);
      if (ec) {
        refuse(result, "a symbolic link that leads nowhere usable (" + ec.message() + ")");
        return result;
      }
      linkedFrom_ = path_;
      path_ = target.string();
    }
    std::string bytes;
    std::string why;
    struct stat identity {};
    PersistentStore::Map values;
    ReadStatus status = readWholeFile(path_, bytes, why, identity);
    if (status == ReadStatus::kRefused) {
      refuse(result, why);
      return result;
    }
    removeStaleTemps(path_);
    if (status == ReadStatus::kMissing ||
        (status == ReadStatus::kOk && parseStore(bytes, values, why))) {
      store.replaceAll(std::move(values));
      return result;
    }
    std::string asideWhy;
    if (keepAside(path_, identity, result.keptAsidePath, asideWhy)) {
      result.keptAside = true;
      result.warning = "store file " + shownPath() + " could not be read (" + why +
                       "); kept it as " + result.keptAsidePath + " and started with an empty store";
    } else {
      result.warning = "store file " + shownPath() + " could not be read (" + why +
                       ") nor moved aside as " + path_ + ".corrupt-N (" + asideWhy +
                       "); started with an empty store";
    }
  } catch (...) {
    // Only allocation can fail here; losing the records beats losing the game.
    store.replaceAll({});
    refused_ = true;
    result.refused = true;
    result.warning = "store file could not be loaded: out of memory; nothing will be saved";
  }
  return result;
}

std::string FileStore::shownPath() const {
  return linkedFrom_.empty() ? path_ : linkedFrom_ + ", a link to " + path_ + ",";
}

void FileStore::refuse(LoadResult& result, const std::string& why) {
  refused_ = true;
  result.refused = true;
  result.warning = "store file " + shownPath() + " cannot be used (" + why + "); left it untouched";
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
  // Something not ours may have been put at the path since the start: never replace it.
  struct stat there {};
  if (::lstat(path_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    why = "the path is now " + std::string(kindOf(there.st_mode)) + "; left it untouched";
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
  if (!store.dirty() || refused_) return true;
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
