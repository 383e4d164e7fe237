#include "platform/physics/hull_shape.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drift {

namespace {

bool sameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0;
}

int find(const std::vector<btVector3>& points, const btVector3& p) {
  for (std::size_t i = 0; i < points.size(); ++i)
    if (sameBits(points[i], p)) return static_cast<int>(i);
  return -1;
}

// Each point's images across x = 0, z = 0 and both, in the order of its own index first; empty
// unless every point has all three, none lies on either plane and none repeats.
std::vector<std::array<int, 4>> mirrorOrbits(const std::vector<btVector3>& points) {
  std::vector<std::array<int, 4>> orbits;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const btVector3& p = points[i];
    if (!(p.x() != 0 && p.z() != 0) || find(points, p) != static_cast<int>(i)) return {};
    if (p.x() < 0 || p.z() < 0) continue;
    std::array<int, 4> orbit = {static_cast<int>(i), find(points, {-p.x(), p.y(), p.z()}),
                                find(points, {p.x(), p.y(), -p.z()}),
                                find(points, {-p.x(), p.y(), -p.z()})};
    for (int k : orbit)
      if (k < 0) return {};
    orbits.push_back(orbit);
  }
  if (orbits.size() * 4 != points.size() || orbits.size() > HullShape::kMaxSearched) return {};
  return orbits;
}

bool isUnit(const btVector3& v) { return v.x() == 1 && v.y() == 1 && v.z() == 1; }

float dotOf(float x, float y, float z, const btVector3& d) {
  return x * d.x() + y * d.y() + z * d.z();
}

}  // namespace

HullShape::HullShape(const std::vector<btVector3>& points) {
  for (const btVector3& p : points) addPoint(p, false);
  recalcLocalAabb();
  m_shapeType = CUSTOM_POLYHEDRAL_SHAPE_TYPE;
  orbits_ = mirrorOrbits(points);
  for (auto orbit : orbits_) {
    std::sort(orbit.begin(), orbit.end());
    ascending_.push_back(orbit);
  }
  std::vector<btVector3> searched;
  if (orbits_.empty())
    searched = points;
  else
    for (const auto& orbit : orbits_)
      searched.push_back(points[static_cast<std::size_t>(orbit[0])]);
  searched_ = static_cast<int>(searched.size());
  if (searched.empty()) return;
  const std::size_t padded = (searched.size() + 3) / 4 * 4;
  for (std::size_t i = 0; i < padded; ++i) {
    const btVector3& p = searched[i < searched.size() ? i : searched.size() - 1];
    xs_.push_back(p.x());
    ys_.push_back(p.y());
    zs_.push_back(p.z());
  }
}

int HullShape::supportIndex(const btVector3& dir) const {
  if (searched_ == 0) return 0;
  if (mirrored()) return mirroredSupportIndex(dir);
  float top = -BT_LARGE_FLOAT;
  int index = -1;
#if defined(__SSE2__)
  // Each lane keeps its largest dot and the first block that reached it; a later equal dot
  // does not replace it, as in a one-by-one search.
  const __m128 dx = _mm_set1_ps(dir.x()), dy = _mm_set1_ps(dir.y()), dz = _mm_set1_ps(dir.z());
  __m128 best = _mm_set1_ps(-BT_LARGE_FLOAT);
  __m128i block = _mm_set1_epi32(-1), at = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi32(1);
  for (std::size_t i = 0; i < xs_.size(); i += 4) {
    const __m128 dot = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&xs_[i]), dx), _mm_mul_ps(_mm_loadu_ps(&ys_[i]), dy)),
        _mm_mul_ps(_mm_loadu_ps(&zs_[i]), dz));
    const __m128i more = _mm_castps_si128(_mm_cmpgt_ps(dot, best));
    best = _mm_max_ps(dot, best);
    block = _mm_or_si128(_mm_and_si128(more, at), _mm_andnot_si128(more, block));
    at = _mm_add_epi32(at, one);
  }
  alignas(16) float lane[4];
  alignas(16) int first[4];
  _mm_store_ps(lane, best);
  _mm_store_si128(reinterpret_cast<__m128i*>(first), block);
  for (int k = 0; k < 4; ++k)
    if (first[k] >= 0 && lane[k] > top) top = lane[k];
  for (int k = 0; k < 4; ++k) {
    if (first[k] < 0 || !(lane[k] == top)) continue;
    const int i = 4 * first[k] + k;
    if (index < 0 || i < index) index = i;
  }
