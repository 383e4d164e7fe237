#pragma once
// Where the sun's map can throw a shadow this frame: the boxes that its casters sweep toward
// the ground, and the rectangles they cover in a view. Reading the map costs a software
// rasterizer more per pixel than all the rest of the lit shading, and most of a track view is
// road and grass that nothing in the map stands over: a face is shaded with the read only where
// one of these rectangles lies over it, and without it everywhere else.
#include <array>

#include "platform/render/math3d.h"
#include "platform/render/view.h"

namespace drift::gfx {

struct ScissorRect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels from the view's bottom-left, as GL's
};

class ShadowReach {
 public:
  static constexpr int kMaxBoxes = 32;  // past these, one box round them all
  static constexpr int kMaxRects = 4;   // past these, one rectangle round them all

  // Starts a frame; casters sweep toward the sun's back down to `floorY`.
  void begin(Vec3 towardSun, float floorY);
  // A caster in the map, by its box [low, high] in a space that `toWorld` takes into the world.
  void addCaster(const Mat4& toWorld, Vec3 low, Vec3 high);

  bool none() const { return count_ == 0; }
  // Whether a shadow in the map can fall anywhere in the world box [low, high].
  bool reaches(Vec3 low, Vec3 high) const;
  // The rectangles of view `v` the shadows can cover; how many (0 to kMaxRects).
  int rects(const View& v, std::array<ScissorRect, kMaxRects>& out) const;

 private:
  // Each caster's box corners and their shadows on the floor: what its shadow fills lies
  // between them.
  using Corners = std::array<Vec3, 16>;
  std::array<Box, kMaxBoxes> boxes_{};
  std::array<Corners, kMaxBoxes> corners_{};
  int count_ = 0;
  bool merged_ = false;  // past kMaxBoxes: one box round them all, with no corners
  Box all_;              // round every box
  Vec3 sweep_;           // from a point a metre above the floor to its shadow on it
  float floorY_ = 0;
};

}  // namespace drift::gfx
