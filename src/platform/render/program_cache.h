#pragma once
// Linked shader programs kept on the device between runs, so that a start loads them instead of
// compiling GLSL: on a software renderer the compiler's state alone is megabytes that stay for
// the whole run, and compiling is most of the renderer's start. A kept program is tied to its
// sources and to the GL renderer and version that made it. The cache holds nothing that cannot
// be made again: a file the driver refuses (after a driver update, say) or that is damaged is
// compiled afresh and written over, without a word.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace drift::gfx {

class ProgramCache {
 public:
  // No folder: nothing is kept.
  ProgramCache() = default;
  explicit ProgramCache(std::string folder) : folder_(std::move(folder)) {}

  bool enabled() const { return !folder_.empty() && formats_ > 0; }
  // With the context current: which driver the programs are for, and whether it can hand
  // programs out at all.
  void setDriver(std::string_view rendererAndVersion);

  // The program kept for these sources, linked, or 0.
  GLuint load(const char* vertexSource, const char* fragmentSource);
  // Keeps a linked program (made with the retrievable hint); a failure to write is ignored.
  void save(const char* vertexSource, const char* fragmentSource, GLuint program);

  int loaded() const { return loaded_; }
  int saved() const { return saved_; }

  // $XDG_CACHE_HOME/drift/shaders, else $HOME/.cache/drift/shaders.
  static std::string defaultFolder();

 private:
  std::uint64_t key(const char* vertexSource, const char* fragmentSource) const;
  std::string fileFor(std::uint64_t key) const;

  std::string folder_;
  std::string driver_;
  GLint formats_ = 0;
  int loaded_ = 0, saved_ = 0;
};

}  // namespace drift::gfx