#else
  for (int i = 0; i < searched_; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float dot = dotOf(xs_[k], ys_[k], zs_[k], dir);
    if (dot > top) {
      top = dot;
      index = i;
    }
  }
#endif
  return index < 0 || index >= searched_ ? 0 : index;
}

int HullShape::mirroredSupportIndex(const btVector3& dir) const {
  // The searched quarter stands for the quarter the direction points to: its dot products there
  // are those with the direction folded onto it, exactly (negation commutes with rounding).
  const btVector3 d(dir.x() >= 0 ? dir.x() : -dir.x(), dir.y(), dir.z() >= 0 ? dir.z() : -dir.z());
  alignas(16) float dots[kMaxSearched];
  float top;
#if defined(__SSE2__)
  const __m128 dx = _mm_set1_ps(d.x()), dy = _mm_set1_ps(d.y()), dz = _mm_set1_ps(d.z());
  __m128 best = _mm_set1_ps(-BT_LARGE_FLOAT);
  for (std::size_t i = 0; i < xs_.size(); i += 4) {
    const __m128 dot = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&xs_[i]), dx), _mm_mul_ps(_mm_loadu_ps(&ys_[i]), dy)),
        _mm_mul_ps(_mm_loadu_ps(&zs_[i]), dz));
    _mm_store_ps(&dots[i], dot);
    best = _mm_max_ps(dot, best);
  }
  best = _mm_max_ps(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_max_ps(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(1, 0, 3, 2)));
  top = _mm_cvtss_f32(best);
#else
  top = -BT_LARGE_FLOAT;
  for (std::size_t i = 0; i < xs_.size(); ++i) {
    dots[i] = dotOf(xs_[i], ys_[i], zs_[i], d);
    if (dots[i] > top) top = dots[i];
  }
#endif
  // Every point whose dot equals the largest is a mirror image of a searched point that reaches
  // it too; the first of them all wins. The image on the direction's side reaches it by
  // construction; of the others only those before it, walked in order, need a look.
  const btVector3* points = getUnscaledPoints();
  const int side = (dir.x() < 0 ? 1 : 0) | (dir.z() < 0 ? 2 : 0);
  int found = getNumPoints();
  auto check = [&](std::size_t j) {
    const int reaching = orbits_[j][static_cast<std::size_t>(side)];
    for (int o : ascending_[j]) {
      if (o >= found) return;
      if (o == reaching) {
        found = o;
        return;
      }
      const btVector3& p = points[o];
      if (dotOf(p.x(), p.y(), p.z(), dir) == top) {
        found = o;
        return;
      }
    }
  };
#if defined(__SSE2__)
  const __m128 topv = _mm_set1_ps(top);
  for (std::size_t i = 0; i < xs_.size(); i += 4) {
    // Padding copies the last searched point: its lanes stop the walk.
    for (int mask = _mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(&dots[i]), topv)); mask != 0;
         mask &= mask - 1) {
      const std::size_t j =
          i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      if (j >= static_cast<std::size_t>(searched_)) break;
      check(j);
    }
  }
#else
  for (std::size_t j = 0; j < static_cast<std::size_t>(searched_); ++j)
    if (dots[j] == top) check(j);
#endif
  return found < getNumPoints() ? found : 0;
}

btVector3 HullShape::localGetSupportingVertexWithoutMargin(const btVector3& dir) const {
  if (searched_ == 0) return btVector3(0, 0, 0);
  if (unitScale_) {
    // Times one is no change: the point itself, as Bullet's product would give it.
    const btVector3& p =
        getUnscaledPoints()[mirrored() ? mirroredSupportIndex(dir) : supportIndex(dir)];
    return btVector3(p.x(), p.y(), p.z());
  }
  return getUnscaledPoints()[supportIndex(dir * m_localScaling)] * m_localScaling;
}

btVector3 HullShape::localGetSupportingVertex(const btVector3& dir) const {
  // Bullet's hull's own, with the calls it makes through the table made directly.
  btVector3 support = HullShape::localGetSupportingVertexWithoutMargin(dir);
  const btScalar margin = m_collisionMargin;
  if (margin != btScalar(0)) {
    btVector3 unit = dir;
    if (unit.length2() < SIMD_EPSILON * SIMD_EPSILON) unit.setValue(-1, -1, -1);
    unit.normalize();
    support += margin * unit;
  }
  return support;
}

void HullShape::setLocalScaling(const btVector3& scaling) {
  btConvexHullShape::setLocalScaling(scaling);
  unitScale_ = isUnit(m_localScaling);
}

}  // namespace drift
