#pragma once
// The ground round a track with the road's strip cut out. Under the road and its walls the
// ground is only shaded to be covered, and some software renderers (SwiftShader in a browser)
// shade every pixel of a triangle before the depth test turns it away: there the ground under
// the road cost more than the road. So the ground keeps only what lies inside the infield's
// loop and beyond the outside's loop, and each cell of the ground's grid asks for its share:
// all of it, none of it, or a few triangles. Points are (x, z) as a Vec2's x and y.
#include <vector>

#include "core/math.h"

namespace drift::gfx {

class GroundCut {
 public:
  enum class Keep { All, None, Parts };

  // Cuts away what lies between two closed loops, thinned first so that no point of them moves
  // more than `tolerance`, with no corner left on one of the grid's lines `xs` and `zs`. False,
  // cutting nothing, unless they make two simple loops, one inside the other, that cross
  // neither each other nor themselves.
  bool set(const std::vector<Vec2>& a, const std::vector<Vec2>& b, float tolerance,
           const std::vector<float>& xs, const std::vector<float>& zs);
  bool cuts() const { return !loops_[0].empty(); }

  // What stays of the cell [x0, x1] × [z0, z1]. With Parts its triangles are appended to `out`,
  // three corners each. A share it cannot cut cleanly stays whole: ground left under the road
  // is hidden, a hole in it would not be.
  Keep cell(float x0, float x1, float z0, float z1, std::vector<Vec2>& out) const;

 private:
  // Each loop runs with what stays on its left: the infield's counter-clockwise, the outside's
  // clockwise.
  std::vector<Vec2> loops_[2];
};

}  // namespace drift::gfx
