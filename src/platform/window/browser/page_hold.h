#pragma once
// When the game must stand still in a page: while it is hidden (another tab, the phone's home
// screen) and while a phone is held upright behind the turn-your-phone prompt. The game learns of
// it as a desktop window's lost focus, so one pause path serves both: no frames run, the clock
// stands, held fingers are let go. The page's sound is suspended at once, since a hidden page
// may get no more frames to pause it in.
namespace drift {

class PageHold {
 public:
  // Listens for the page's visibility. `onHide`, when given, runs as the page goes out of sight
  // (the caller steps once more there, so that the game takes the pause before frames stop).
  explicit PageHold(void (*onHide)() = nullptr);
  ~PageHold();
  PageHold(const PageHold&) = delete;
  PageHold& operator=(const PageHold&) = delete;

  // A phone held upright: shows the prompt (the page's style does, from a class on the body).
  void setUpright(bool upright);
  bool held() const { return hidden_ || upright_; }

 private:
  static int visibilityChanged(int type, const void* event, void* self);
  void update(bool wasHeld);

  void (*onHide_)();
  bool hidden_ = false, upright_ = false;
};

}  // namespace drift
