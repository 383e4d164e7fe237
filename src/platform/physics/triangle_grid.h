#pragma once
// The triangles of a static mesh sorted into a uniform grid of square cells across x and z,
// for the wheel rays: a short, mostly vertical ray meets the few triangles of one or two cells
// instead of walking the mesh's whole tree. Built once with the world; a query allocates
// nothing.
#include <LinearMath/btVector3.h>

#include <vector>

class btStridingMeshInterface;
class btTriangleCallback;

namespace drift {

class TriangleGrid {
 public:
  static constexpr float kCellSize = 3;  // metres

  explicit TriangleGrid(btStridingMeshInterface& mesh);

  // Hands every triangle whose bounds meet the box [lo, hi] to `callback`, with its vertices
  // as the mesh stores them, in the order a cell lists them. A triangle in several cells the
  // box spans may come more than once.
  void query(const btVector3& lo, const btVector3& hi, btTriangleCallback& callback) const;

  int triangles() const { return static_cast<int>(triangles_.size()); }

 private:
  struct Triangle {
    btVector3 vertex[3];
    btVector3 lo, hi;  // bounds, a little wider than the vertices (see the constructor)
    int index = 0;
  };

  int cellX(float x) const;
  int cellZ(float z) const;

  std::vector<Triangle> triangles_;
  std::vector<int> cellStart_;  // cells row by row along x, then one past the last
  std::vector<int> cellItems_;  // places in triangles_
  float x0_ = 0, z0_ = 0;
  float x1_ = 0, z1_ = 0;  // the far edges of the last cells
  int nx_ = 0, nz_ = 0;
};

}  // namespace drift
