/*
 * Keeps linked GL programs as files, one for each hash of driver and sources, and hands them back
 * on a later run. setDriver() must come before load() and save(), since it supplies both the
 * driver part of the key and the format count that enabled() tests. load() answers 0 for whatever
 * it cannot use, which tells the caller to compile; save() then replaces the file under the same
 * name.
 */
#include "platform/render/program_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/store/user_folders.h"

namespace drift::gfx {

namespace {

// Eight characters without a closing zero, so it is compared and copied by size, not as a string.
constexpr char kMagic[8] = {'D', 'R', 'F', 'T', 'P', 'R', 'G', '1'};
// Far above any program of ours; a longer length is a damaged file.
constexpr std::uint32_t kMaxBinary = 16u << 20;

// Written and read as raw bytes, 8 + 8 + 4 + 4 = 24 without padding. Changing the fields calls for
// another kMagic, so that files in the old layout are turned away.
struct Header {
  char magic[8];
  std::uint64_t key;
  std::uint32_t format;
  std::uint32_t length;
};

std::uint64_t fnv1a(std::uint64_t h, std::string_view s) {
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h ^ 0xffu;  // a separator, so "ab"+"c" and "a"+"bc" differ
}

}  // namespace

void ProgramCache::setDriver(std::string_view rendererAndVersion) {
  driver_ = std::string(rendererAndVersion);
  // A new cache also starts at 0, so a folder alone does not enable it; without a folder GL is not
  // asked.
  formats_ = 0;
  if (!folder_.empty()) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats_);
}

// The hash runs on through all three strings, so a new driver version or an edited shader leads to
// another file name and the old file is simply not found.
std::uint64_t ProgramCache::key(const char* vertexSource, const char* fragmentSource) const {
  std::uint64_t h = 14695981039346656037ull;
  h = fnv1a(h, driver_);
  h = fnv1a(h, vertexSource);
  return fnv1a(h, fragmentSource);
}

std::string ProgramCache::fileFor(std::uint64_t key) const {
  // Sixteen hex digits with leading zeros: key 0x1f becomes 000000000000001f.bin, 20 characters
  // and the closing zero.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(key));
  return (std::filesystem::path(folder_) / name).string();
}

GLuint ProgramCache::load(const char* vertexSource, const char* fragmentSource) {
  if (!enabled()) return 0;
  const std::uint64_t k = key(vertexSource, fragmentSource);
  std::ifstream in(fileFor(k), std::ios::binary);
  if (!in) return 0;
  Header h{};
  // The length is checked before it sizes the buffer, and the stored key must match as well as the
  // file's name.
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h) ||
      std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.key != k || h.length == 0 ||
      h.length > kMaxBinary)
    return 0;
  std::vector<char> binary(h.length);
  // The file must end exactly where the header says: too few bytes fail the read, extra ones fail
  // the peek.
  if (!in.read(binary.data(), static_cast<std::streamsize>(binary.size())) ||
      in.peek() != std::char_traits<char>::eof())
    return 0;
  const GLuint program = glCreateProgram();
  glProgramBinary(program, h.format, binary.data(), static_cast<GLsizei>(binary.size()));
  GLint ok = 0;
  // The driver reports a refused binary as a failed link, so this status decides, not the errors
  // drained below.
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // A format the driver no longer speaks raises an error besides; it must not linger.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!ok) {
    glDeleteProgram(program);
    return 0;
  }
  ++loaded_;
  return program;
}

void ProgramCache::save(const char* vertexSource, const char* fragmentSource, GLuint program) {
  if (!enabled()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  // A length of 0 means the driver has no binary to give for this program.
  if (length <= 0 || static_cast<std::uint32_t>(length) > kMaxBinary) return;
  std::vector<char> binary(static_cast<std::size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, binary.data());
  if (glGetError() != GL_NO_ERROR || written <= 0) return;
  const std::uint64_t k = key(vertexSource, fragmentSource);
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = k;
  h.format = format;
  // The count the driver actually wrote, which is what load() will expect to find after the
  // header.
  h.length = static_cast<std::uint32_t>(written);
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return;
  // Written aside and renamed into place, so a run starting meanwhile never reads half a file.
  const std::string file = fileFor(k);
  // The process id keeps two runs saving the same program out of each other's temporary file, and
  // the shared folder keeps the rename within one file system.
  const std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(binary.data(), written);
    // An earlier failed write also shows here, so a full disk leaves the previous file in place.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temporary, ec);
      return;
    }
  }
  // The block above has closed the stream by now, so the whole file is written before it takes its
  // final name.
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return;
  }
  ++saved_;
}

std::string ProgramCache::defaultFolder() {
  return (std::filesystem::path(userFolder("XDG_CACHE_HOME", ".cache")) / "shaders").string();
}

}  // namespace drift::gfx
