/*
 * Turns simple shapes into triangles appended to one shared pair of vertex and index lists, so
 * many shapes can share a mesh and mark() with since() gives the Range of each. The shapes other
 * than triangles() end in triangle() or quad(), which choose the winding from a facing direction,
 * so shape code need not care which way round it lists its corners. triangles() writes its own
 * indices, because there the input winding decides the normal. Equal vertices are not joined: each
 * triangle or quad brings its own. bounds() and longestEdge() read a range back through the
 * indices.
 */
#include "platform/render/mesh_builder.h"

#include "platform/render/gl_util.h"

#include <cmath>

#include "platform/render/math3d.h"

namespace drift::gfx {

namespace {

Vec3 pos(const Vertex& v) { return {v.px, v.py, v.pz}; }

}  // namespace

// Fills Vertex by position, so the values here must follow the order of the struct's fields.
Vertex vertex(Vec3 p, Vec3 n, float u, float v, Color c) {
  return {p.x, p.y, p.z,           n.x,           n.y,           n.z,
          u,   v,   unitByte(c.r), unitByte(c.g), unitByte(c.b), unitByte(c.a)};
}

void MeshBuilder::bounds(Range r, Vec3& low, Vec3& high) const {
  // An empty range gives a box of zero size at the origin.
  low = high = Vec3{};
  if (r.empty()) return;
  // Seeding with the first drawn vertex, not the zero above, keeps the origin out of the box when
  // the mesh lies elsewhere.
  low = high = pos(vertices[indices[r.first]]);
  // Plain comparisons, which the compiler turns into vector min and max: fmin's care for NaN
  // made this a tenth of a track's build.
  for (std::uint32_t i = r.first + 1; i < r.first + r.count; ++i) {
    const Vertex& v = vertices[indices[i]];
    low.x = v.px < low.x ? v.px : low.x;
    low.y = v.py < low.y ? v.py : low.y;
    low.z = v.pz < low.z ? v.pz : low.z;
    high.x = v.px > high.x ? v.px : high.x;
    high.y = v.py > high.y ? v.py : high.y;
    high.z = v.pz > high.z ? v.pz : high.z;
  }
}

float MeshBuilder::longestEdge(Range r) const {
  float most = 0;
  // The range has to start on a triangle's first index; one or two indices left at the end are
  // skipped, and an empty range gives 0.
  for (std::uint32_t i = r.first; i + 3 <= r.first + r.count; i += 3) {
    const Vec3 a = pos(vertices[indices[i]]), b = pos(vertices[indices[i + 1]]),
               c = pos(vertices[indices[i + 2]]);
    most = std::fmax(most, std::fmax(length(b - a), std::fmax(length(c - b), length(a - c))));
  }
  return most;
}

void MeshBuilder::triangle(const Vertex& a, const Vertex& b, const Vertex& c, Vec3 facing) {
  // Taken before the pushes, so that the indices below count from this triangle's first vertex in
  // the shared list.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  // In our left-handed frame the plain cross product of a counter-clockwise triangle points
  // away from the viewer, so a front face has it opposite to its normal.
  const Vec3 n = cross(pos(b) - pos(a), pos(c) - pos(a));
  // With a = (0,0,0), b = (1,0,0), c = (0,0,1) the cross product is (0,-1,0): facing up gives -1
  // and keeps a, b, c, facing down gives 1 and stores a, c, b. A triangle without area gives 0 and
  // keeps its order.
  if (dot(n, facing) <= 0) {
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
  } else {
    indices.push_back(base);
    indices.push_back(base + 2);
    indices.push_back(base + 1);
  }
}

void MeshBuilder::quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d,
                       Vec3 facing) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  vertices.push_back(d);
  // The cross product of the two diagonals still has a direction when two neighbouring corners
  // coincide, as at the poles of a capsule, where the normal of a single corner could come out
  // zero.
  const Vec3 n = cross(pos(c) - pos(a), pos(d) - pos(b));
  const bool keep = dot(n, facing) <= 0;
  // Swapping the second and fourth corners reverses the winding and leaves the diagonal from a to
  // c as the split: 0,1,2 and 0,2,3 become 0,3,2 and 0,2,1.
  const std::uint32_t i1 = keep ? 1 : 3, i3 = keep ? 3 : 1;
  indices.push_back(base);
  indices.push_back(base + i1);
  indices.push_back(base + 2);
  indices.push_back(base);
  indices.push_back(base + 2);
  indices.push_back(base + i3);
}

