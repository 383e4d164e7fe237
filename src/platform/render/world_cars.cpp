// The world pass's cars: their wheel states feed the skid marks and smoke, and draw the
// wheels; on a top-down map, a marker shows each car.
#include <cmath>

#include "platform/render/texture_cache.h"
#include "platform/render/world_pass.h"

namespace drift::gfx {

void WorldPass::feedEffects(float dt) {
  for (const CarPiece& cp : content.cars) {
    if (cp.slot < 0) continue;
    const CarSnapshot* c = cp.object.activeInHierarchy() ? cp.car : nullptr;
    for (int i = 0; i < CarSnapshot::kWheels; ++i) {
      TireEffects::Sample s;
      if (c) {
        const WheelSnapshot& w = c->wheels[static_cast<std::size_t>(i)];
        s.contact = w.contact;
        s.point = w.point;
        s.normal = w.normal;
        s.combinedSlip = w.combinedSlip;
        s.slidingSpeed = w.slidingSpeed;
      }
      effects.wheel(cp.slot * 4 + i, s, dt);
    }
  }
  effects.update(dt);
}

void WorldPass::drawCars(bool shadow) {
  for (const CarPiece& cp : content.cars) {
    if (!cp.object.activeInHierarchy()) continue;
    const CarSnapshot* c = cp.car;
    if (!c) continue;
    const Mat4 body = trs(cp.object.position(), cp.object.rotation(), {1, 1, 1});
    auto paint = [&](const Material* m, Color fallback, float shine) {
      if (shadow) return;
      const Texture* t = m ? m->mainTexture() : nullptr;
      const Color tint = m ? times(TextureCache::tint(t), m->color) : fallback;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, t ? textures.sample(t) : textures.white());
      glUniform4f(world.tint, tint.r, tint.g, tint.b, tint.a);
      glUniform1f(world.shine, shine);
      glUniform1f(world.emissive, 0);
    };
    auto trim = [&](float shine) {
      if (shadow) return;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, textures.white());
      glUniform4f(world.tint, 1, 1, 1, 1);
      glUniform1f(world.shine, shine);
      glUniform1f(world.emissive, 0);
    };
    setModel(body, shadow);
    paint(cp.body, palette::kDefaultPaint, 0.6f);
    drawRange(cp.paint);
    trim(0.8f);
    drawRange(cp.trim);
    for (int i = 0; i < CarSnapshot::kWheels; ++i) {
      const WheelSnapshot& w = c->wheels[static_cast<std::size_t>(i)];
      const bool right = i == CarSnapshot::kFrontRight || i == CarSnapshot::kRearRight;
      const float suspension = w.suspensionLength > 0 ? w.suspensionLength : c->restLength;
      const Vec3 centre = w.hardpoint - Vec3{0, suspension, 0};
      // Steer about the car's up axis, then roll about the axle.
      const Quat turn = Quat::axisAngle({0, 1, 0}, degrees(w.steerAngle)) *
                        Quat::axisAngle({1, 0, 0}, degrees(w.spinAngle));
      setModel(body * translation(centre) * rotation(turn), shadow);
      trim(0.05f);
      drawRange(right ? cp.tireRight : cp.tire);
      paint(cp.rims, palette::kDefaultRim, 0.7f);
      drawRange(right ? cp.rimRight : cp.rim);
    }
  }
}

// On a map from above a car is a few pixels long; an arrow in its paint, heading its way and
// drawn over everything at its place, shows where it is.
void WorldPass::drawMarkers(float size) {
  useWorld(kShadowed);
  glUniform1f(world.shine, 0);
  glUniform1f(world.emissive, 1);
  glUniform1f(world.twoSided, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures.white());
  for (const CarPiece& cp : content.cars) {
    if (!cp.object.activeInHierarchy()) continue;
    const Vec3 f = cp.object.rotation() * Vec3{0, 0, 1};
    const Quat yaw = Quat::axisAngle({0, 1, 0}, degrees(std::atan2(f.x, f.z)));
    const Vec3 at = cp.object.position();
    const Texture* t = cp.body ? cp.body->mainTexture() : nullptr;
    const Color paint =
        cp.body ? times(TextureCache::tint(t), cp.body->color) : palette::kDefaultPaint;
    setModel(trs(at + Vec3{0, 3, 0}, yaw, {size * 1.35f, 1, size * 1.35f}), false);
    glUniform4f(world.tint, 1, 1, 1, 1);
    drawRange(content.marker);
    setModel(trs(at + Vec3{0, 3.5f, 0}, yaw, {size, 1, size}), false);
    glUniform4f(world.tint, paint.r, paint.g, paint.b, 1);
    drawRange(content.marker);
  }
}

}  // namespace drift::gfx
