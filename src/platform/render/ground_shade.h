#pragma once
// The shadow a still prop throws on flat ground, made once with the scene: each box the prop is
// made of, thrown along the sun's rays onto the plane the prop stands on, is a convex outline,
// and their union is laid on the ground as a dark veil with a soft edge. It also tells what
// stands in it, so a car driving through takes the shade without the sun's map.
#include <span>
#include <vector>

#include "core/math.h"
#include "platform/render/mesh_builder.h"

namespace drift::gfx {

class GroundShade {
 public:
  GroundShade(float planeY, Vec3 towardSun) : y_(planeY), sun_(normalized(towardSun)) {}

  // Adds what the box with these corners throws; corners under the plane lie on it.
  void addBox(std::span<const Vec3> corners);
  // Whether the point, thrown along the rays onto the plane, lands in the shadow.
  bool shades(Vec3 p) const;
  // The union as a veil just over the plane: `alpha` of the light taken away inside, fading to
  // nothing over `soft` metres beyond its edge. Each part of it drawn once, so no part is darker.
  void lay(MeshBuilder& m, float alpha, float soft, float lift) const;

  const std::vector<std::vector<Vec2>>& outlines() const { return outlines_; }  // x, z
  float planeY() const { return y_; }

 private:
  float y_;
  Vec3 sun_;
  std::vector<std::vector<Vec2>> outlines_;  // convex, counter-clockwise in x, z
};

}  // namespace drift::gfx