void MeshBuilder::flatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 facing, Color color,
                           float uvScale) {
  // `facing` picks only the sign. The quad's own normal is what gets stored and passed on to
  // quad(), so shading and winding agree even when `facing` is a rough direction.
  Vec3 n = normalized(cross(c - a, d - b));
  if (dot(n, facing) < 0) n = n * -1.0f;
  auto uv = [&](Vec3 p, float& u, float& v) {
    // Planar mapping on the two axes the face spreads over most, in metres × uvScale.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Ties go to y first, then x. A floor with normal (0,1,0) and uvScale 0.5 maps the point x =
    // 4, z = 6 to u = 2, v = 3. The coordinates come from the position itself, so neighbouring
    // quads that use the same axes and scale continue one pattern. A scale of 0 gives every corner
    // the same u and v.
    if (ay >= ax && ay >= az) {
      u = p.x * uvScale;
      v = p.z * uvScale;
    } else if (ax >= az) {
      u = p.z * uvScale;
      v = p.y * uvScale;
    } else {
      u = p.x * uvScale;
      v = p.y * uvScale;
    }
  };
  float u[4], v[4];
  uv(a, u[0], v[0]);
  uv(b, u[1], v[1]);
  uv(c, u[2], v[2]);
  uv(d, u[3], v[3]);
  quad(vertex(a, n, u[0], v[0], color), vertex(b, n, u[1], v[1], color),
       vertex(c, n, u[2], v[2], color), vertex(d, n, u[3], v[3], color), n);
}

void MeshBuilder::hexahedron(const Vec3 (&p)[8], const Color* colors, int colorCount,
                             float uvScale) {
  Vec3 centre;
  // The mean of the eight corners, each weighing 1/8, stands for the inside of the solid.
  for (const Vec3& c : p) centre = centre + c * 0.125f;
  auto face = [&](int f, int a, int b, int c, int d) {
    // From the solid's centre to the face's centre is outward for a convex shape, so the corner
    // lists below need only go round each face, in either direction.
    const Vec3 mid = (p[a] + p[b] + p[c] + p[d]) * 0.25f;
    // With a count above 1 the face number indexes `colors`, which must then hold six entries.
    flatQuad(p[a], p[b], p[c], p[d], mid - centre, colors[colorCount > 1 ? f : 0], uvScale);
  };
  face(0, 0, 1, 2, 3);
  face(1, 4, 5, 6, 7);
  face(2, 0, 1, 5, 4);
  face(3, 1, 2, 6, 5);
  face(4, 2, 3, 7, 6);
  face(5, 3, 0, 4, 7);
}

void MeshBuilder::box(Vec3 c, Vec3 s, Color color, float uvScale) {
  const float x = s.x * 0.5f, y = s.y * 0.5f, z = s.z * 0.5f;
  // Corners 0-3 go round the bottom and 4-7 stand above them in the same order, as hexahedron()
  // expects.
  const Vec3 p[8] = {c + Vec3{-x, -y, -z}, c + Vec3{x, -y, -z}, c + Vec3{x, -y, z},
                     c + Vec3{-x, -y, z},  c + Vec3{-x, y, -z}, c + Vec3{x, y, -z},
                     c + Vec3{x, y, z},    c + Vec3{-x, y, z}};
  hexahedron(p, &color, 1, uvScale);
}

