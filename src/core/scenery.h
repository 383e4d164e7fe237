#pragma once
// How a scene's place looks beyond its road and colliders: the ground, the sky, the barriers'
// paint, and props (trees, stands, cones, a start gantry, a showroom's walls). Props only draw:
// nothing here touches the physics.
#include <array>
#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace drift {

class Scenery final : public Component {
 public:
  static constexpr const char* kKind = "Scenery";
  const char* kind() const override { return kKind; }

  enum class Ground : std::uint8_t { Grass, Tarmac, Sand, Snow, Showroom };
  enum class Sky : std::uint8_t { Day, Dusk, Haze, Winter, Indoor };
  enum class Barrier : std::uint8_t { Stripes, Tyres, Concrete };
  enum class Prop : std::uint8_t { Tree, Pine, Cactus, Cone, Tyres, Stand, Gantry, Plinth, Hall };

  // Names as scene files write them, in the order of the enums.
  static constexpr std::array<const char*, 5> kGrounds{"grass", "tarmac", "sand", "snow",
                                                       "showroom"};
  static constexpr std::array<const char*, 5> kSkies{"day", "dusk", "haze", "winter", "indoor"};
  static constexpr std::array<const char*, 3> kBarriers{"stripes", "tyres", "concrete"};
  static constexpr std::array<const char*, 9> kProps{"tree",  "pine",   "cactus", "cone", "tyres",
                                                     "stand", "gantry", "plinth", "hall"};

  struct Placed {
    Prop prop = Prop::Tree;
    Vec3 at;            // world space, on the ground
    float heading = 0;  // degrees about y, 0 facing +z
    float scale = 1;
  };

  Ground ground = Ground::Grass;
  Sky sky = Sky::Day;
  Barrier barrier = Barrier::Stripes;
  std::vector<Placed> props;
};

}  // namespace drift
