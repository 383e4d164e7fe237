#pragma once
// The scene mesh as the GPU keeps it: a Vertex with its normal in 10 bits an axis (the driver
// turns it back into floats as it reads it), 28 bytes instead of 36. The mesh is the largest
// thing a track hands the driver, and it keeps it for the whole scene.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace drift::gfx {

struct PackedVertex {
  float px, py, pz;
  std::uint32_t normal;  // x, y, z signed and normalized, 10 bits each from bit 0; 2 bits unused
  float u, v;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(PackedVertex) == 28);

PackedVertex pack(const Vertex& v);
// A packed normal's axis back in [-1, 1], as the driver reads it.
float normalAxis(std::uint32_t normal, int axis);

// Packs `vertices` in place, in order: the returned bytes (28 a vertex) start at their data()
// and are valid until the list is next changed.
std::size_t packInPlace(std::vector<Vertex>& vertices);

}  // namespace drift::gfx
