// The scene mesh's packed vertices: position, texture coordinates and colour kept exactly, the
// normal to within a 10-bit step an axis; a whole list packs in place, in order.
#include "platform/render/packed_vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace drift::gfx {
namespace {

// 511 is the largest value a signed 10-bit field holds, so neighbouring normal values lie this far
// apart.
constexpr float kStep = 1.0f / 511;

// Compares everything but the normal exactly. The normal may be off by half a step, the most that
// rounding to nearest can cost, plus a little for float error.
void expectPacked(const Vertex& v, const PackedVertex& p) {
  EXPECT_EQ(p.px, v.px);
  EXPECT_EQ(p.py, v.py);
  EXPECT_EQ(p.pz, v.pz);
  EXPECT_EQ(p.u, v.u);
  EXPECT_EQ(p.v, v.v);
  EXPECT_EQ(p.r, v.r);
  EXPECT_EQ(p.g, v.g);
  EXPECT_EQ(p.b, v.b);
  EXPECT_EQ(p.a, v.a);
  const float n[3] = {v.nx, v.ny, v.nz};
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(normalAxis(p.normal, axis), n[axis], kStep / 2 + 1e-6f) << "axis " << axis;
}

TEST(PackedVertex, KeepsAllButTheNormalsLastBits) {
  const float d = 1 / std::sqrt(3.0f);
  const Vertex rows[] = {
      {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {-1, 2, -3, -1, 0, 0, 0.25f, 0.75f, 255, 0, 128, 255},
      {1e4f, -1e4f, 0.5f, 0, 1, 0, -12.5f, 300.125f, 1, 2, 3, 4},
      {0.1f, 0.2f, 0.3f, 0, -1, 0, 1e-3f, -1e-3f, 10, 20, 30, 40},
      {5, 6, 7, 0, 0, 1, 2, 3, 50, 60, 70, 80},
      {5, 6, 7, 0, 0, -1, 2, 3, 50, 60, 70, 80},
      {8, 9, 10, d, -d, d, 4, 5, 90, 100, 110, 120},
      {8, 9, 10, 0.6f, 0.8f, 0, 4, 5, 90, 100, 110, 120},
  };
  for (const Vertex& v : rows) expectPacked(v, pack(v));
  // Row 3 has a normal of (0, -1, 0). A negative axis not masked to its 10 bits would spread its
  // sign into the bits above.
  EXPECT_EQ(pack(rows[3]).normal >> 30, 0u);  // the spare bits stay clear
}

TEST(PackedVertex, AListPacksInPlaceInOrder) {
  std::vector<Vertex> list;
  for (int i = 0; i < 1000; ++i) {
    const float a = static_cast<float>(i) * 0.01f;
    list.push_back(vertex({a, -a, 2 * a}, {std::cos(a), std::sin(a), 0}, a, 1 - a,
                          {static_cast<float>(i % 256) / 255, 0.5f, 0.25f, 1}));
  }
  // Packing overwrites the list's own storage, so the expected values need a copy taken first.
  const std::vector<Vertex> before = list;
  ASSERT_EQ(packInPlace(list), before.size() * sizeof(PackedVertex));
  const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
  for (std::size_t i = 0; i < before.size(); ++i) {
    PackedVertex p;
    // The packed records lie back to back at their own smaller stride, in storage still typed as
    // Vertex, hence the copy by bytes.
    std::memcpy(&p, bytes + i * sizeof p, sizeof p);
    expectPacked(before[i], p);
  }
}

}  // namespace
}  // namespace drift::gfx
