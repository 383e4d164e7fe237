// The world pass's cars: their wheel states feed the skid marks and smoke, and draw the
// wheels; on a top-down map, a marker shows each car.
#include <cmath>

#include "platform/render/shadow_pass.h"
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

void WorldPass::captureCars() {
  for (std::size_t i = 0; i < content.cars.size(); ++i) captureCar(i);
}

void WorldPass::captureCar(std::size_t i) {
  const CarPiece& cp = content.cars[i];
  if (!cp.object.activeInHierarchy() || !cp.car) return;
  FrameBlend::Car now;
  now.body = {cp.object.position(), cp.object.rotation()};
  for (std::size_t w = 0; w < now.wheels.size(); ++w) {
    const WheelSnapshot& ws = cp.car->wheels[w];
    now.wheels[w] = {ws.suspensionLength > 0 ? ws.suspensionLength : cp.car->restLength,
                     ws.steerAngle, ws.spinAngle};
  }
  blend_.keepCar(static_cast<int>(i), now);
}

void WorldPass::drawCars() {
  for (std::size_t index = 0; index < content.cars.size(); ++index) {
    const CarPiece& cp = content.cars[index];
    if (!cp.object.activeInHierarchy()) continue;
    const CarSnapshot* c = cp.car;
    if (!c) continue;
    if (!blend_.knows(static_cast<int>(index))) captureCar(index);  // shown before its first frame
    const FrameBlend::Car pose = blend_.car(static_cast<int>(index));
    const Mat4 body = trs(pose.body.position, pose.body.rotation, {1, 1, 1});
    // A car throws its own shadow on the ground (CarShadows): it reads the sun's map only where
    // another caster's shadow can reach it.
    const Box round = worldBox(body, cp.low, cp.high);
    // Where a metre of it spans fewer pixels than this, its far version looks the same: a chase
    // view at 1280 × 720 shows about 100, the garage 170.
    constexpr float kFarCarPixelsPerMetre = 130;
    const CarRanges& shape =
        pixelsPerMetre(viewNow, round.low, round.high) < kFarCarPixelsPerMetre ? cp.far : cp.full;
    useWorld(sun.reach().reaches(round.low, round.high) ? kShadowed | kPixelFog : 0);
    // Under a still prop's shadow laid on the ground, the sun's share of what is shaded.
    const float lit = sunlitShare(body, cp.low, cp.high);
    const Vec3 sunColor = content.sky.sunColor * lit;
    glUniform3f(world.sunColor, sunColor.x, sunColor.y, sunColor.z);
    auto paint = [&](const Material* m, Color fallback, float shine) {
      const Texture* t = m ? m->mainTexture() : nullptr;
      const Color tint = m ? times(TextureCache::tint(t), m->color) : fallback;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, t ? textures.sample(t) : textures.white());
      glUniform4f(world.tint, tint.r, tint.g, tint.b, tint.a);
      glUniform1f(world.shine, shine);
      glUniform1f(world.emissive, 0);
    };
    auto trim = [&](float shine) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, textures.white());
      glUniform4f(world.tint, 1, 1, 1, 1);
      glUniform1f(world.shine, shine);
      glUniform1f(world.emissive, 0);
    };
    setModel(body);
    paint(cp.body, palette::kDefaultPaint, 0.6f);
    drawRange(shape.paint);
    trim(0.8f);
    drawRange(shape.trim);
    for (int i = 0; i < CarSnapshot::kWheels; ++i) {
      const WheelSnapshot& w = c->wheels[static_cast<std::size_t>(i)];
      const FrameBlend::Wheel& shown = pose.wheels[static_cast<std::size_t>(i)];
      const bool right = i == CarSnapshot::kFrontRight || i == CarSnapshot::kRearRight;
      setModel(wheelModel(body, w.hardpoint, shown));
      trim(0.05f);
      drawRange(right ? shape.tireRight : shape.tire);
      paint(cp.rims, palette::kDefaultRim, 0.7f);
      drawRange(right ? shape.rimRight : shape.rim);
    }
    if (lit < 1)
      glUniform3f(world.sunColor, content.sky.sunColor.x, content.sky.sunColor.y,
                  content.sky.sunColor.z);
  }
}

float WorldPass::sunlitShare(const Mat4& body, Vec3 low, Vec3 high) const {
  if (content.shades.empty()) return 1;
  // A grid over the car's roof line, each point in the sun or not.
  constexpr int kAcross = 3, kAlong = 5;
  int lit = 0;
  for (int i = 0; i < kAcross; ++i)
    for (int j = 0; j < kAlong; ++j) {
      const float u = (static_cast<float>(i) + 0.5f) / kAcross;
      const float w = (static_cast<float>(j) + 0.5f) / kAlong;
      const Vec3 p =
          transformPoint(body, {low.x + (high.x - low.x) * u, low.y + (high.y - low.y) * 0.75f,
                                low.z + (high.z - low.z) * w});
      bool shaded = false;
      for (const SceneContent::Shade& s : content.shades)
        shaded = shaded || (s.object.activeInHierarchy() && s.shade.shades(p));
      lit += shaded ? 0 : 1;
    }
  return static_cast<float>(lit) / (kAcross * kAlong);
}

// On a map from above a car is a few pixels long; an arrow in its paint, heading its way and
// drawn over everything at its place, shows where it is.
void WorldPass::drawMarkers(float size) {
  useWorld(0);  // lit by nothing but themselves
  glUniform1f(world.shine, 0);
  glUniform1f(world.emissive, 1);
  glUniform1f(world.twoSided, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures.white());
  for (std::size_t index = 0; index < content.cars.size(); ++index) {
    const CarPiece& cp = content.cars[index];
    if (!cp.object.activeInHierarchy()) continue;
    const FrameBlend::Car pose = blend_.car(static_cast<int>(index));
    const Vec3 f = pose.body.rotation * Vec3{0, 0, 1};
    const Quat yaw = Quat::axisAngle({0, 1, 0}, degrees(std::atan2(f.x, f.z)));
    const Vec3 at = pose.body.position;
    const Texture* t = cp.body ? cp.body->mainTexture() : nullptr;
    const Color paint =
        cp.body ? times(TextureCache::tint(t), cp.body->color) : palette::kDefaultPaint;
    setModel(trs(at + Vec3{0, 3, 0}, yaw, {size * 1.35f, 1, size * 1.35f}));
    glUniform4f(world.tint, 1, 1, 1, 1);
    drawRange(content.marker);
    setModel(trs(at + Vec3{0, 3.5f, 0}, yaw, {size, 1, size}));
    glUniform4f(world.tint, paint.r, paint.g, paint.b, 1);
    drawRange(content.marker);
  }
}

}  // namespace drift::gfx
