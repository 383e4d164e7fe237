#pragma once
// Where a frame is drawn and how it reaches the window and a file. Frames go straight into the
// window's buffer (a software renderer would pay a full-screen copy for anything else), unless
// they are kept: then into an offscreen target, copied to the window after, so that the last one
// can still be read when the window has swapped since (for a screenshot at the end of a run).
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace drift::gfx {

class ProgramCache;

class FrameTarget {
 public:
  void keep(bool keep);
  bool kept() const { return keep_; }
  // Why frames could not be kept, when they could not.
  const std::string& error() const { return error_; }

  // Before a frame of w × h pixels: makes or resizes the kept target.
  void ensure(int w, int h, ProgramCache* programs);
  // The framebuffer this frame is drawn into.
  GLuint framebuffer() const { return keep_ ? fbo_ : 0; }
  // After the frame: copies a kept one to the window, and notes that a frame is there to read.
  void finish(int w, int h);
  void release();

  // The last frame into `rgba`, top row first, 4 bytes a pixel, w × h of them; the window's
  // buffer has the size given.
  bool readPixels(int windowWidth, int windowHeight, std::vector<std::uint8_t>& rgba, int& w,
                  int& h) const;

 private:
  void present(int w, int h);

  bool keep_ = false;
  std::string error_;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool framed_ = false;  // a frame has been drawn since the target was made
  GLuint presentProgram_ = 0, emptyVao_ = 0;
  GLint presentTex_ = -1;
};

// Writes w × h RGBA pixels, top row first, as a PNG.
bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h,
              std::string& error);

}  // namespace drift::gfx
