#pragma once
// Geometry made once per scene on the CPU: every triangle is wound so that it faces the way
// its normal points (counter-clockwise seen from the front), so back faces can be culled.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/material_library.h"
#include "core/math.h"

namespace drift::gfx {

struct Vertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex) == 36);

// A run of indices in a mesh's index buffer.
struct Range {
  std::uint32_t first = 0, count = 0;
  bool empty() const { return count == 0; }
};

Vertex vertex(Vec3 p, Vec3 n, float u, float v, Color c);

class MeshBuilder {
 public:
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;

  std::uint32_t mark() const { return static_cast<std::uint32_t>(indices.size()); }
  Range since(std::uint32_t mark) const { return {mark, this->mark() - mark}; }
  void clear() {
    vertices.clear();
    indices.clear();
  }
  // Room for a mesh about to be built: storage is only address space until written, so a
  // generous guess costs no memory, where growing by doubling copies the mesh and takes fresh
  // pages for it over and over (a third of a track's build).
  void reserve(std::size_t vertexCount, std::size_t indexCount) {
    vertices.reserve(vertexCount);
    indices.reserve(indexCount);
  }
  // Clears and hands the storage back too (clear() keeps it, and so does `vertices = {}`,
  // which assigns an empty list): for a mesh the GPU now holds.
  void release() {
    std::vector<Vertex>().swap(vertices);
    std::vector<std::uint32_t>().swap(indices);
  }
  // Bytes the mesh holds, used or not.
  std::size_t heldBytes() const {
    return vertices.capacity() * sizeof(Vertex) + indices.capacity() * sizeof(std::uint32_t);
  }
  // The box round the vertices that `r` draws.
  void bounds(Range r, Vec3& low, Vec3& high) const;
  // The longest edge of the triangles that `r` draws.
  float longestEdge(Range r) const;

  // A triangle facing along `facing`; the order of a, b, c does not matter.
  void triangle(const Vertex& a, const Vertex& b, const Vertex& c, Vec3 facing);
  // Corners in order round the quad, facing along `facing`.
  void quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, Vec3 facing);
  // A flat quad of one colour; the normal is its own, turned to face along `facing`.
  void flatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 facing, Color color, float uvScale = 0);

  // Eight corners: bottom face 0-3 then top face 4-7, each round in the same direction, as a
  // box that may be squashed or tapered. Faces: -y, +y, then the four sides from edge 0-1 on.
  // `faceColors` has six entries, or one for all.
  void hexahedron(const Vec3 (&corners)[8], const Color* faceColors, int colorCount,
                  float uvScale = 0);
  // An axis-aligned box from its centre and full size.
  void box(Vec3 center, Vec3 size, Color color, float uvScale = 0);
  // Smooth round shapes, centred on `center`.
  void sphere(Vec3 center, float radius, Color color, int rings = 10, int segments = 16);
  // A capsule along y, `height` end to end.
  void capsule(Vec3 center, float radius, float height, Color color, int segments = 16);
  // A cylinder along x between x0 and x1 (a wheel's axle is x).
  void cylinderX(float x0, float x1, float radius, Color color, int segments = 18);
  // A ring in the plane x = `x`, facing along ±x by `facing`, between two radii, its wedges
  // alternating between two colours (so a turning rim shows its spin).
  void ringX(float x, float innerRadius, float outerRadius, float facing, Color a, Color b,
             int segments = 18);
  // A five-pointed star standing in the plane z = center.z, a point up, its faces rising to a
  // peak `depth` in front and behind: flat-shaded facets that catch the light as it turns.
  void star(Vec3 center, float outerRadius, float innerRadius, float depth, Color color);
  // A triangle mesh with flat normals (collider meshes).
  void triangles(const std::vector<Vec3>& points, const std::vector<std::int32_t>& tris,
                 Color color);
};

}  // namespace drift::gfx