void MeshBuilder::sphere(Vec3 c, float radius, Color color, int rings, int segments) {
  // Rings run from the top pole (t = 0, +y) down to the bottom one. The default 10 rings of 16
  // segments make 32 triangles at the poles and 128 quads between: 608 vertices and 864 indices.
  for (int i = 0; i < rings; ++i) {
    const float t0 = kPi * static_cast<float>(i) / static_cast<float>(rings);
    const float t1 = kPi * static_cast<float>(i + 1) / static_cast<float>(rings);
    for (int j = 0; j < segments; ++j) {
      const float p0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      // The last segment ends at a full turn, not back at 0, so its u reaches 1 and the texture
      // does not run backwards across the seam.
      const float p1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
      auto at = [&](float t, float p) {
        const Vec3 n{std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p)};
        return vertex(c + n * radius, n, p / (2 * kPi), t / kPi, color);
      };
      const Vertex a = at(t0, p0), b = at(t0, p1), d = at(t1, p1), e = at(t1, p0);
      // The normals of two opposite corners add up to the patch's outward direction, which is all
      // the winding needs; shading uses each corner's own normal.
      const Vec3 mid = normalized(Vec3{a.nx + d.nx, a.ny + d.ny, a.nz + d.nz});
      // In the first ring a and b meet at the top pole, in the last d and e meet at the bottom
      // one, so a single triangle fills the patch there.
      if (i == 0)
        triangle(a, d, e, mid);
      else if (i == rings - 1)
        triangle(a, b, d, mid);
      else
        quad(a, b, d, e, mid);
    }
  }
}

void MeshBuilder::capsule(Vec3 c, float radius, float height, Color color, int segments) {
  // How far each cap's centre lies from the middle: height 2 and radius 0.5 give 0.5, so the ends
  // reach 1 up and down. A height of two radii or less gives 0, a plain sphere of that radius.
  const float half = height * 0.5f - radius > 0 ? height * 0.5f - radius : 0;
  const int rings = 8;  // even: the equator splits the two caps
  for (int i = 0; i < rings; ++i) {
    const float t0 = kPi * static_cast<float>(i) / static_cast<float>(rings);
    const float t1 = kPi * static_cast<float>(i + 1) / static_cast<float>(rings);
    for (int j = 0; j < segments; ++j) {
      const float p0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      const float p1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
      auto at = [&](float t, float p, bool upper) {
        const Vec3 n{std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p)};
        const Vec3 centre = c + Vec3{0, upper ? half : -half, 0};
        return vertex(centre + n * radius, n, 0, 0, color);
      };
      const bool upper = i < rings / 2;
      const Vertex a = at(t0, p0, upper), b = at(t0, p1, upper), d = at(t1, p1, upper),
                   e = at(t1, p0, upper);
      const Vec3 mid = normalized(Vec3{a.nx + d.nx, a.ny + d.ny, a.nz + d.nz});
      quad(a, b, d, e, mid);
      if (i == rings / 2 - 1 && half > 0) {
        // The straight middle between the two caps.
        const Vertex lo0 = at(t1, p0, false), lo1 = at(t1, p1, false);
        quad(e, d, lo1, lo0, mid);
      }
    }
  }
}

// The wall alone, round the line y = z = 0, with both ends open. ringX() steps through the same
// angles, so with equal segment counts and radii their edges meet.
void MeshBuilder::cylinderX(float x0, float x1, float radius, Color color, int segments) {
  for (int j = 0; j < segments; ++j) {
    const float a0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
    const Vec3 n0{0, std::sin(a0), std::cos(a0)}, n1{0, std::sin(a1), std::cos(a1)};
    const Vec3 mid = normalized(n0 + n1);
    const float u0 = static_cast<float>(j) / static_cast<float>(segments);
    const float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
    quad(vertex(Vec3{x0, 0, 0} + n0 * radius, n0, u0, 0, color),
         vertex(Vec3{x1, 0, 0} + n0 * radius, n0, u0, 1, color),
         vertex(Vec3{x1, 0, 0} + n1 * radius, n1, u1, 1, color),
         vertex(Vec3{x0, 0, 0} + n1 * radius, n1, u1, 0, color), mid);
  }
}

