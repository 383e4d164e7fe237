#include "platform/render/packed_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drift::gfx {

namespace {
constexpr float kAxisSteps = 511;  // a signed 10-bit axis: -511 to 511

std::uint32_t axisBits(float f) {
  const long q = std::lround(std::clamp(f, -1.0f, 1.0f) * kAxisSteps);
  return static_cast<std::uint32_t>(q) & 0x3ffu;
}
}  // namespace

PackedVertex pack(const Vertex& v) {
  return {v.px, v.py, v.pz, axisBits(v.nx) | axisBits(v.ny) << 10 | axisBits(v.nz) << 20,
          v.u,  v.v,  v.r,  v.g,
          v.b,  v.a};
}

float normalAxis(std::uint32_t normal, int axis) {
  const std::uint32_t bits = (normal >> (10 * axis)) & 0x3ffu;
  const int value = bits >= 512 ? static_cast<int>(bits) - 1024 : static_cast<int>(bits);
  return std::max(static_cast<float>(value) / kAxisSteps, -1.0f);
}

std::size_t packInPlace(std::vector<Vertex>& vertices) {
  // Vertex i is read whole before packed vertex i is written at 28 i, which ends before vertex
  // i + 1 starts at 36 (i + 1): nothing is overwritten before it is read.
  auto* bytes = reinterpret_cast<unsigned char*>(vertices.data());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Vertex v;
    std::memcpy(&v, bytes + i * sizeof(Vertex), sizeof v);
    const PackedVertex p = pack(v);
    std::memcpy(bytes + i * sizeof(PackedVertex), &p, sizeof p);
  }
  return vertices.size() * sizeof(PackedVertex);
}

}  // namespace drift::gfx
