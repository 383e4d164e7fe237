#include "platform/physics/hull_shape.h"

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drift {

HullShape::HullShape(const std::vector<btVector3>& points) {
  for (const btVector3& p : points) addPoint(p, false);
  recalcLocalAabb();
  m_shapeType = CUSTOM_POLYHEDRAL_SHAPE_TYPE;
  if (points.empty()) return;
  const std::size_t padded = (points.size() + 3) / 4 * 4;
  for (std::size_t i = 0; i < padded; ++i) {
    const btVector3& p = points[i < points.size() ? i : points.size() - 1];
    xs_.push_back(p.x());
    ys_.push_back(p.y());
    zs_.push_back(p.z());
  }
}

int HullShape::supportIndex(const btVector3& dir) const {
  const int n = getNumPoints();
  if (n == 0) return 0;
#if defined(__SSE2__)
  // Each lane keeps its largest dot and the first block that reached it; a later equal dot
  // does not replace it, as in a one-by-one search.
  const __m128 dx = _mm_set1_ps(dir.x()), dy = _mm_set1_ps(dir.y()), dz = _mm_set1_ps(dir.z());
  __m128 best = _mm_set1_ps(-BT_LARGE_FLOAT);
  __m128i block = _mm_set1_epi32(-1), at = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi32(1);
  for (std::size_t i = 0; i < xs_.size(); i += 4) {
    const __m128 d =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&xs_[i]), dx),
                              _mm_mul_ps(_mm_loadu_ps(&ys_[i]), dy)),
                   _mm_mul_ps(_mm_loadu_ps(&zs_[i]), dz));
    const __m128i more = _mm_castps_si128(_mm_cmpgt_ps(d, best));
    best = _mm_max_ps(d, best);
    block = _mm_or_si128(_mm_and_si128(more, at), _mm_andnot_si128(more, block));
    at = _mm_add_epi32(at, one);
  }
  alignas(16) float lane[4];
  alignas(16) int first[4];
  _mm_store_ps(lane, best);
  _mm_store_si128(reinterpret_cast<__m128i*>(first), block);
  float top = lane[0];
  for (int k = 1; k < 4; ++k)
    if (lane[k] > top) top = lane[k];
  int index = -1;
  for (int k = 0; k < 4; ++k) {
    if (first[k] < 0 || !(lane[k] == top)) continue;
    const int i = 4 * first[k] + k;
    if (index < 0 || i < index) index = i;
  }
  return index < 0 || index >= n ? 0 : index;
#else
  float top = -BT_LARGE_FLOAT;
  int index = 0;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float d = xs_[k] * dir.x() + ys_[k] * dir.y() + zs_[k] * dir.z();
    if (d > top) {
      top = d;
      index = i;
    }
  }
  return index;
#endif
}

btVector3 HullShape::localGetSupportingVertexWithoutMargin(const btVector3& dir) const {
  if (getNumPoints() == 0) return btVector3(0, 0, 0);
  return getUnscaledPoints()[supportIndex(dir * m_localScaling)] * m_localScaling;
}

}  // namespace drift
