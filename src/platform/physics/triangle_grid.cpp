/*
 * Copies a mesh's triangles into one array, then lists their places cell by cell in a second array
 * that cellStart_ cuts into runs, so that a query reads only the runs under its box. The
 * constructor does all the writing; a query changes nothing in the grid. Both turn coordinates
 * into cells through cellX and cellZ, so a triangle and a box that overlap share at least one
 * cell.
 */
#include "platform/physics/triangle_grid.h"

#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>

namespace drift {

namespace {

class Collect final : public btInternalTriangleIndexCallback {
 public:
  explicit Collect(std::vector<btVector3>& out) : out_(out) {}
  void internalProcessTriangleIndex(btVector3* t, int, int) override {
    out_.push_back(t[0]);
    out_.push_back(t[1]);
    out_.push_back(t[2]);
  }

 private:
  std::vector<btVector3>& out_;
};

}  // namespace

TriangleGrid::TriangleGrid(btStridingMeshInterface& mesh) {
  std::vector<btVector3> v;
  Collect collect(v);
  const btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  mesh.InternalProcessAllTriangles(&collect, -big, big);
  const std::size_t n = v.size() / 3;
  // An empty mesh leaves cellStart_ empty too, which is why query must return before it looks up a
  // cell.
  if (n == 0) return;

  triangles_.resize(n);
  btVector3 lo = v[0], hi = v[0];
  for (std::size_t i = 0; i < n; ++i) {
    Triangle& t = triangles_[i];
    // The index is the triangle's place in the order the mesh handed it over, and query passes it
    // on to the callback.
    t.index = static_cast<int>(i);
    for (int k = 0; k < 3; ++k) t.vertex[k] = v[3 * i + static_cast<std::size_t>(k)];
    t.lo = t.hi = t.vertex[0];
    for (int k = 1; k < 3; ++k) {
      t.lo.setMin(t.vertex[k]);
      t.hi.setMax(t.vertex[k]);
    }
    // The ray test accepts a hit a hair outside a triangle (a ten-thousandth of its size past
    // an edge); widen the bounds well past that so no such hit is culled here.
    const btVector3 size = t.hi - t.lo;
    // A triangle 4 m across gets 0.004 + 0.001 = 0.005 m. The constant part gives even a flat
    // triangle's bounds some thickness.
    const float pad = 1e-3f * std::max(size.x(), std::max(size.y(), size.z())) + 1e-3f;
    t.lo -= btVector3(pad, pad, pad);
    t.hi += btVector3(pad, pad, pad);
    lo.setMin(t.lo);
    hi.setMax(t.hi);
  }

  x0_ = lo.x();
  z0_ = lo.z();
  // The + 1 covers the part cell left by truncation: bounds 7 m wide give 2 + 1 = 3 cells, so x1_
  // lies 9 m from x0_.
  nx_ = static_cast<int>((hi.x() - x0_) / kCellSize) + 1;
  nz_ = static_cast<int>((hi.z() - z0_) / kCellSize) + 1;
  x1_ = x0_ + static_cast<float>(nx_) * kCellSize;
  z1_ = z0_ + static_cast<float>(nz_) * kCellSize;
  // Count, then fill: each triangle goes into every cell its bounds touch.
  cellStart_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_) + 1, 0);
  auto eachCell = [&](const Triangle& t, auto&& f) {
    const int x1 = cellX(t.lo.x()), x2 = cellX(t.hi.x());
    const int z1 = cellZ(t.lo.z()), z2 = cellZ(t.hi.z());
    for (int z = z1; z <= z2; ++z)
      for (int x = x1; x <= x2; ++x) f(static_cast<std::size_t>(z) * nx_ + x);
  };
  // Counts go one place late so that the running sum turns them into starts: counts 2, 0, 3 become
  // 0, 2, 2, 5, and cell c owns the places from cellStart_[c] up to cellStart_[c + 1].
  for (const Triangle& t : triangles_) eachCell(t, [&](std::size_t c) { ++cellStart_[c + 1]; });
  for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  cellItems_.assign(static_cast<std::size_t>(cellStart_.back()), 0);
  // Write positions are a copy, because filling advances them while cellStart_ must keep the
  // starts.
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (const Triangle& t : triangles_)
    eachCell(t, [&](std::size_t c) { cellItems_[static_cast<std::size_t>(fill[c]++)] = t.index; });
}

namespace {
// The cell of an offset from the grid's corner, in [0, n); clamped as a float, so that no value
// is out of an int's range.
int cellOf(float offset, int n) {
  const float c = offset * (1 / TriangleGrid::kCellSize);
  // Written as a negation so that NaN also lands in cell 0.
  if (!(c > 0)) return 0;
  if (c >= static_cast<float>(n - 1)) return n - 1;
  return static_cast<int>(c);
}
}  // namespace

int TriangleGrid::cellX(float x) const { return cellOf(x - x0_, nx_); }
int TriangleGrid::cellZ(float z) const { return cellOf(z - z0_, nz_); }

void TriangleGrid::query(const btVector3& lo, const btVector3& hi,
                         btTriangleCallback& callback) const {
  if (triangles_.empty()) return;
  // Clamping would put a box beyond the grid into an edge cell, so it is turned away first.
  if (hi.x() < x0_ || hi.z() < z0_ || lo.x() > x1_ || lo.z() > z1_) return;
  const int cx1 = cellX(lo.x()), cx2 = cellX(hi.x());
  const int cz1 = cellZ(lo.z()), cz2 = cellZ(hi.z());
  for (int z = cz1; z <= cz2; ++z) {
    for (int x = cx1; x <= cx2; ++x) {
      const std::size_t c =
          static_cast<std::size_t>(z) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(x);
      for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
        const Triangle& t =
            triangles_[static_cast<std::size_t>(cellItems_[static_cast<std::size_t>(k)])];
        // Sharing a cell does not mean touching, and the cells know nothing of height, so the full
        // bounds decide.
        if (t.hi.x() < lo.x() || t.lo.x() > hi.x() || t.hi.y() < lo.y() || t.lo.y() > hi.y() ||
            t.hi.z() < lo.z() || t.lo.z() > hi.z())
          continue;
        // The callback takes a pointer to mutable vertices, so it gets a copy.
        btVector3 vertex[3] = {t.vertex[0], t.vertex[1], t.vertex[2]};
        callback.processTriangle(vertex, 0, t.index);
      }
    }
  }
}

}  // namespace drift
