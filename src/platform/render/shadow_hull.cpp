/*
 * Gathers the positions the index ranges use, repeats included, and has Bullet reduce them to
 * their convex hull's corners.
 */
#include "platform/render/shadow_hull.h"

#include <LinearMath/btConvexHullComputer.h>

namespace drift::gfx {

std::vector<Vec3> hullCorners(const MeshBuilder& m, std::initializer_list<Range> parts) {
  std::vector<float> points;
  for (const Range r : parts)
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
      const Vertex& v = m.vertices[m.indices[i]];
      points.insert(points.end(), {v.px, v.py, v.pz});
    }
  // Twelve floats are four points, the fewest that can enclose a volume.
  if (points.size() < 12) return {};
  btConvexHullComputer hull;
  // The two zeros ask for no shrinking, so the corners stay on the mesh.
  hull.compute(points.data(), 3 * sizeof(float), static_cast<int>(points.size() / 3), 0, 0);
  if (hull.faces.size() < 4) return {};
  std::vector<Vec3> corners;
  corners.reserve(static_cast<std::size_t>(hull.vertices.size()));
  for (int i = 0; i < hull.vertices.size(); ++i) {
    const btVector3& p = hull.vertices[i];
    corners.push_back({p.x(), p.y(), p.z()});
  }
  return corners;
}

}  // namespace drift::gfx
