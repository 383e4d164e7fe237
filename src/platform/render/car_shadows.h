#pragma once
// The cars' shadows, laid on the ground under each car as a soft-edged dark outline: the
// outline of its body's and wheels' hulls thrown along the sun's rays onto the plane its wheels
// stand on. A car's shadow from the sun's map took a share of a chase view's pixels through the
// map's read, for a silhouette this gives as well; the map keeps the other casters. Made in
// fixed pools: nothing here allocates once a scene is built.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/math.h"
#include "platform/render/gl_util.h"

namespace drift::gfx {

struct SceneContent;
class FrameBlend;

class CarShadows {
 public:
  static constexpr int kMaxCars = 24;        // the garage's line-up and then some
  static constexpr int kMaxPoints = 1024;    // hull corners of one car, wheels included
  static constexpr int kMaxOutline = 64;     // corners of one shadow's outline
  static constexpr float kSoftEdge = 0.09f;  // m over which an edge fades, as the map's did

  bool init(std::string& error);
  void release();
  // A new scene: no car's ground is known.
  void clear() { known_ = {}; }

  // The outline that `points` throw along the rays toward `towardSun` onto the plane through
  // `on` with normal `up`, counter-clockwise seen from above the plane; points under the plane
  // lie on it. Writes at most kMaxOutline corners into `out` and returns how many (0 when the
  // sun is nearly in the plane or the points throw no area).
  static int outline(std::span<const Vec3> points, Vec3 on, Vec3 up, Vec3 towardSun,
                     std::array<Vec3, kMaxOutline>& out);

  // This frame's shadows of the content's cars, shown at `blend`'s poses, with `alpha` of the
  // light taken away at their middle; uploaded for draw().
  void update(const SceneContent& content, const FrameBlend& blend, float alpha);
  // Draws them with the effect program bound and its view uniforms set, blending on, depth
  // writes off.
  void draw(GLint softLocation) const;

 private:
  static constexpr int kPerCar = (3 * kMaxOutline) * 3;  // fan and fading rim, as triangles

  // Makes one car's shadow in mesh_; how many vertices.
  int makeShadow(const std::array<Vec3, kMaxOutline>& corners, int n, Vec3 up, float alpha);

  GLuint vao_ = 0, vbo_ = 0;
  std::array<Vec3, kMaxPoints> points_{};
  std::array<EffectVertex, kPerCar> mesh_{};        // one car's, uploaded as it is made
  std::array<Vec3, kMaxCars> lastOn_{}, lastUp_{};  // each car's ground when last in touch
  std::array<bool, kMaxCars> known_{};
  int vertices_ = 0;
};

}  // namespace drift::gfx
