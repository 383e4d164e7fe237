/*
 * Builds shader programs and sets up the storage and layouts that drawing code needs. buildProgram
 * tries the cache first, and otherwise compiles both shaders, links them and offers the result to
 * the cache; each failure frees what was made so far and returns 0 with the driver's log. The
 * other helpers fill GL objects whose names the caller made, and change bindings as they go.
 */
#include "platform/render/gl_util.h"

#include "platform/render/program_cache.h"

namespace drift::gfx {

namespace {

GLuint compile(const char* what, GLenum type, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, even when the driver reports no log. The length counts the closing zero, so
  // c_str() is used below to stop the text there.
  std::string log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(s, length, nullptr, log.data());
  error = std::string(what) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
          " shader: " + log.c_str();
  glDeleteShader(s);
  return 0;
}

}  // namespace

GLuint buildProgram(const char* what, const char* vertexSource, const char* fragmentSource,
                    std::string& error, ProgramCache* cache) {
  if (cache) {
    if (const GLuint kept = cache->load(vertexSource, fragmentSource)) return kept;
  }
  GLuint vs = compile(what, GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = compile(what, GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // The hint takes effect at the next link, so it has to be set before glLinkProgram for the
  // binary to be retrievable by the cache.
  if (cache && cache->enabled())
    glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p);
  // Attached shaders are merely marked for deletion here and go when the program does, so both
  // outcomes of the link are covered.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) {
    if (cache) cache->save(vertexSource, fragmentSource, p);
    return p;
  }
  GLint length = 0;
  glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(p, length, nullptr, log.data());
  error = std::string(what) + " program: " + log.c_str();
  glDeleteProgram(p);
  return 0;
}

void makeColorTexture(GLuint color, int w, int h, GLint filter, bool compact) {
  glBindTexture(GL_TEXTURE_2D, color);
  if (compact)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter samples mipmaps; with level 0 alone the texture would be
  // incomplete, so a filter without mipmaps must be passed.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool makeColorTarget(GLuint fbo, GLuint color, GLuint depth, int w, int h, GLint filter,
                     GLenum depthFormat, bool compact) {
  makeColorTexture(color, w, h, filter, compact);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  // The check reads the framebuffer bound above, after both attachments are in place; on failure
  // the objects stay as they are for the caller to delete.
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void setEffectLayout(GLuint vao, GLuint vbo, GLuint ibo, GLsizeiptr bytes, GLenum usage) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, usage);
  // The index buffer binding is part of the vertex array's state, so it is made while vao is
  // bound. Each attribute pointer below likewise records the vbo bound at that moment.
  if (ibo) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  const GLsizei stride = sizeof(EffectVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
  glEnableVertexAttribArray(3);
  // Offsets follow EffectVertex: 12 bytes of position, 8 of corner, 4 of size, then colour at 24.
  // Normalizing turns a byte of 255 into 1.0 in the shader.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
  glBindVertexArray(0);
}

void fillQuadIndices(unsigned int* out, int quads) {
  for (int q = 0; q < quads; ++q) {
    // Quad 1 starts at vertex 4 and writes 4 5 6 4 6 7. The caller's array needs room for six
    // indices a quad.
    const unsigned int b = static_cast<unsigned int>(q) * 4;
    out[0] = b;
    out[1] = b + 1;
    out[2] = b + 2;
    out[3] = b;
    out[4] = b + 2;
    out[5] = b + 3;
    out += 6;
  }
}

}  // namespace drift::gfx
