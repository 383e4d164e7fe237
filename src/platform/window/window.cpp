#include "platform/window/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "core/ui.h"

namespace drift {

Window::~Window() { close(); }

bool Window::open(const char* title, int width, int height, const Options& options,
                  std::string& error) {
  close();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  videoInit_ = true;

  // The renderer is written for ES 3.0 so that it serves WebGL2 as well.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The renderer draws straight into the window, with depth; it never uses a stencil.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ =
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Some drivers (and a virtual display) refuse vsync; the frame clock's cap keeps steps sane.
  vsync_ = SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync_) SDL_GL_SetSwapInterval(0);
#ifdef __EMSCRIPTEN__
  coarsePointer_ = EM_ASM_INT({ return window.matchMedia('(pointer: coarse)').matches ? 1 : 0; });
#endif
  return true;
}

void Window::close() {
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInit_ = false;
  vsync_ = false;
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

// In a page the canvas's pixels are what WebGL draws into, and the page sets them itself (at a
// render scale below the device's pixel ratio when frames run late); SDL reckons its own.
void Window::drawableSize(int& w, int& h) const {
  w = h = 0;
  if (!window_) return;
#ifdef __EMSCRIPTEN__
  emscripten_get_canvas_element_size("#canvas", &w, &h);
#else
  SDL_GL_GetDrawableSize(window_, &w, &h);
#endif
}

int Window::drawableWidth() const {
  int w, h;
  drawableSize(w, h);
  return w;
}

int Window::drawableHeight() const {
  int w, h;
  drawableSize(w, h);
  return h;
}

int Window::width() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return h;
}

float Window::pixelsPerInch() const {
  if (!window_) return 0;
  const int drawn = drawableWidth();
#ifdef __EMSCRIPTEN__
  double cssWidth = 0, cssHeight = 0;
  if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) !=
          EMSCRIPTEN_RESULT_SUCCESS ||
      cssWidth <= 0)
    return 0;
  const double perCss = static_cast<double>(drawn) / cssWidth;
  // The given density is of the device's pixels; the canvas has the render scale's share.
  if (givenPpi_ > 0)
    return static_cast<float>(givenPpi_ * perCss / emscripten_get_device_pixel_ratio());
  return pagePixelsPerInch(coarsePointer_, static_cast<float>(perCss));
#else
  if (givenPpi_ > 0) return givenPpi_;
  const int display = SDL_GetWindowDisplayIndex(window_);
  float hdpi = 0, vdpi = 0;
  const int points = width();
  if (display < 0 || points <= 0 || SDL_GetDisplayDPI(display, nullptr, &hdpi, &vdpi) != 0)
    return 0;
  return desktopPixelsPerInch(hdpi, vdpi, static_cast<float>(drawn) / static_cast<float>(points));
#endif
}

void Window::toggleFullscreen() {
  if (window_) SDL_SetWindowFullscreen(window_, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::isFullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::hasFocus() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace drift
