#pragma once
// The sun's depth map over the area round the main camera's subject, drawn once a frame before
// any view; the world pass's lit program reads it to shade what stands in another's shadow.
#include <epoxy/gl.h>

#include <string>

#include "platform/render/math3d.h"
#include "platform/render/shadow_reach.h"
#include "platform/render/view.h"

namespace drift {
class Runtime;
}

namespace drift::gfx {

class ProgramCache;
class WorldPass;

class ShadowPass {
 public:
  static constexpr int kSize = 1024;  // texels along each side of the map

  bool init(ProgramCache* programs, std::string& error);
  void release();

  // Where the map centres: the player, else where the main view `main` looks at the ground
  // (at height `groundY`), not too far ahead.
  static Vec3 findFocus(Runtime& rt, const View& main, float groundY);
  // Draws the shadow casters of `world`'s content round `focus` into the map.
  void run(Vec3 focus, WorldPass& world);

  // 0 until a scene first casts.
  GLuint texture() const { return texture_; }
  // World space into the map's texture coordinates and depth.
  const Mat4& matrix() const { return matrix_; }
  // World space into the map's clip space: what lies wholly outside it casts and takes none.
  const Mat4& lightViewProj() const { return lightViewProj_; }
  // Where this frame's map can throw a shadow.
  const ShadowReach& reach() const { return reach_; }

 private:
  bool make();

  ProgramCache* programs_ = nullptr;
  bool failed_ = false;
  GLuint program_ = 0, fbo_ = 0, texture_ = 0;
  GLint model_ = -1, lightViewProjAt_ = -1;
  Mat4 matrix_, lightViewProj_;
  ShadowReach reach_;
};

}  // namespace drift::gfx
