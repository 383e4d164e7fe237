#pragma once
// The page's canvas: as many pixels as its size on screen (set by the page's style to fill the
// window) times the device's pixel ratio times a render scale, so that a phone draws sharp text
// until its frames run late.
namespace drift {

class BrowserCanvas {
 public:
  // Sets the canvas's pixels for `scale` (1: the device's full ratio); true when they changed.
  bool fit(float scale);
  // Sets them to w × h whatever its size on screen, which the browser stretches them over.
  bool hold(int w, int h);
  // Taller than wide, as of the last fit.
  bool portrait() const { return cssHeight_ > cssWidth_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // Its size on screen, in CSS pixels, into cssWidth_ and cssHeight_.
  bool readOnScreenSize();
  bool apply(int w, int h);

  double cssWidth_ = 0, cssHeight_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace drift
