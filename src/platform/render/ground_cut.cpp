#include "platform/render/ground_cut.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace drift::gfx {

namespace {

constexpr float kOffLine = 0.01f;  // m a loop's corner keeps from the grid's lines

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise.
double turn(Vec2 o, Vec2 a, Vec2 b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

double area(const std::vector<Vec2>& p) {
  double sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) sum += turn({}, p[i], p[(i + 1) % p.size()]);
  return sum * 0.5;
}

// Even-odd: whether q lies inside the closed loop.
bool encloses(const std::vector<Vec2>& loop, Vec2 q) {
  bool in = false;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const Vec2 a = loop[i], b = loop[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (b.x - a.x) * ((q.y - a.y) / (b.y - a.y)))
      in = !in;
  }
  return in;
}

double distanceToSegment(Vec2 q, Vec2 a, Vec2 b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + dx * t - q.x, ey = a.y + dy * t - q.y;
  return std::sqrt(ex * ex + ey * ey);
}

// The loop with the corners it can do without: none of the dropped ones lies farther than
// `tolerance` from the line that now passes it. Repeated corners go too.
std::vector<Vec2> thinned(const std::vector<Vec2>& loop, float tolerance) {
  std::vector<Vec2> p;
  for (const Vec2& v : loop)
    if (p.empty() || !(v == p.back())) p.push_back(v);
  while (p.size() > 1 && p.front() == p.back()) p.pop_back();
  const std::size_t n = p.size();
  if (n < 4) return p;
  std::size_t far = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (distance(p[i], p[0]) > distance(p[far], p[0])) far = i;
  std::vector<bool> keep(n, false);
  keep[0] = keep[far] = true;
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, far}, {far, n}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    std::size_t worst = a;
    double most = tolerance;
    for (std::size_t k = a + 1; k < b; ++k) {
      const double d = distanceToSegment(p[k], p[a], p[b % n]);
      if (d > most) {
        most = d;
        worst = k;
      }
    }
    if (worst == a) continue;
    keep[worst] = true;
    spans.push_back({a, worst});
    spans.push_back({worst, b});
  }
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(p[i]);
  return out;
}

// Moves a coordinate off the nearest of the sorted lines, so that no corner lies on a cell's
// edge and every crossing of one is a clean one.
void offLines(float& v, const std::vector<float>& lines) {
  const auto it = std::lower_bound(lines.begin(), lines.end(), v);
  for (auto at : {it, it == lines.begin() ? it : it - 1}) {
    if (at == lines.end() || std::fabs(v - *at) >= kOffLine) continue;
    v = v < *at ? *at - kOffLine : *at + kOffLine;
    return;
  }
}

bool onSegment(Vec2 a, Vec2 b, Vec2 q) {
  return std::fmin(a.x, b.x) <= q.x && q.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= q.y &&
         q.y <= std::fmax(a.y, b.y);
}

// Whether segments a-b and c-d meet, touching included.
bool meet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double d1 = turn(c, d, a), d2 = turn(c, d, b), d3 = turn(a, b, c), d4 = turn(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) ||
         (d3 == 0 && onSegment(a, b, c)) || (d4 == 0 && onSegment(a, b, d));
}

// Whether any two edges of the loops meet, but for neighbours along one loop at their shared
// corner, and whether any loop turns straight back on itself. A sweep along x.
bool tangled(const std::vector<Vec2> (&loops)[2]) {
  struct Edge {
    Vec2 a, b;
    int loop;
    std::size_t index;
    float low, high;
  };
  std::vector<Edge> edges;
  for (int l = 0; l < 2; ++l) {
    const std::vector<Vec2>& p = loops[l];
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
      const double straight = (static_cast<double>(b.x) - a.x) * (c.x - b.x) +
                              (static_cast<double>(b.y) - a.y) * (c.y - b.y);
      if (turn(a, b, c) == 0 && straight <= 0) return true;
      edges.push_back({a, b, l, i, std::fmin(a.x, b.x), std::fmax(a.x, b.x)});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.low < f.low; });
  std::vector<const Edge*> open;
  for (const Edge& e : edges) {
    std::size_t kept = 0;
    for (const Edge* f : open)
      if (f->high >= e.low) open[kept++] = f;
    open.resize(kept);
    for (const Edge* f : open) {
      if (f->loop == e.loop) {
        const std::size_t n = loops[e.loop].size();
        if ((f->index + 1) % n == e.index || (e.index + 1) % n == f->index) continue;
      }
      if (meet(e.a, e.b, f->a, f->b)) return true;
    }
    open.push_back(&e);
  }
  return false;
}