void MeshBuilder::ringX(float x, float inner, float outer, float facing, Color ca, Color cb,
                        int segments) {
  // `facing` becomes the stored normal as it is, so it should be 1 or -1.
  const Vec3 n{facing, 0, 0};
  for (int j = 0; j < segments; ++j) {
    const float a0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
    const Vec3 d0{0, std::sin(a0), std::cos(a0)}, d1{0, std::sin(a1), std::cos(a1)};
    // An even number of segments keeps the colours alternating all the way round; with an odd one
    // the first and last wedge share `ca`.
    const Color c = (j % 2) ? cb : ca;
    const Vec3 o{x, 0, 0};
    // Without a hole the inner edge shrinks to the centre, so each wedge is one triangle.
    if (inner <= 0) {
      triangle(vertex(o, n, 0, 0, c), vertex(o + d0 * outer, n, 0, 0, c),
               vertex(o + d1 * outer, n, 0, 0, c), n);
    } else {
      quad(vertex(o + d0 * inner, n, 0, 0, c), vertex(o + d0 * outer, n, 0, 0, c),
           vertex(o + d1 * outer, n, 0, 0, c), vertex(o + d1 * inner, n, 0, 0, c), n);
    }
  }
}

void MeshBuilder::star(Vec3 center, float outerRadius, float innerRadius, float depth,
                       Color color) {
  constexpr int kCorners = 10;  // points and the notches between them
  Vec3 ring[kCorners];
  for (int i = 0; i < kCorners; ++i) {
    // Steps of 36 degrees from straight up: even corners are the points, odd ones the notches.
    const float a = static_cast<float>(i) * kPi / 5;
    const float r = i % 2 == 0 ? outerRadius : innerRadius;
    ring[i] = center + Vec3{r * std::sin(a), r * std::cos(a), 0};
  }
  // Runs twice, for -1 and 1: each side joins its own peak to the same ring, 20 facets in all.
  for (float side = -1; side <= 1; side += 2) {
    const Vec3 peak = center + Vec3{0, 0, side * depth};
    for (int i = 0; i < kCorners; ++i) {
      const Vec3 a = ring[i], b = ring[(i + 1) % kCorners];
      Vec3 n = normalized(cross(a - peak, b - peak));
      // Makes the normal lean to its own side in z, whichever way the ring runs as seen from
      // there.
      if (n.z * side < 0) n = -n;
      triangle(vertex(peak, n, 0, 0, color), vertex(a, n, 0, 0, color), vertex(b, n, 0, 0, color),
               n);
    }
  }
}

void MeshBuilder::triangles(const std::vector<Vec3>& points, const std::vector<std::int32_t>& tris,
                            Color color) {
  const auto count = static_cast<std::int32_t>(points.size());
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    const std::int32_t i0 = tris[t], i1 = tris[t + 1], i2 = tris[t + 2];
    // A triple with an index outside `points` is dropped whole and the rest of the mesh is still
    // built.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
    const Vec3 a = points[static_cast<std::size_t>(i0)], b = points[static_cast<std::size_t>(i1)],
               c = points[static_cast<std::size_t>(i2)];
    // The mesh's own winding decides its front: counter-clockwise seen from outside.
    Vec3 n = normalized(cross(b - a, c - a) * -1.0f);
    // A triangle whose normal comes out zero has no side to face, so it is left out before
    // anything is pushed.
    if (n == Vec3{}) continue;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(vertex(a, n, 0, 0, color));
    vertices.push_back(vertex(b, n, 0, 0, color));
    vertices.push_back(vertex(c, n, 0, 0, color));
    // The input order can stay: the normal was taken against the cross product, which is the
    // relation triangle() establishes.
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
  }
}

}  // namespace drift::gfx
