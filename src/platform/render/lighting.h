#pragma once
// The light of every track: one sun, a sky that fades from the horizon to the zenith, and fog
// that thickens toward the horizon's colour. The world and shadow passes share it.
#include "platform/render/math3d.h"

namespace drift::gfx {

inline const Vec3 kSunDir = normalized(Vec3{-0.45f, 0.80f, 0.40f});  // toward the sun
inline constexpr Vec3 kSunColor{1.00f, 0.95f, 0.86f};
inline constexpr Vec3 kSkyAmbient{0.42f, 0.50f, 0.62f};
inline constexpr Vec3 kGroundAmbient{0.30f, 0.28f, 0.24f};
inline constexpr Vec3 kHorizon{0.76f, 0.85f, 0.93f};
inline constexpr Vec3 kZenith{0.30f, 0.52f, 0.84f};
inline constexpr float kFogDensity = 1.0f / 420;

}  // namespace drift::gfx
