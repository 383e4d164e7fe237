#pragma once
// A collider on its object: a solid shape that bodies bounce off, or a trigger volume that only
// reports entries. Sizes are in the object's own space, before its scale.
#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/math.h"

namespace drift {

class ColliderShape final : public Component {
 public:
  static constexpr const char* kKind = "Collider";
  const char* kind() const override { return kKind; }

  enum class Shape { Box, Sphere, Capsule, Mesh };
  Shape shape = Shape::Box;
  Vec3 center;                          // offset from the object's origin
  Vec3 size{1, 1, 1};                   // box: full extents
  float radius = 0.5f;                  // sphere, capsule
  float height = 2;                     // capsule: end to end along y
  std::vector<Vec3> vertices;           // mesh
  std::vector<std::int32_t> triangles;  // mesh: three indices a triangle
  bool isTrigger = false;
  float friction = 0.5f;
  float restitution = 0;
};

}  // namespace drift
