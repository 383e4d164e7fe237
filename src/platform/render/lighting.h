#pragma once
// The light of every scene: one sun, a sky that fades from the horizon to the zenith, and fog
// that thickens toward the horizon's colour. Each place has its own sky (a scene's Scenery
// names it); the world and shadow passes share the sun's direction.
#include <array>
#include <cmath>

#include "platform/render/math3d.h"

namespace drift::gfx {

inline const Vec3 kSunDir = normalized(Vec3{-0.45f, 0.80f, 0.40f});  // toward the sun
// A soft fill light from the side away from the sun, so shaded sides keep their colour.
inline const Vec3 kFillDir = normalized(Vec3{-kSunDir.x, 0.35f, -kSunDir.z});

struct SkyLook {
  Vec3 sunColor, skyAmbient, groundAmbient, horizon, zenith;
  float fogDensity;  // 1/m
};

// In the order of Scenery::Sky: a clear day, a warm low evening, dusty desert haze, a pale
// winter sky with thick fog, and a hall's even light (its fog hides the room's far edge).
inline constexpr std::array<SkyLook, 5> kSkies{{
    {{1.00f, 0.95f, 0.86f},
     {0.42f, 0.50f, 0.62f},
     {0.30f, 0.28f, 0.24f},
     {0.76f, 0.85f, 0.93f},
     {0.30f, 0.52f, 0.84f},
     1.0f / 420},
    {{1.00f, 0.78f, 0.55f},
     {0.40f, 0.38f, 0.50f},
     {0.32f, 0.24f, 0.20f},
     {0.96f, 0.70f, 0.50f},
     {0.28f, 0.30f, 0.55f},
     1.0f / 380},
    {{1.00f, 0.93f, 0.80f},
     {0.50f, 0.48f, 0.45f},
     {0.40f, 0.33f, 0.24f},
     {0.90f, 0.82f, 0.66f},
     {0.45f, 0.60f, 0.80f},
     1.0f / 360},
    {{0.92f, 0.94f, 1.00f},
     {0.52f, 0.56f, 0.64f},
     {0.45f, 0.47f, 0.52f},
     {0.84f, 0.87f, 0.92f},
     {0.55f, 0.64f, 0.78f},
     1.0f / 300},
    {{0.85f, 0.82f, 0.78f},
     {0.50f, 0.50f, 0.54f},
     {0.26f, 0.25f, 0.25f},
     {0.10f, 0.10f, 0.12f},
     {0.06f, 0.06f, 0.08f},
     1.0f / 60},
}};

// The day sky, for what has no scenery.
inline constexpr const SkyLook& kDaySky = kSkies[0];
inline constexpr Vec3 kSunColor = kDaySky.sunColor;
inline constexpr Vec3 kHorizon = kDaySky.horizon;

// How much of the light on open ground a shadow takes away under `sky`: the sun's share of the
// lit colour, as the lit program works it out for a face looking up. The shadows laid over
// surfaces (the walls', the cars') take this much off.
inline float veilAlpha(const SkyLook& sky) {
  const Vec3 fill = kFillDir;
  const Vec3 shade = sky.skyAmbient * (1 + 0.35f * std::fmax(fill.y, 0.0f));
  const Vec3 sun = sky.sunColor * std::fmax(kSunDir.y, 0.0f);
  auto share = [](float s, float lit) { return lit > 0 ? lit / (s + lit) : 0.0f; };
  return (share(shade.x, sun.x) + share(shade.y, sun.y) + share(shade.z, sun.z)) / 3;
}

}  // namespace drift::gfx
