#pragma once
// The web's stand-in for libepoxy: WebGL 2 is OpenGL ES 3.0, whose entry points emscripten
// links directly; an extension is there once the context has enabled it.

#include <GLES3/gl3.h>
// After gl3.h: the extensions WebGL 2 may offer, anisotropic filtering among them.
#include <GLES2/gl2ext.h>
#include <emscripten/html5_webgl.h>

inline bool epoxy_has_gl_extension(const char* name) {
  const char* webglName = name;
  if (webglName[0] == 'G' && webglName[1] == 'L' && webglName[2] == '_') webglName += 3;
  return emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), webglName);
}