// Appends the triangles of the simple polygon `p`; false when it finds no ear to clip.
bool clipEars(std::vector<Vec2> p, std::vector<Vec2>& out) {
  if (area(p) < 0) std::reverse(p.begin(), p.end());
  std::vector<std::size_t> at(p.size());
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  std::size_t i = 0, misses = 0;
  while (at.size() > 3) {
    const std::size_t n = at.size();
    i %= n;
    const Vec2 a = p[at[(i + n - 1) % n]], b = p[at[i]], c = p[at[(i + 1) % n]];
    const double t = turn(a, b, c);
    bool ear = t > 0;
    for (std::size_t k = 0; ear && k < n; ++k) {
      const Vec2 q = p[at[k]];
      if (q == a || q == b || q == c) continue;
      ear = !(turn(a, b, q) >= 0 && turn(b, c, q) >= 0 && turn(c, a, q) >= 0);
    }
    if (ear || t == 0) {
      // A corner on a straight line goes with no triangle: it would cover nothing.
      if (ear) out.insert(out.end(), {a, b, c});
      at.erase(at.begin() + static_cast<std::ptrdiff_t>(i));
      i += n - 2;  // look at the corner before it again: it may be an ear now
      misses = 0;
    } else if (++misses > n) {
      return false;
    } else {
      ++i;
    }
  }
  if (at.size() == 3 && turn(p[at[0]], p[at[1]], p[at[2]]) > 0)
    out.insert(out.end(), {p[at[0]], p[at[1]], p[at[2]]});
  return true;
}

// A cell's rectangle and its edge, counter-clockwise from (x0, z0): side 0 along z = z0, 1
// along x = x1, 2 along z = z1, 3 along x = x0. A point on the edge has a place on it from 0 to
// 4, its side and how far along.
struct Rect {
  float x0, x1, z0, z1;
  bool holds(Vec2 p) const { return x0 < p.x && p.x < x1 && z0 < p.y && p.y < z1; }
  Vec2 corner(int k) const {
    switch (k % 4) {
      case 0:
        return {x0, z0};
      case 1:
        return {x1, z0};
      case 2:
        return {x1, z1};
      default:
        return {x0, z1};
    }
  }
  // Where edge p-q crosses side s at t along it, exactly on that side, and its place.
  Vec2 onSide(Vec2 p, Vec2 q, int s, float t, float& place) const {
    Vec2 v;
    if (s % 2 == 1) {
      v = {s == 1 ? x1 : x0, std::clamp(p.y + (q.y - p.y) * t, z0, z1)};
      place = s == 1 ? 1 + (v.y - z0) / (z1 - z0) : 3 + (z1 - v.y) / (z1 - z0);
    } else {
      v = {std::clamp(p.x + (q.x - p.x) * t, x0, x1), s == 0 ? z0 : z1};
      place = s == 0 ? (v.x - x0) / (x1 - x0) : 2 + (x1 - v.x) / (x1 - x0);
    }
    return v;
  }
  // The part of edge p-q inside: from `in` on side `inSide` to `out` on `outSide`; false when it
  // misses. A side's t is worked out alike in both cells beside it, so they meet exactly.
  bool clip(Vec2 p, Vec2 q, float& in, int& inSide, float& out, int& outSide) const {
    in = 0;
    out = 1;
    inSide = outSide = -1;
    auto slab = [&](float from, float d, float lo, float hi, int loSide, int hiSide) {
      if (d == 0) return lo < from && from < hi;
      const float tLo = (lo - from) / d, tHi = (hi - from) / d;
      const float enter = d > 0 ? tLo : tHi, leave = d > 0 ? tHi : tLo;
      if (enter > in) {
        in = enter;
        inSide = d > 0 ? loSide : hiSide;
      }
      if (leave < out) {
        out = leave;
        outSide = d > 0 ? hiSide : loSide;
      }
      return true;
    };
    if (!slab(p.x, q.x - p.x, x0, x1, 3, 1) || !slab(p.y, q.y - p.y, z0, z1, 0, 2)) return false;
    return in < out;
  }
};

// One loop's run through a cell: its points from where it comes in to where it goes out.
struct Run {
  std::size_t first = 0, count = 0;
  float in = 0, out = 0;  // places on the cell's edge
  bool used = false;
};

using Keep = GroundCut::Keep;

