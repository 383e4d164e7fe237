#include "platform/render/shadow_hull.h"

#include <LinearMath/btConvexHullComputer.h>

#include <utility>
#include <vector>

namespace drift::gfx {

Range addShadowHull(MeshBuilder& m, std::initializer_list<Range> parts) {
  std::vector<float> points;
  for (const Range r : parts)
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
      const Vertex& v = m.vertices[m.indices[i]];
      points.insert(points.end(), {v.px, v.py, v.pz});
    }
  const std::uint32_t mark = m.mark();
  if (points.size() < 12) return {};
  btConvexHullComputer hull;
  hull.compute(points.data(), 3 * sizeof(float), static_cast<int>(points.size() / 3), 0, 0);
  if (hull.faces.size() < 4) return {};
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  Vec3 centre;
  for (int i = 0; i < hull.vertices.size(); ++i) {
    const btVector3& p = hull.vertices[i];
    m.vertices.push_back(vertex({p.x(), p.y(), p.z()}, {}, 0, 0, {1, 1, 1, 1}));
    centre = centre + Vec3{p.x(), p.y(), p.z()} * (1.0f / static_cast<float>(hull.vertices.size()));
  }
  // Each face a fan from its first corner, wound as the mesh's fronts are, facing out: the map
  // keeps the faces turned from the sun, so a car's own panels, inside its hull, stay lit.
  auto corner = [&](int i) {
    const Vertex& v = m.vertices[base + static_cast<std::uint32_t>(i)];
    return Vec3{v.px, v.py, v.pz};
  };
  for (int f = 0; f < hull.faces.size(); ++f) {
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    const int a = first->getSourceVertex();
    for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
         e->getTargetVertex() != a; e = e->getNextEdgeOfFace()) {
      int b = e->getSourceVertex(), c = e->getTargetVertex();
      const Vec3 out = (corner(a) + corner(b) + corner(c)) * (1.0f / 3) - centre;
      if (dot(cross(corner(b) - corner(a), corner(c) - corner(a)), out) > 0) std::swap(b, c);
      for (const int k : {a, b, c}) m.indices.push_back(base + static_cast<std::uint32_t>(k));
    }
  }
  return m.since(mark);
}

}  // namespace drift::gfx
