#pragma once
// GL textures for the library's textures: images read from PNG files under the asset folder,
// render targets with their framebuffers, and a white texel for plain colours (their colour is
// a tint). Made when a scene is built, or the first time a texture is seen; looked up after that
// without allocating.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/material_library.h"

namespace drift {
class Diagnostics;
}

namespace drift::gfx {

// Two colours multiplied, channel by channel: a texture's tint by a material's colour.
inline Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

class TextureCache {
 public:
  // A camera draws into `fbo` (a colour and a depth renderbuffer) and its picture is copied to
  // `picture`, which is what gets sampled. A software renderer holds a texture it drew into as
  // in use by its finished frames until it reuses them, and reading such a texture makes it
  // wait for everything drawn so far, halfway through the screen: a texture only ever copied
  // into is read without waiting.
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0, picture = 0;
    int width = 0, height = 0;
  };

  bool init(std::string assetDir, bool anisotropic, std::string& error);
  void release();

  // A new scene: reads the files of `used` (the textures its content draws with). Any other
  // texture (one the GUI draws, a paint picked later) is read, and a camera's picture made, the
  // first time it is needed: a scene holds what it shows, not every paint and picture of the
  // library. Files that cannot be read are reported to `diagnostics` when first read.
  void prepare(const std::vector<const Texture*>& used, Diagnostics* diagnostics);

  // What to sample for `t`: its image, its camera's picture, or white (plain colour, or none).
  GLuint sample(const Texture* t);
  // The tint that goes with sample(): the plain colour, or white for pictures.
  static Color tint(const Texture* t);
  // The framebuffer a camera renders `t` into, sized from the texture.
  const Target* target(const Texture* t);
  // After the camera drew into the target: what it drew becomes the picture that is sampled.
  static void keepPicture(const Target& target);

  GLuint white() const { return white_; }
  GLuint noise() const { return noise_; }

 private:
  struct Entry {
    GLuint image = 0;
    std::string file;  // what `image` was read from
    Target target;
  };
  GLuint loadPng(const std::string& file, Diagnostics* diagnostics);
  // Uploads `rgba` with its whole mipmap chain to the bound texture.
  void uploadMipmapped(int w, int h, const std::uint8_t* rgba);
  void setFiltering(bool mipmaps);

  std::string assetDir_;
  bool anisotropic_ = false;
  Diagnostics* diagnostics_ = nullptr;  // the scene's, from prepare()
  GLuint white_ = 0, noise_ = 0;
  std::unordered_map<const Texture*, Entry> entries_;
  std::vector<std::uint8_t> mips_;  // the smaller levels while they are made
};

}  // namespace drift::gfx
