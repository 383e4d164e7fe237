#pragma once
// The game's window: SDL2 with an OpenGL ES 3.0 context, resizable and high-DPI aware, vsync
// when the driver allows it. Pixels are the drawable's: on a high-DPI screen there are more of
// them than window points.
#include <SDL.h>

#include <string>

namespace drift {

class Window {
 public:
  struct Options {
    // Never shown: tests and screenshots render into it all the same.
    bool hidden = false;
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool open(const char* title, int width, int height, std::string& error) {
    return open(title, width, height, Options{}, error);
  }
  // False with `error` set when there is no display or no ES 3.0 context.
  bool open(const char* title, int width, int height, const Options& options, std::string& error);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  void swap();

  // The GL framebuffer's size in pixels.
  int drawableWidth() const;
  int drawableHeight() const;
  // The window's size in points, as mouse events give them.
  int width() const;
  int height() const;
  // The drawable's pixels per inch (core/ui.h says how each platform's is found); 0 when
  // nothing trustworthy says. A density given for the screen (`setGivenPixelsPerInch`, from the
  // command line or the page's address) comes before what the display reports.
  float pixelsPerInch() const;
  void setGivenPixelsPerInch(float ppi) { givenPpi_ = ppi; }

  // Desktop fullscreen (the desktop's resolution, no mode change) and back.
  void toggleFullscreen();
  bool isFullscreen() const;
  bool hasFocus() const;
  bool vsync() const { return vsync_; }

  SDL_Window* sdlWindow() const { return window_; }
  SDL_GLContext glContext() const { return context_; }

 private:
  void drawableSize(int& w, int& h) const;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool videoInit_ = false;
  bool vsync_ = false;
  bool coarsePointer_ = false;  // a page's: a touch screen
  float givenPpi_ = 0;
};

}  // namespace drift
