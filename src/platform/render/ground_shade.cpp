#include "platform/render/ground_shade.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/car_shadows.h"

namespace drift::gfx {

namespace {

using Outline = std::vector<Vec2>;
constexpr float kEdgeTolerance = 1e-3f;  // m: on an edge, for points that should land on it

// Positive where p lies left of a -> b: inside, for a counter-clockwise outline.
float side(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float area(const Outline& o) {
  float twice = 0;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Vec2 a = o[i], b = o[(i + 1) % o.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice * 0.5f;
}

// Strictly inside, by more than the tolerance from every edge.
bool inside(const Outline& o, Vec2 p) {
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Vec2 a = o[i], b = o[(i + 1) % o.size()];
    if (side(a, b, p) <= kEdgeTolerance * length({b.x - a.x, b.y - a.y})) return false;
  }
  return true;
}

// Inside or on an edge, to the tolerance.
bool within(const Outline& o, Vec2 p) {
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Vec2 a = o[i], b = o[(i + 1) % o.size()];
    if (side(a, b, p) < -kEdgeTolerance * length({b.x - a.x, b.y - a.y})) return false;
  }
  return true;
}

// What of `o` lies left of a -> b (or right, with `left` false).
Outline clip(const Outline& o, Vec2 a, Vec2 b, bool left) {
  Outline out;
  const float sign = left ? 1.0f : -1.0f;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Vec2 p = o[i], q = o[(i + 1) % o.size()];
    const float sp = sign * side(a, b, p), sq = sign * side(a, b, q);
    if (sp >= 0) out.push_back(p);
    if ((sp < 0) != (sq < 0)) out.push_back(lerp(p, q, sp / (sp - sq)));
  }
  return out;
}

// `o` less `cut`, in convex parts that do not overlap: the part beyond the first edge, the part
// within it but beyond the second, and so on.
void subtract(const Outline& o, const Outline& cut, std::vector<Outline>& out) {
  Outline rest = o;
  for (std::size_t k = 0; k < cut.size() && rest.size() >= 3; ++k) {
    const Vec2 a = cut[k], b = cut[(k + 1) % cut.size()];
    Outline beyond = clip(rest, a, b, false);
    if (beyond.size() >= 3 && area(beyond) > 1e-6f) out.push_back(std::move(beyond));
    rest = clip(rest, a, b, true);
  }
}

// Where the segment a -> b enters and leaves the outline, as fractions along it.
void crossings(Vec2 a, Vec2 b, const Outline& o, std::vector<float>& ts) {
  float enter = 0, leave = 1;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const Vec2 p = o[i], q = o[(i + 1) % o.size()];
    const float sa = side(p, q, a), sb = side(p, q, b);
    if (sa < 0 && sb < 0) return;
    if (sa < 0) enter = std::fmax(enter, sa / (sa - sb));
    if (sb < 0) leave = std::fmin(leave, sa / (sa - sb));
  }
  if (enter < leave) {
    ts.push_back(enter);
    ts.push_back(leave);
  }
}

}  // namespace

void GroundShade::addBox(std::span<const Vec3> corners) {
  std::array<Vec3, CarShadows::kMaxOutline> thrown;
  const int n = CarShadows::outline(corners, {0, y_, 0}, {0, 1, 0}, sun_, thrown);
  if (n < 3) return;
  Outline o;
  for (int i = 0; i < n; ++i)
    o.push_back({thrown[static_cast<std::size_t>(i)].x, thrown[static_cast<std::size_t>(i)].z});
  if (area(o) < 0) std::reverse(o.begin(), o.end());
  outlines_.push_back(std::move(o));
}

bool GroundShade::shades(Vec3 p) const {
  const float h = p.y - y_;
  if (h < 0 || sun_.y <= 0) return false;
  const Vec2 at{p.x - sun_.x * h / sun_.y, p.z - sun_.z * h / sun_.y};
  return std::any_of(outlines_.begin(), outlines_.end(),
                     [&](const Outline& o) { return within(o, at); });
}

