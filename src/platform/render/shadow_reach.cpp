#include "platform/render/shadow_reach.h"

#include <algorithm>
#include <cmath>

namespace drift::gfx {

namespace {
bool overlap(const Box& b, Vec3 low, Vec3 high) {
  return !b.empty && b.low.x <= high.x && low.x <= b.high.x && b.low.y <= high.y &&
         low.y <= b.high.y && b.low.z <= high.z && low.z <= b.high.z;
}
}  // namespace

void ShadowReach::begin(Vec3 towardSun, float floorY) {
  count_ = 0;
  merged_ = false;
  all_ = {};
  floorY_ = floorY;
  // A sun near the horizon throws shadows far: past 80 degrees from overhead, no farther.
  const float up = std::fmax(towardSun.y, 0.17f);
  sweep_ = Vec3{-towardSun.x / up, -1.0f, -towardSun.z / up};
}

void ShadowReach::addCaster(const Mat4& toWorld, Vec3 low, Vec3 high) {
  Corners c;
  Box b;
  for (int k = 0; k < 8; ++k) {
    const Vec3 p = transformPoint(toWorld, boxCorner(low, high, k));
    // Along the sun's rays, down to the floor.
    const float drop = std::fmax(p.y - floorY_, 0.0f);
    c[static_cast<std::size_t>(k)] = p;
    c[static_cast<std::size_t>(k + 8)] = {p.x + sweep_.x * drop, floorY_, p.z + sweep_.z * drop};
  }
  // The shadow is the sweep of the box along the rays: the box round the corners and their
  // shadows holds it.
  for (const Vec3& p : c) b.add(p);
  all_.add(b);
  if (count_ < kMaxBoxes && !merged_) {
    boxes_[static_cast<std::size_t>(count_)] = b;
    corners_[static_cast<std::size_t>(count_++)] = c;
    return;
  }
  boxes_[0] = all_;
  count_ = 1;
  merged_ = true;
}

bool ShadowReach::reaches(Vec3 low, Vec3 high) const {
  if (!overlap(all_, low, high)) return false;
  for (int i = 0; i < count_; ++i)
    if (overlap(boxes_[static_cast<std::size_t>(i)], low, high)) return true;
  return false;
}

int ShadowReach::rects(const View& v, std::array<ScissorRect, kMaxRects>& out) const {
  int n = 0;
  bool whole = false, collapsed = false;
  ScissorRect round{v.width, v.height, 0, 0};  // as x0, y0, x1, y1 while it grows
  auto grow = [&](ScissorRect& r, const ScissorRect& by) {
    r.x = std::min(r.x, by.x);
    r.y = std::min(r.y, by.y);
    r.width = std::max(r.width, by.width);
    r.height = std::max(r.height, by.height);
  };
  std::array<ScissorRect, kMaxRects> corners{};
  for (int i = 0; i < count_ && !whole; ++i) {
    const Box& b = boxes_[static_cast<std::size_t>(i)];
    if (beyondSides(v.viewProj, b.low, b.high) != 0) continue;
    // The merged box's own corners stand in for what was merged.
    Corners own;
    for (int k = 0; k < 8 && merged_; ++k)
      own[static_cast<std::size_t>(k)] = own[static_cast<std::size_t>(k + 8)] =
          boxCorner(b.low, b.high, k);
    const Corners& points = merged_ ? own : corners_[static_cast<std::size_t>(i)];
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    for (const Vec3& q : points) {
      const Mat4& m = v.viewProj;
      const float w = m.at(3, 0) * q.x + m.at(3, 1) * q.y + m.at(3, 2) * q.z + m.at(3, 3);
      // A corner behind the eye projects nowhere sensible: the box may cover anything.
      if (w < 1e-3f) {
        whole = true;
        break;
      }
      const float x = (m.at(0, 0) * q.x + m.at(0, 1) * q.y + m.at(0, 2) * q.z + m.at(0, 3)) / w;
      const float y = (m.at(1, 0) * q.x + m.at(1, 1) * q.y + m.at(1, 2) * q.z + m.at(1, 3)) / w;
      x0 = std::fmin(x0, x);
      y0 = std::fmin(y0, y);
      x1 = std::fmax(x1, x);
      y1 = std::fmax(y1, y);
    }
    if (whole) break;
    // To pixels, a couple wider for the map's filter, within the view.
    auto px = [](float ndc, int size) {
      return static_cast<int>(std::floor((ndc * 0.5f + 0.5f) * static_cast<float>(size)));
    };
    ScissorRect r{std::max(px(x0, v.width) - 2, 0), std::max(px(y0, v.height) - 2, 0),
                  std::min(px(x1, v.width) + 3, v.width), std::min(px(y1, v.height) + 3, v.height)};
    if (r.width <= r.x || r.height <= r.y) continue;
    grow(round, r);
    if (collapsed) {
      grow(corners[0], r);
      continue;
    }
    // One that overlaps a rectangle already kept joins it: no pixel is drawn twice.
    bool joined = false;
    for (int k = 0; k < n && !joined; ++k) {
      ScissorRect& o = corners[static_cast<std::size_t>(k)];
      if (r.x < o.width && o.x < r.width && r.y < o.height && o.y < r.height) {
        grow(o, r);
        joined = true;
      }
    }
    if (joined) continue;
    if (n == kMaxRects) {
      n = 1;
      corners[0] = round;
      collapsed = true;
      continue;
    }
    corners[static_cast<std::size_t>(n++)] = r;
  }
  if (whole) {
    out[0] = {0, 0, v.width, v.height};
    return 1;
  }
  // Joining can make two kept rectangles overlap: join until none do.
  for (bool again = true; again;) {
    again = false;
    for (int a = 0; a < n && !again; ++a)
      for (int b = a + 1; b < n && !again; ++b) {
        ScissorRect& p = corners[static_cast<std::size_t>(a)];
        const ScissorRect& q = corners[static_cast<std::size_t>(b)];
        if (p.x < q.width && q.x < p.width && p.y < q.height && q.y < p.height) {
          grow(p, q);
          corners[static_cast<std::size_t>(b)] = corners[static_cast<std::size_t>(n - 1)];
          --n;
          again = true;
        }
      }
  }
  for (int k = 0; k < n; ++k) {
    const ScissorRect& c = corners[static_cast<std::size_t>(k)];
    out[static_cast<std::size_t>(k)] = {c.x, c.y, c.width - c.x, c.height - c.y};
  }
  return n;
}

}  // namespace drift::gfx
