#include "platform/render/shadow_pass.h"

#include <cmath>

#include "core/runtime.h"
#include "platform/render/gl_util.h"
#include "platform/render/lighting.h"
#include "platform/render/piece_view.h"
#include "platform/render/shaders.h"
#include "platform/render/world_pass.h"

namespace drift::gfx {

namespace {
constexpr int kShadowSize = ShadowPass::kSize;
constexpr float kShadowHalf = 30;    // m either side of the subject: 6 cm texels
constexpr float kShadowReach = 160;  // m from the subject back toward the sun
// Shadows are looked for down to a little under the lowest of the track, where the ground is:
// nothing lower takes one.
constexpr float kFloorBelowGround = 0.5f;
}  // namespace

bool ShadowPass::init(ProgramCache* programs, std::string& /*error*/) {
  programs_ = programs;
  return true;
}

// The program and the map, made when a scene first has something to cast: most have nothing,
// and these take a few megabytes. Where they cannot be made, nothing takes the map's shadows.
bool ShadowPass::make() {
  if (program_) return true;
  if (failed_) return false;
  failed_ = true;
  std::string error;
  program_ =
      buildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error, programs_);
  if (!program_) return false;
  model_ = glGetUniformLocation(program_, "u_model");
  lightViewProjAt_ = glGetUniformLocation(program_, "u_lightViewProj");

  // The sun's depth map, read with hardware comparison. 16 bits are 5 mm steps over the depth
  // it spans, finer than its 6 cm texels need; 24 would take twice the memory.
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    release();
    failed_ = true;
    return false;
  }
  failed_ = false;
  return true;
}

void ShadowPass::release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
  glDeleteTextures(1, &texture_);
  glDeleteFramebuffers(1, &fbo_);
  texture_ = fbo_ = 0;
  failed_ = false;  // a new context may make them
}

Vec3 ShadowPass::findFocus(Runtime& rt, const View& main, float groundY) {
  const SceneObject player = rt.graph().findWithTag("Player");
  if (player.activeInHierarchy()) return player.position();
  // Where the camera looks at the ground, not too far ahead.
  float t = 25;
  if (main.forward.y < -0.05f) t = clamp((groundY - main.eye.y) / main.forward.y, 0.0f, 60.0f);
  return main.eye + main.forward * t;
}

void ShadowPass::run(Vec3 focus, WorldPass& world) {
  const Quat q = Quat::lookRotation(kSunDir * -1.0f);
  Mat4 view = viewMatrix(focus + kSunDir * kShadowReach, q);
  // Snap to whole texels, so shadows do not crawl as the subject moves.
  const float texel = 2 * kShadowHalf / kShadowSize;
  const Vec3 f = transformPoint(view, focus);
  const Vec3 snap{std::floor(f.x / texel) * texel - f.x, std::floor(f.y / texel) * texel - f.y, 0};
  view = translation(snap) * view;
  lightViewProj_ = orthographic(kShadowHalf, kShadowHalf, 1, kShadowReach * 2) * view;
  Mat4 bias = scaling({0.5f, 0.5f, 0.5f});
  bias = translation({0.5f, 0.5f, 0.5f}) * bias;
  matrix_ = bias * lightViewProj_;

  // The cars throw theirs on the ground themselves (CarShadows). With no caster in the box the
  // map covers, the map is left as it was: nothing reads it this frame (see reach()), and a
  // software rasterizer would wake every thread to clear it.
  const SceneContent& content = world.sceneContent();
  reach_.begin(kSunDir, content.groundY - kFloorBelowGround);
  auto casts = [&](const Piece& p, const Mat4& model) {
    return p.castsShadow && !p.shadowAsVeil && !p.translucent && visible(p) &&
           inView(p.worldSpace ? lightViewProj_ : lightViewProj_ * model, p);
  };
  bool any = false;
  for (const Piece& p : content.pieces)
    if (casts(p, pieceModel(p))) {
      any = true;
      break;
    }
  if (!any || !make()) return;

  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // The border texels stay clear, so whatever reads past the map's edge reads it lit.
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, kShadowSize - 2, kShadowSize - 2);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);  // thin parts (the wing, the banner) cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(program_);
  glUniformMatrix4fv(lightViewProjAt_, 1, GL_FALSE, lightViewProj_.m);
  world.bindMesh();
  // Only what stands in the box the map covers; neighbouring track chunks go in one draw.
  Range run;
  for (const Piece& p : content.pieces) {
    const Mat4 model = pieceModel(p);
    if (!casts(p, model)) continue;
    reach_.addCaster(model, p.low, p.high);
    if (p.worldSpace && run.first + run.count == p.range.first && !run.empty()) {
      run.count += p.range.count;
      continue;
    }
    world.drawRange(run);
    run = {};
    glUniformMatrix4fv(model_, 1, GL_FALSE, model.m);
    if (p.worldSpace)
      run = p.range;
    else
      world.drawRange(p.range);
  }
  world.drawRange(run);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
}

}  // namespace drift::gfx
