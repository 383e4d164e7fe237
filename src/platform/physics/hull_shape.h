#pragma once
// A convex hull that searches its points for the support point four at a time.
//
// GJK, the plane test and the mesh's early out ask a hull for its support point dozens of times
// a step whenever a car is near a wall, and Bullet's hull walks its points one by one (a
// thousand instructions for a car's sixty). This one keeps its points as four-wide columns and
// returns the very point Bullet's would: the first of the largest dot products, each summed x,
// y, z in that order, so that a run is the same bit for bit. It reports its own shape type, so
// that Bullet's collision code calls this search instead of its inlined hull one; that type is
// a polyhedral convex one, and every other query it answers is the hull's.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <vector>

namespace drift {

ATTRIBUTE_ALIGNED16(class) HullShape final : public btConvexHullShape {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  explicit HullShape(const std::vector<btVector3>& points);

  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override;

  // The index of the first point with the largest dot product with `dir` (points unscaled);
  // 0 when there is none.
  int supportIndex(const btVector3& dir) const;

 private:
  // x, y, z of the points in columns padded to a multiple of four with the last point, whose
  // copies never come first.
  std::vector<float> xs_, ys_, zs_;
};

}  // namespace drift
