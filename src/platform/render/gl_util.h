#pragma once
// Small helpers over GL ES 3.0: shader programs built from GLSL ES 3.00 sources, with the
// compiler's log in the error when they fail.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

namespace drift::gfx {

class ProgramCache;

// Compiles and links, or takes the program that `cache` kept for these sources; 0 with `error`
// set (naming `what`) on failure. Attribute locations come from the sources' layout qualifiers.
GLuint buildProgram(const char* what, const char* vertexSource, const char* fragmentSource,
                    std::string& error, ProgramCache* cache = nullptr);

// Gives the texture `color`, left bound, w × h RGBA8 storage (RGB565 with `compact`) filtered by
// `filter` and clamped at its edges.
void makeColorTexture(GLuint color, int w, int h, GLint filter, bool compact = false);
// Gives `color` (a texture) w × h RGBA8 storage (RGB565 with `compact`) filtered by `filter`
// and clamped at its edges, and `depth` (a renderbuffer) storage of `depthFormat`, and attaches
// both to `fbo`, which it leaves bound. All three are the caller's. False when the framebuffer
// is not complete.
bool makeColorTarget(GLuint fbo, GLuint color, GLuint depth, int w, int h, GLint filter,
                     GLenum depthFormat, bool compact = false);

// A colour channel in [0, 1] as a normalized byte.
inline std::uint8_t unitByte(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// What the effect program draws (skid marks, smoke, the cars' shadows): a point, a billboard
// corner and size (zero for a flat face), and a colour.
struct EffectVertex {
  float x, y, z;
  float cx, cy;
  float size;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(EffectVertex) == 28);

// Gives `vbo` `bytes` of storage for `usage` and lays EffectVertex out on `vao`, with `ibo` (0
// for none) its index buffer.
void setEffectLayout(GLuint vao, GLuint vbo, GLuint ibo, GLsizeiptr bytes, GLenum usage);

// A quad list's index buffer contents: 0 1 2 0 2 3 for every four vertices.
void fillQuadIndices(unsigned int* out, int quads);

}  // namespace drift::gfx
