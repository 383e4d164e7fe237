/*
 * Draws frames either into the window's framebuffer or into an offscreen one, and reads the last
 * one back as pixels. For each frame ensure comes first, then drawing into framebuffer(), then
 * finish, which copies an offscreen frame to the window. keep_ picks the route throughout, and
 * framed_ tells readPixels whether that route holds a frame yet.
 */
#include "platform/render/frame_target.h"

#include <cstring>

#include "platform/render/gl_util.h"
#include "platform/render/shaders.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace drift::gfx {

void FrameTarget::keep(bool keep) {
  // Switching routes changes which framebuffer readPixels reads, and the new one has no frame yet.
  if (keep != keep_) framed_ = false;
  keep_ = keep;
}

void FrameTarget::ensure(int w, int h, ProgramCache* programs) {
  if (!keep_ || (fbo_ && width_ == w && height_ == h)) return;
  // Only kept frames are copied to the window, so only they need the copy's program.
  if (!presentProgram_) {
    presentProgram_ = buildProgram("present", shaders::kPresentVertex, shaders::kPresentFragment,
                                   error_, programs);
    if (!presentProgram_) {
      // Without the copy program an offscreen frame could not reach the window, so this falls
      // back: framebuffer() returns 0 and finish skips the copy.
      keep_ = false;
      return;
    }
    presentTex_ = glGetUniformLocation(presentProgram_, "u_tex");
    glGenVertexArrays(1, &emptyVao_);
  }
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &color_);
    glGenRenderbuffers(1, &depth_);
  }
  width_ = w;
  height_ = h;
  // New storage has undefined contents, so reading waits for the next finish.
  framed_ = false;
  makeColorTarget(fbo_, color_, depth_, w, h, GL_NEAREST, GL_DEPTH_COMPONENT24);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::finish(int w, int h) {
  if (keep_) present(w, h);
  framed_ = true;
}

void FrameTarget::present(int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(presentProgram_);
  glUniform1i(presentTex_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, color_);
  glBindVertexArray(emptyVao_);
  // One triangle drawn with no vertex arrays enabled, so the vertex shader has to make its
  // positions itself; the core profile still wants a vertex array object bound.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void FrameTarget::release() {
  if (presentProgram_) glDeleteProgram(presentProgram_);
  presentProgram_ = 0;
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteTextures(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteFramebuffers(1, &fbo_);
  // Zeroed names make the next ensure build everything again; GL ignores zero in these deletes, so
  // releasing twice does no harm.
  emptyVao_ = color_ = depth_ = fbo_ = 0;
  width_ = height_ = 0;
}

bool FrameTarget::readPixels(int windowWidth, int windowHeight, std::vector<std::uint8_t>& rgba,
                             int& w, int& h) const {
  if (!framed_) return false;
  w = keep_ ? width_ : windowWidth;
  h = keep_ ? height_ : windowHeight;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(h));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL reads bottom row first; images and tests want the top first.
  rgba.resize(raw.size());
  // With h = 3, output row 0 comes from raw row 2 and row 2 from raw row 0.
  for (int y = 0; y < h; ++y)
    std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                &raw[static_cast<std::size_t>(h - 1 - y) * row], row);
  // Alpha left behind by blending would show as holes in an image, so each pixel is made opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h,
              std::string& error) {
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace drift::gfx
