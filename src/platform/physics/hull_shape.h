#pragma once
// A convex hull that finds its support point without walking all its points one by one.
//
// GJK, the plane test and the mesh's early out ask a hull for its support point dozens of times
// a step whenever a car is near a wall, and Bullet's hull walks its points one by one (a
// thousand instructions for a car's sixty). This one returns the very point Bullet's would: the
// first of the largest dot products, each summed x, y, z in that order, so that a run is the
// same bit for bit. It reports its own shape type, so that Bullet's collision code calls this
// search instead of its inlined hull one; that type is a polyhedral convex one, and every other
// query it answers is the hull's.
//
// A hull mirrored across x = 0 and z = 0 (a car's is) is searched a quarter at a time: each
// point's mirror image on the side the direction points to has a dot product at least as large,
// as rounding is symmetric and monotonic, so only that quarter can hold the largest; its mirror
// images are then checked for an equal one that comes first. Any other hull is searched whole,
// four points at a time.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <array>
#include <cstddef>
#include <vector>

namespace drift {

ATTRIBUTE_ALIGNED16(class) HullShape final : public btConvexHullShape {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  explicit HullShape(const std::vector<btVector3>& points);

  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override;
  btVector3 localGetSupportingVertex(const btVector3& dir) const override;
  void setLocalScaling(const btVector3& scaling) override;

  // The index of the first point with the largest dot product with `dir` (points unscaled);
  // 0 when there is none.
  int supportIndex(const btVector3& dir) const;

  bool mirrored() const { return !orbits_.empty(); }

  // The most points a mirrored hull's searched quarter holds; a larger hull is searched whole.
  static constexpr std::size_t kMaxSearched = 64;

 private:
  int mirroredSupportIndex(const btVector3& dir) const;

  // Columns of x, y, z, padded to a multiple of four with the last point's copies, which never
  // come first: all the points, or for a mirrored hull the quarter with x > 0 and z > 0.
  std::vector<float> xs_, ys_, zs_;
  // Each searched point's index and its mirrors' (across x, z, both), and the same in order.
  std::vector<std::array<int, 4>> orbits_, ascending_;
  int searched_ = 0;       // real points in the columns
  bool unitScale_ = true;  // the local scaling is one every way
};

}  // namespace drift
