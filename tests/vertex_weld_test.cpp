// Welding the scene mesh: vertices equal to the byte, and near each other as a patch's faces
// lie, become one, the first of each kept in order, and the indices renumbered so that every
// triangle still names the same vertices.
#include "platform/render/vertex_weld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/render/packed_vertex.h"

namespace drift::gfx {
namespace {

PackedVertex at(float x, float u = 0, std::uint8_t red = 0) {
  return {x, 1, 2, 0x1ff, u, 0, red, 0, 0, 255};
}

bool same(const PackedVertex& a, const PackedVertex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct WeldCase {
  const char* name;
  std::vector<PackedVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<PackedVertex> kept;
  std::vector<std::uint32_t> renumbered;
};

TEST(VertexWeld, MergesEqualVerticesAndRenumbersTheirIndices) {
  const WeldCase cases[] = {
      {"two quads sharing an edge",
       {at(0), at(1), at(2), at(1), at(2), at(3)},
       {0, 1, 2, 3, 4, 5},
       {at(0), at(1), at(2), at(3)},
       {0, 1, 2, 1, 2, 3}},
      {"nothing shared", {at(0), at(1), at(2)}, {2, 1, 0}, {at(0), at(1), at(2)}, {2, 1, 0}},
      {"one byte apart: texture coordinate, colour, and -0 against 0",
       {at(0), at(0, 0.5f), at(0, 0, 1), at(-0.0f), at(0)},
       {0, 1, 2, 3, 4, 4},
       {at(0), at(0, 0.5f), at(0, 0, 1), at(-0.0f)},
       {0, 1, 2, 3, 0, 0}},
      {"all the same", {at(7), at(7), at(7)}, {2, 0, 1}, {at(7)}, {0, 0, 0}},
      {"nothing at all", {}, {}, {}, {}},
  };
  for (const WeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PackedVertex> vertices = c.vertices;
    std::vector<std::uint32_t> indices = c.indices;
    const std::size_t kept = weldVertices(reinterpret_cast<unsigned char*>(vertices.data()),
                                          vertices.size(), sizeof(PackedVertex), indices);
    ASSERT_EQ(kept, c.kept.size());
    for (std::size_t i = 0; i < kept; ++i) EXPECT_TRUE(same(vertices[i], c.kept[i])) << i;
    EXPECT_EQ(indices, c.renumbered);
  }
}

TEST(VertexWeld, EveryIndexStillNamesItsVertexInALargeMesh) {
  // More vertices than the table has slots, with a repeat every third one.
  std::vector<PackedVertex> vertices;
  std::vector<std::uint32_t> indices;
  for (int i = 0; i < 30000; ++i) {
    vertices.push_back(at(static_cast<float>(i % 3 == 2 ? i - 1 : i)));
    indices.push_back(static_cast<std::uint32_t>(29999 - i));
  }
  const std::vector<PackedVertex> before = vertices;
  const std::vector<std::uint32_t> named = indices;
  const std::size_t kept = weldVertices(reinterpret_cast<unsigned char*>(vertices.data()),
                                        vertices.size(), sizeof(PackedVertex), indices);
  EXPECT_EQ(kept, 20000u);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    ASSERT_LT(indices[i], kept);
    ASSERT_TRUE(same(vertices[indices[i]], before[named[i]])) << "index " << i;
  }
}

}  // namespace
}  // namespace drift::gfx
