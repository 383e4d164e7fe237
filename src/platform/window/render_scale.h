#pragma once
// How much of the device's pixel ratio the page draws at. A phone's screen has two or three
// pixels per point, more than a small GPU fills at 60 frames a second on a track: when most of
// the frames of half a second come late, the scale drops a step; after a few seconds of frames on
// time it climbs a step back. A climb that is at once followed by a drop makes the next climb
// wait twice as long, so that a scale on the edge does not flicker between two sizes.
namespace drift {

class RenderScale {
 public:
  static constexpr float kMin = 0.5f, kStep = 0.125f;
  static constexpr int kWindow = 30;        // frames judged together
  static constexpr int kFirstPatience = 4;  // on-time windows before a climb
  static constexpr int kMaxPatience = 64;

  // `budgetMs`: the time a frame has, one refresh of the display.
  explicit RenderScale(double budgetMs = 1000.0 / 60.0) : budget_(budgetMs) {}

  // The time since the last frame; true when the scale changed. Gaps of a quarter of a second
  // or more (a hidden page, a load) say nothing about drawing and start the window afresh.
  bool frame(double intervalMs);
  float scale() const { return scale_; }

 private:
  double budget_;
  float scale_ = 1.0f;
  int frames_ = 0, late_ = 0;
  int onTime_ = 0;  // on-time windows in a row
  int patience_ = kFirstPatience;
  int sinceClimb_ = -1;  // windows since the last climb; -1 before any
};

}  // namespace drift
