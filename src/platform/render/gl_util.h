#pragma once
// Small helpers over GL ES 3.0: shader programs built from GLSL ES 3.00 sources, with the
// compiler's log in the error when they fail.
#include <epoxy/gl.h>

#include <string>

namespace drift::gfx {

class ProgramCache;

// Compiles and links, or takes the program that `cache` kept for these sources; 0 with `error`
// set (naming `what`) on failure. Attribute locations come from the sources' layout qualifiers.
GLuint buildProgram(const char* what, const char* vertexSource, const char* fragmentSource,
                    std::string& error, ProgramCache* cache = nullptr);

// Gives `color` (a texture) w × h RGBA8 storage (RGB565 with `compact`) filtered by `filter`
// and clamped at its edges, and `depth` (a renderbuffer) storage of `depthFormat`, and attaches
// both to `fbo`, which it leaves bound. All three are the caller's. False when the framebuffer
// is not complete.
bool makeColorTarget(GLuint fbo, GLuint color, GLuint depth, int w, int h, GLint filter,
                     GLenum depthFormat, bool compact = false);

// A quad list's index buffer contents: 0 1 2 0 2 3 for every four vertices.
void fillQuadIndices(unsigned int* out, int quads);

}  // namespace drift::gfx
