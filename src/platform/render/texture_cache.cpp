/*
 * Turns the library's textures into GL objects, held in a map keyed by the Texture's address, with
 * one white texel standing in wherever there is no picture. init() has to run first, since it
 * makes that texel and the noise and stores the settings the later uploads read. After it,
 * sample() loads an image and target() builds a framebuffer on first need, and both then answer
 * from the map. prepare() runs sample() early for a scene and sets where failed reads are
 * reported. The upload and filter helpers act on whatever is bound to GL_TEXTURE_2D, so binding
 * comes before them.
 */
#include "platform/render/texture_cache.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/diagnostics.h"
#include "platform/render/gl_util.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace drift::gfx {

namespace {

// Tiling value noise for ground and road: enough grain that large flat areas read as surfaces,
// made here so no image file is needed.
std::vector<std::uint8_t> makeNoise(int size) {
  // Sums the octaves as floats; bytes are made only at the end, once the sum of the amplitudes is
  // known. The size must be at least 4, or no octave runs and that sum stays 0.
  std::vector<float> value(static_cast<std::size_t>(size * size), 0);
  // A fixed seed gives the same grain on every run.
  std::uint32_t seed = 0x2545F491u;
  // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies in [0, 1)
  // and cannot round up to 1.
  auto random = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  float amplitude = 0.5f, total = 0;
  // Each octave doubles the lattice and has 0.6 of the weight of the one before: a size of 128
  // takes six, from 4 cells to 128.
  for (int cells = 4; cells <= size; cells *= 2) {
    std::vector<float> lattice(static_cast<std::size_t>(cells * cells));
    for (float& v : lattice) v = random();
    const float step = static_cast<float>(cells) / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const float fx = static_cast<float>(x) * step, fy = static_cast<float>(y) * step;
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        // Smoothed weights have no slope at the lattice points, so no creases show along the cell
        // edges; 0.25 becomes 0.156 and 0.5 stays 0.5.
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        // The modulo makes the picture tile. With 4 cells across 128 texels, x = 127 falls at
        // 3.97, between column 3 and column 4, which wraps to column 0.
        auto at = [&](int i, int j) {
          return lattice[static_cast<std::size_t>((j % cells) * cells + (i % cells))];
        };
        const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
        const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
        value[static_cast<std::size_t>(y * size + x)] += (top + (bottom - top) * sy) * amplitude;
      }
    total += amplitude;
    amplitude *= 0.6f;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  for (std::size_t i = 0; i < value.size(); ++i) {
    // 0.78 to 1.0, so the base colours stay close to what they say.
    const float v = 0.78f + 0.22f * (value[i] / total);
    const auto b = static_cast<std::uint8_t>(std::lround(v * 255));
    rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = b;
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

}  // namespace

// Fills the bound texture from w × h RGBA bytes, each smaller level averaged from the one above
// it. The scratch buffer is kept between calls and only grows.
void TextureCache::uploadMipmapped(int w, int h, const std::uint8_t* rgba) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // The chain is boxed down here rather than by glGenerateMipmap: a software driver builds
  // that from blits, whose shaders it compiles on first use and whose passes wake every
  // rasterizer thread, which made start-up wait about 160 ms.
  std::size_t total = 0;
  // Adds up the bytes of the smaller levels first: 4 × 2 texels need 2 × 1 and 1 × 1, so 12 bytes.
  // The buffer must have its full size before the loop below, because src and dst point into it
  // and a resize would leave them dangling.
  for (int lw = w, lh = h; lw > 1 || lh > 1;) {
    lw = lw > 1 ? lw / 2 : 1;
    lh = lh > 1 ? lh / 2 : 1;
    total += static_cast<std::size_t>(lw * lh * 4);
  }
  if (mips_.size() < total) mips_.resize(total);
  const std::uint8_t* src = rgba;
  std::uint8_t* dst = mips_.data();
  int sw = w, sh = h;
  for (int level = 1; sw > 1 || sh > 1; ++level) {
    const int dw = sw > 1 ? sw / 2 : 1, dh = sh > 1 ? sh / 2 : 1;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        const int x0 = x * 2, y0 = y * 2;
        // A side already down to 1 has no second texel, so the same one is read twice and the
        // average still divides by 4.
        const int x1 = x0 + 1 < sw ? x0 + 1 : x0, y1 = y0 + 1 < sh ? y0 + 1 : y0;
        for (int c = 0; c < 4; ++c) {
          const int sum = src[(y0 * sw + x0) * 4 + c] + src[(y0 * sw + x1) * 4 + c] +
                          src[(y1 * sw + x0) * 4 + c] + src[(y1 * sw + x1) * 4 + c];
          // Adding 2 rounds to the nearest value; four bytes of 255 give 1022 / 4 = 255, so the
          // result fits a byte.
          dst[(y * dw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
      }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, dw, dh, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst);
    src = dst;
    dst += static_cast<std::size_t>(dw * dh * 4);
    sw = dw;
    sh = dh;
  }
}

// Textures with a full chain repeat; those with a single level clamp at their edges and must not
// get a mipmap filter, since GL treats a texture with missing levels as incomplete.
void TextureCache::setFiltering(bool mipmaps) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (anisotropic_) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

bool TextureCache::init(std::string assetDir, bool anisotropic, std::string& error) {
  assetDir_ = std::move(assetDir);
  anisotropic_ = anisotropic;
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // Only level 0 exists here, hence no mipmaps.
  setFiltering(false);
  constexpr int kNoise = 128;
  const std::vector<std::uint8_t> noise = makeNoise(kNoise);
  glGenTextures(1, &noise_);
  glBindTexture(GL_TEXTURE_2D, noise_);
  uploadMipmapped(kNoise, kNoise, noise.data());
  // Has to come before the override below, as it sets the minifying filter too.
  setFiltering(true);
  // The grain is faint noise whose mip levels differ little, so blending two of them shows
  // nothing over taking the nearer one; it covers most of the screen, where the second read
  // is a cost every pixel pays on a software renderer.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  // GL holds an error until it is asked for, so this one check covers all the calls above.
  if (glGetError() != GL_NO_ERROR) {
    error = "cannot make the renderer's textures";
    return false;
  }
  return true;
}

// Needs the GL context to be current still. The names are zeroed and the map emptied, so a second
// call deletes nothing.
void TextureCache::release() {
  for (auto& [texture, e] : entries_) {
    if (e.image) glDeleteTextures(1, &e.image);
    if (e.target.picture) glDeleteTextures(1, &e.target.picture);
    if (e.target.color) glDeleteRenderbuffers(1, &e.target.color);
    if (e.target.depth) glDeleteRenderbuffers(1, &e.target.depth);
    if (e.target.fbo) glDeleteFramebuffers(1, &e.target.fbo);
  }
  entries_.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (noise_) glDeleteTextures(1, &noise_);
  white_ = noise_ = 0;
}

// Returns 0 when the file cannot be read, which sample() turns into white. Otherwise the new
// texture is left bound.
GLuint TextureCache::loadPng(const std::string& file, Diagnostics* diagnostics) {
  const std::string path = assetDir_ + "/" + file;
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds, the layout uploadMipmapped() reads.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    if (diagnostics) diagnostics->report("texture file " + file + " cannot be read");
    return 0;
  }
  // Rows stay top first, so v = 0 is the image's top edge, as the UI draws it.
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  uploadMipmapped(w, h, pixels);
  stbi_image_free(pixels);
  setFiltering(true);
  return t;
}

// The pointer is kept for files read later by sample(), so it must outlive them or be replaced by
// another call. Existing entries stay, and their files are not read again.
void TextureCache::prepare(const std::vector<const Texture*>& used, Diagnostics* diagnostics) {
  diagnostics_ = diagnostics;
  for (const Texture* t : used) sample(t);
}

// A first look can change GL state: loading binds a texture, and building a render target also
// changes the framebuffer, viewport and clear colour.
GLuint TextureCache::sample(const Texture* t) {
  if (!t) return white_;
  if (t->renderTarget) {
    const Target* target = this->target(t);
    return target && target->picture ? target->picture : white_;
  }
  if (t->file.empty()) return white_;
  auto it = entries_.find(t);
  if (it == entries_.end()) it = entries_.emplace(t, Entry{}).first;
  Entry& e = it->second;
  if (e.file != t->file) {
    // A new file (or the first look): read it once; a failure is remembered by the name too.
    if (e.image) glDeleteTextures(1, &e.image);
    e.image = loadPng(t->file, diagnostics_);
    e.file = t->file;
  }
  return e.image ? e.image : white_;
}

// Follows the cases of sample(): a plain colour is drawn with the white texel, so its colour has
// to come from here.
Color TextureCache::tint(const Texture* t) {
  if (!t || t->renderTarget || !t->file.empty()) return {};
  return t->color;
}

// The map does not move its elements as it grows, so the pointer returned holds until release().
const TextureCache::Target* TextureCache::target(const Texture* t) {
  if (!t || !t->renderTarget) return nullptr;
  auto it = entries_.find(t);
  if (it == entries_.end()) it = entries_.emplace(t, Entry{}).first;
  Target& target = it->second.target;
  const int w = t->width > 0 ? t->width : 1, h = t->height > 0 ? t->height : 1;
  // A changed size falls through: the GL names are kept, the storage is made anew and the old
  // picture is lost.
  if (target.fbo && target.width == w && target.height == h) return &target;
  if (!target.fbo) {
    glGenFramebuffers(1, &target.fbo);
    glGenRenderbuffers(1, &target.color);
    glGenRenderbuffers(1, &target.depth);
    glGenTextures(1, &target.picture);
  }
  target.width = w;
  target.height = h;
  glBindRenderbuffer(GL_RENDERBUFFER, target.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
  glActiveTexture(GL_TEXTURE0);
  makeColorTexture(target.picture, w, h, GL_LINEAR);
  // Black until its camera first draws, rather than whatever the driver left there.
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The clear reached only the renderbuffers; this copy makes the sampled picture black as well.
  keepPicture(target);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return &target;
}

// Binds the read framebuffer only, leaving the draw binding alone, and rebinds texture unit 0. The
// copy covers the whole picture because both were made at the same size.
void TextureCache::keepPicture(const Target& target) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, target.picture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, target.width, target.height);
}

}  // namespace drift::gfx