// What a loop keeps of the cell, on its left, as polygons appended to `polygons` (each closed,
// counter-clockwise) with their sizes in `sizes`. All where it cannot tell cleanly.
Keep share(const std::vector<Vec2>& loop, bool keepsInside, const Rect& r,
           std::vector<Vec2>& polygons, std::vector<std::size_t>& sizes) {
  const std::size_t n = loop.size();
  std::size_t start = n;
  for (std::size_t i = 0; i < n && start == n; ++i)
    if (!r.holds(loop[i])) start = i;
  if (start == n) {
    // The whole loop lies in the cell: the infield's is a polygon; the outside's would leave a
    // hole, which a polygon cannot.
    if (!keepsInside) return Keep::All;
    polygons.insert(polygons.end(), loop.begin(), loop.end());
    sizes.push_back(n);
    return Keep::Parts;
  }
  std::vector<Vec2> points;
  std::vector<Run> runs;
  for (std::size_t k = 0; k < n; ++k) {
    const Vec2 p = loop[(start + k) % n], q = loop[(start + k + 1) % n];
    const bool pIn = r.holds(p), qIn = r.holds(q);
    if (pIn && qIn) {
      points.push_back(q);
      continue;
    }
    float tIn = 0, tOut = 1;
    int inSide = -1, outSide = -1;
    if (!r.clip(p, q, tIn, inSide, tOut, outSide)) continue;
    if (!pIn) {
      if (inSide < 0) continue;
      Run run;
      run.first = points.size();
      points.push_back(r.onSide(p, q, inSide, tIn, run.in));
      runs.push_back(run);
    }
    if (qIn) {
      points.push_back(q);
    } else if (!runs.empty() && outSide >= 0) {
      points.push_back(r.onSide(p, q, outSide, tOut, runs.back().out));
      runs.back().count = points.size() - runs.back().first;
    }
  }
  if (runs.empty()) {
    // It passes the cell by: the cell lies wholly on one side of it.
    const Vec2 middle{(r.x0 + r.x1) * 0.5f, (r.z0 + r.z1) * 0.5f};
    return encloses(loop, middle) == keepsInside ? Keep::All : Keep::None;
  }
  // Each polygon: a run, then along the cell's edge counter-clockwise to where the next run
  // comes in, until back at the first.
  for (Run& first : runs) {
    if (first.used) continue;
    const std::size_t begin = polygons.size();
    Run* run = &first;
    for (std::size_t guard = 0;; ++guard) {
      if (guard > runs.size() || run->count < 2) return Keep::All;
      run->used = true;
      polygons.insert(polygons.end(), points.begin() + static_cast<std::ptrdiff_t>(run->first),
                      points.begin() + static_cast<std::ptrdiff_t>(run->first + run->count));
      Run* next = nullptr;
      float gap = 5;
      for (Run& other : runs) {
        float g = other.in - run->out;
        if (g < 0) g += 4;
        if (g < gap) {
          gap = g;
          next = &other;
        }
      }
      for (int k = static_cast<int>(std::floor(run->out)) + 1; k < run->out + gap; ++k)
        polygons.push_back(r.corner(k));
      if (next == &first) break;
      if (next->used) return Keep::All;
      run = next;
    }
    sizes.push_back(polygons.size() - begin);
  }
  return Keep::Parts;
}

}  // namespace

bool GroundCut::set(const std::vector<Vec2>& a, const std::vector<Vec2>& b, float tolerance,
                    const std::vector<float>& xs, const std::vector<float>& zs) {
  loops_[0].clear();
  loops_[1].clear();
  std::vector<Vec2> loops[2] = {thinned(a, tolerance), thinned(b, tolerance)};
  for (std::vector<Vec2>& loop : loops) {
    if (loop.size() < 3) return false;
    for (Vec2& v : loop) {
      offLines(v.x, xs);
      offLines(v.y, zs);
    }
  }
  // The smaller is the infield's; it runs counter-clockwise, the outside's the other way.
  if (std::fabs(area(loops[0])) > std::fabs(area(loops[1]))) std::swap(loops[0], loops[1]);
  if (area(loops[0]) < 0) std::reverse(loops[0].begin(), loops[0].end());
  if (area(loops[1]) > 0) std::reverse(loops[1].begin(), loops[1].end());
  if (area(loops[0]) <= 0 || tangled(loops) || !encloses(loops[1], loops[0][0])) return false;
  loops_[0] = std::move(loops[0]);
  loops_[1] = std::move(loops[1]);
  return true;
}

GroundCut::Keep GroundCut::cell(float x0, float x1, float z0, float z1,
                                std::vector<Vec2>& out) const {
  if (!cuts()) return Keep::All;
  const Rect r{x0, x1, z0, z1};
  std::vector<Vec2> polygons;
  std::vector<std::size_t> sizes;
  for (int l = 0; l < 2; ++l) {
    // The two keep apart: a cell wholly kept by one is all ground.
    if (share(loops_[l], l == 0, r, polygons, sizes) == Keep::All) return Keep::All;
  }
  const std::size_t before = out.size();
  std::size_t first = 0;
  for (std::size_t size : sizes) {
    const std::vector<Vec2> polygon(polygons.begin() + static_cast<std::ptrdiff_t>(first),
                                    polygons.begin() + static_cast<std::ptrdiff_t>(first + size));
    first += size;
    if (!clipEars(polygon, out)) {
      out.resize(before);
      return Keep::All;
    }
  }
  return out.size() > before ? Keep::Parts : Keep::None;
}

}  // namespace drift::gfx
