/*
 * Matches the canvas's pixel count to its on-screen size or to a fixed size. fit and hold both
 * read the CSS size first, then go through apply, which resizes only on a real difference and
 * reports it; a failed read changes nothing and returns false.
 */
#include "platform/window/browser/browser_canvas.h"

#include <emscripten/html5.h>

#include <cmath>

namespace drift {

bool BrowserCanvas::readOnScreenSize() {
  double w = 0, h = 0;
  if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) return false;
  cssWidth_ = w;
  cssHeight_ = h;
  return true;
}

bool BrowserCanvas::fit(float scale) {
  if (!readOnScreenSize()) return false;
  const double ratio = emscripten_get_device_pixel_ratio() * static_cast<double>(scale);
  // 400 CSS pixels at ratio 3 and scale 0.5 give 600; a collapsed canvas still gets 1.
  const int pw = static_cast<int>(std::lround(std::fmax(1.0, cssWidth_ * ratio)));
  const int ph = static_cast<int>(std::lround(std::fmax(1.0, cssHeight_ * ratio)));
  return apply(pw, ph);
}

bool BrowserCanvas::hold(int w, int h) { return readOnScreenSize() && apply(w, h); }

bool BrowserCanvas::apply(int pw, int ph) {
  int cw = 0, ch = 0;
  emscripten_get_canvas_element_size("#canvas", &cw, &ch);
  // SDL also sets the canvas on a resize (to the full ratio); this puts the scale back.
  if (cw == pw && ch == ph) {
    width_ = cw;
    height_ = ch;
    return false;
  }
  emscripten_set_canvas_element_size("#canvas", pw, ph);
  width_ = pw;
  height_ = ph;
  return true;
}

}  // namespace drift