void GroundShade::lay(MeshBuilder& m, float alpha, float soft, float lift) const {
  const Color dark{0, 0, 0, alpha}, clear{0, 0, 0, 0};
  const Vec3 up{0, 1, 0};
  const float y = y_ + lift;
  auto at = [&](Vec2 p, Color c) { return vertex({p.x, y, p.y}, up, 0, 0, c); };
  // The inside: each outline less those before it.
  for (std::size_t i = 0; i < outlines_.size(); ++i) {
    std::vector<Outline> parts{outlines_[i]};
    for (std::size_t j = 0; j < i; ++j) {
      std::vector<Outline> left;
      for (const Outline& p : parts) subtract(p, outlines_[j], left);
      parts = std::move(left);
    }
    for (const Outline& p : parts)
      for (std::size_t k = 1; k + 1 < p.size(); ++k)
        m.triangle(at(p[0], dark), at(p[k], dark), at(p[k + 1], dark), up);
  }
  // The soft edge: along each stretch of an outline's edge that no other outline covers (where
  // two edges lie on one line, the first outline's), and round each uncovered corner.
  std::vector<float> ts;
  for (std::size_t i = 0; i < outlines_.size(); ++i) {
    const Outline& o = outlines_[i];
    const std::size_t n = o.size();
    auto normal = [&](std::size_t k) {
      const Vec2 a = o[k], b = o[(k + 1) % n];
      const float l = std::fmax(length({b.x - a.x, b.y - a.y}), 1e-6f);
      return Vec2{(b.y - a.y) / l, -(b.x - a.x) / l};  // outward, right of a -> b
    };
    auto covered = [&](Vec2 p, Vec2 out) {
      const Vec2 beyond{p.x + out.x * kEdgeTolerance * 2, p.y + out.y * kEdgeTolerance * 2};
      const Vec2 within{p.x - out.x * kEdgeTolerance * 2, p.y - out.y * kEdgeTolerance * 2};
      for (std::size_t j = 0; j < outlines_.size(); ++j)
        if (j != i && (inside(outlines_[j], beyond) || (j < i && inside(outlines_[j], within))))
          return true;
      return false;
    };
    for (std::size_t k = 0; k < n; ++k) {
      const Vec2 a = o[k], b = o[(k + 1) % n], out = normal(k);
      ts.assign({0.0f, 1.0f});
      for (std::size_t j = 0; j < outlines_.size(); ++j)
        if (j != i) crossings(a, b, outlines_[j], ts);
      std::sort(ts.begin(), ts.end());
      for (std::size_t s = 0; s + 1 < ts.size(); ++s) {
        if (ts[s + 1] - ts[s] < 1e-5f) continue;
        const Vec2 p = lerp(a, b, ts[s]), q = lerp(a, b, ts[s + 1]);
        if (covered(lerp(p, q, 0.5f), out)) continue;
        const Vec2 pf{p.x + out.x * soft, p.y + out.y * soft};
        const Vec2 qf{q.x + out.x * soft, q.y + out.y * soft};
        m.quad(at(p, dark), at(q, dark), at(qf, clear), at(pf, clear), up);
      }
      // The corner at b, between this edge's soft strip and the next one's, unless another
      // outline takes it in or goes on from it.
      const Vec2 next = normal((k + 1) % n);
      bool hidden = false;
      for (std::size_t j = 0; j < outlines_.size() && !hidden; ++j)
        hidden = j != i && within(outlines_[j], b);
      if (hidden) continue;
      const Vec2 e0{b.x + out.x * soft, b.y + out.y * soft};
      const Vec2 e1{b.x + next.x * soft, b.y + next.y * soft};
      m.triangle(at(b, dark), at(e0, clear), at(e1, clear), up);
    }
  }
}

}  // namespace drift::gfx
