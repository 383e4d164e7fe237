#include "platform/render/scene_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/collider_shape.h"
#include "core/track.h"
#include "core/track_geometry.h"
#include "core/vehicle_system.h"
#include "platform/model/car_model.h"
#include "platform/render/car_content.h"
#include "platform/render/ground_cut.h"
#include "platform/render/piece_view.h"
#include "platform/render/scenery_content.h"
#include "platform/render/tire_effects.h"

namespace drift::gfx {

namespace {

constexpr float kGroundDrop = 0.05f;       // ground under a flat road, so the two never fight
constexpr float kGroundSide = 6000;        // reaches past the far plane into the fog
constexpr float kKerbWidth = 0.9f;         // m inside each road edge
constexpr float kKerbBlock = 3.0f;         // m of one colour
constexpr float kPaintLift = 0.012f;       // kerbs and the centre line above the asphalt
constexpr float kDash = 4.5f;              // m of centre line, then as much gap
constexpr float kDashHalfWidth = 0.09f;    // m
constexpr float kBarrierBlock = 4.0f;      // m of one colour on a wall's inner face
constexpr float kBarrierFoot = 0.25f;      // below the road, as the walls' colliders
constexpr std::size_t kChunkSamples = 16;  // track samples a chunk: some 40 m of road
// Near the track the ground is in chunks of small cells: a view draws the chunks it sees, fog
// at the cells' corners holds across them, and the chunks away from the car skip the shadow
// map. Farther out, long cells reach the edge and take their fog per pixel.
constexpr float kGroundCell = 50;         // m
constexpr int kChunkCells = 2;            // cells along each side of a chunk
constexpr float kGroundNear = 150;        // m round the track in chunks
constexpr float kGroundCutSlack = 0.25f;  // m the ground's cut may stray from its line

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// The ground's grid lines along both axes: the edges of the square of side kGroundSide round
// (cx, cz), and of small cells over [x0, x1] × [z0, z1] (widened to whole chunks). The cells'
// edges line up across chunks, wide or small, so no edge of one meets the middle of another's.
struct GroundLines {
  std::vector<float> xs, zs;
};
GroundLines groundLines(float cx, float cz, float x0, float x1, float z0, float z1) {
  const float h = kGroundSide * 0.5f, chunk = kGroundCell * kChunkCells;
  // Break lines along one axis: the outer edge, every cell over the chunked span, the far edge.
  auto breaks = [&](float lo, float hi, float centre, std::vector<float>& out) {
    const float low = centre - h, high = centre + h;
    const int chunks = std::max(1, static_cast<int>(std::ceil((hi - lo) / chunk)));
    const float start =
        std::fmax(low, (lo + hi) * 0.5f - static_cast<float>(chunks) * chunk * 0.5f);
    out.push_back(low);
    for (int i = 0; i <= chunks * kChunkCells; ++i) {
      const float v = std::fmin(high, start + static_cast<float>(i) * kGroundCell);
      if (v > out.back()) out.push_back(v);
    }
    if (high > out.back()) out.push_back(high);
  };
  GroundLines g;
  breaks(x0, x1, cx, g.xs);
  breaks(z0, z1, cz, g.zs);
  return g;
}

// Ground at height y over the grid's cells, chunk by chunk: the outer band on its own, then
// kChunkCells cells at a time along each axis. Where `cut` takes a share of a cell, only the
// rest of it is laid.
template <typename Emit>
void groundGrid(MeshBuilder& m, const GroundLines& lines, const GroundCut* cut, float y,
                Color color, float uvScale, Emit&& emit) {
  const std::vector<float>& xs = lines.xs;
  const std::vector<float>& zs = lines.zs;
  auto groups = [](const std::vector<float>& b) {
    std::vector<std::size_t> g{0, 1};
    while (g.back() + 1 < b.size() - 1)
      g.push_back(std::min(b.size() - 2, g.back() + static_cast<std::size_t>(kChunkCells)));
    g.push_back(b.size() - 1);
    return g;
  };
  const std::vector<std::size_t> gx = groups(xs), gz = groups(zs);
  const Vec3 up{0, 1, 0};
  std::vector<Vec2> parts;
  for (std::size_t j = 0; j + 1 < gz.size(); ++j)
    for (std::size_t i = 0; i + 1 < gx.size(); ++i) {
      const std::uint32_t mark = m.mark();
      for (std::size_t b = gz[j]; b < gz[j + 1]; ++b)
        for (std::size_t a = gx[i]; a < gx[i + 1]; ++a) {
          parts.clear();
          const GroundCut::Keep keep =
              cut ? cut->cell(xs[a], xs[a + 1], zs[b], zs[b + 1], parts) : GroundCut::Keep::All;
          if (keep == GroundCut::Keep::All)
            m.flatQuad({xs[a], y, zs[b]}, {xs[a + 1], y, zs[b]}, {xs[a + 1], y, zs[b + 1]},
                       {xs[a], y, zs[b + 1]}, up, color, uvScale);
          for (std::size_t k = 0; k + 2 < parts.size(); k += 3) {
            auto corner = [&](Vec2 p) {
              return vertex({p.x, y, p.y}, up, p.x * uvScale, p.y * uvScale, color);
            };
            m.triangle(corner(parts[k]), corner(parts[k + 1]), corner(parts[k + 2]), up);
          }
        }
      emit(mark);
    }
}

// A wall's inner face from e0-e1 at the foot up to its top, painted as the place's barrier:
// red and white blocks, stacked tyres (rows of black with a white band on top), or concrete. Far
// off, bands are under a pixel: one quad of the wall's main colour.
void wallFace(MeshBuilder& m, Vec3 e0, Vec3 e1, float bottom, float top, Vec3 inward, float along,
              Scenery::Barrier barrier, bool far) {
  const Vec3 up{0, 1, 0};
  auto band = [&](float y0, float y1, Color c) {
    m.flatQuad(e0 + up * y0, e1 + up * y0, e1 + up * y1, e0 + up * y1, inward, c, 0.5f);
  };
  const bool odd = static_cast<int>(along / kBarrierBlock) % 2 == 0;
  switch (barrier) {
    case Scenery::Barrier::Tyres: {
      if (far) return band(bottom, top, {0.11f, 0.11f, 0.12f, 1});
      const float row = (top - bottom) / 4;
      const Color rubber{0.09f, 0.09f, 0.10f, 1}, worn{0.17f, 0.17f, 0.18f, 1};
      for (int k = 0; k < 3; ++k)
        band(bottom + row * static_cast<float>(k), bottom + row * static_cast<float>(k + 1),
             (k % 2 == 0) == odd ? rubber : worn);
      band(top - row, top, odd ? Color{0.90f, 0.90f, 0.88f, 1} : Color{0.10f, 0.30f, 0.75f, 1});
      break;
    }
    case Scenery::Barrier::Concrete:
      if (far) return band(bottom, top, {0.64f, 0.64f, 0.61f, 1});
      band(bottom, top - 0.25f, {0.66f, 0.66f, 0.63f, 1});
      band(top - 0.25f, top, odd ? Color{0.95f, 0.78f, 0.10f, 1} : Color{0.12f, 0.12f, 0.12f, 1});
      break;
    case Scenery::Barrier::Stripes:
      band(bottom, top, odd ? Color{0.78f, 0.16f, 0.13f, 1} : Color{0.90f, 0.90f, 0.88f, 1});
      break;
  }
}

// The walls' shadows, which never move: on the road from the inner top edge when the sun stands
// behind a wall, on the ground from the outer one when it stands before it. Each is a strip
// along the wall's foot, as wide as the sun throws the edge, that fades over its last few
// centimetres as the map's filtered edge does. Chunk by chunk, like the walls.
void wallShadows(SceneObject o, const TrackGeometry& g, float height, float thick, float groundY,
                 float alpha, SceneContent& out) {
  MeshBuilder& m = out.mesh;
  const std::size_t n = g.center.size();
  const Vec3 sunFlat{kSunDir.x, 0, kSunDir.z}, up{0, 1, 0}, lift{0, kVeilLift, 0};
  const float sunUp = std::fmax(kSunDir.y, 0.17f);
  const Color dark{0, 0, 0, alpha}, clear{0, 0, 0, 0};
  struct Row {
    Vec3 foot, solid, soft;
  };
  // Where the strip of a side starts, ends dark and fades out at sample i: all at its foot,
  // and false, when the sun throws that side's shadow the other way.
  auto rows = [&](std::size_t i, int side, bool inner, Row& r) {
    const std::vector<Vec3>& edge = side == 0 ? g.left : g.right;
    const std::vector<Vec3>& other = side == 0 ? g.right : g.left;
    const float sign = side == 0 ? -1.0f : 1.0f;
    const Vec3 inward = g.rightward[i] * -sign;
    float width = 0;
    Vec3 foot, away;
    if (inner) {
      width = height * -dot(sunFlat, inward) / sunUp;
      foot = edge[i];
      away = normalized(other[i] - edge[i]);
    } else {
      const Vec3 o = edge[i] + g.rightward[i] * (sign * thick);
      width = (edge[i].y + height - groundY) * dot(sunFlat, inward) / sunUp;
      foot = {o.x, groundY, o.z};
      away = inward * -1.0f;
    }
    r.foot = r.solid = r.soft = foot + lift;
    if (width <= 0) return false;
    r.solid = r.foot + away * std::fmax(width - kVeilSoft, 0.0f);
    r.soft = r.foot + away * (width + kVeilSoft);
    return true;
  };
  for (std::size_t first = 0; first < n; first += kChunkSamples) {
    const std::uint32_t mark = m.mark();
    for (std::size_t i = first; i < std::min(n, first + kChunkSamples); ++i) {
      const std::size_t j = (i + 1) % n;
      for (int side = 0; side < 2; ++side)
        for (bool inner : {true, false}) {
          // Where the sun turns to the other side along a bend, the strip narrows to its foot.
          Row a, b;
          const bool hasA = rows(i, side, inner, a), hasB = rows(j, side, inner, b);
          if (!hasA && !hasB) continue;
          m.quad(vertex(a.foot, up, 0, 0, dark), vertex(b.foot, up, 0, 0, dark),
                 vertex(b.solid, up, 0, 0, dark), vertex(a.solid, up, 0, 0, dark), up);
          m.quad(vertex(a.solid, up, 0, 0, dark), vertex(b.solid, up, 0, 0, dark),
                 vertex(b.soft, up, 0, 0, clear), vertex(a.soft, up, 0, 0, clear), up);
        }
    }
    Piece p;
    p.object = o;
    p.range = m.since(mark);
    p.worldSpace = true;
    p.translucent = true;
    p.veil = true;
    p.castsShadow = false;
    p.emissive = 1;  // black, and fogged: over the fogged surface it takes the sun's share off
    p.shine = 0;
    if (!p.range.empty()) out.pieces.push_back(p);
  }
}

void buildTrack(SceneObject o, const Track& track, const Scenery* look, SceneContent& out) {
  const Scenery::Barrier barrier = look ? look->barrier : Scenery::Barrier::Stripes;
  const Color ground = look ? groundColor(look->ground) : palette::kGrass;
  const TrackGeometry g = trackGeometry(track, o);
  const std::size_t n = g.center.size();
  MeshBuilder& m = out.mesh;
  float low = n ? g.center[0].y : o.position().y;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 c = g.center[i];
    low = std::fmin(low, c.y);
    minX = i ? std::fmin(minX, c.x) : c.x;
    maxX = i ? std::fmax(maxX, c.x) : c.x;
    minZ = i ? std::fmin(minZ, c.z) : c.z;
    maxZ = i ? std::fmax(maxZ, c.z) : c.z;
  }
  out.hasTrack = true;
  out.groundY = low;

  auto piece = [&](std::uint32_t mark, Surface surface, bool shadow, bool floor = false) {
    Piece p;
    p.object = o;
    p.range = m.since(mark);
    p.worldSpace = true;
    p.surface = surface;
    p.castsShadow = shadow;
    p.floor = floor;
    // No glint on the ground: seen from above, as on the map, it would light a broad patch of
    // grass.
    p.shine = floor ? 0.0f : 0.05f;
    if (!p.range.empty()) out.pieces.push_back(p);
  };

  // Ground, tiled with grain every 6 m, none of it under the road: it is cut along the middle
  // of the walls, which cover the ground from there to their outer face, or along the road's
  // edges where those lines fold on a tight bend. Where neither cuts cleanly, ground under all.
  const float height = track.barrierHeight, thick = track.barrierThickness;
  const GroundLines lines =
      groundLines((minX + maxX) * 0.5f, (minZ + maxZ) * 0.5f, minX - kGroundNear,
                  maxX + kGroundNear, minZ - kGroundNear, maxZ + kGroundNear);
  GroundCut cut;
  if (n >= 3)
    for (float into : {thick * 0.5f, 0.0f}) {
      std::vector<Vec2> a(n), b(n);
      for (std::size_t i = 0; i < n; ++i) {
        const Vec3 l = g.left[i] - g.rightward[i] * into, r = g.right[i] + g.rightward[i] * into;
        a[i] = {l.x, l.z};
        b[i] = {r.x, r.z};
      }
      // Thinned by no more than keeps the cut under the walls.
      if (cut.set(a, b, std::fmin(kGroundCutSlack, thick * 0.4f), lines.xs, lines.zs)) break;
    }
  groundGrid(m, lines, &cut, low - kGroundDrop, ground, 1.0f / 6,
             [&](std::uint32_t mark) { piece(mark, Surface::Grain, false, true); });
  if (n < 3) return;

  // Distance along the centre line at each sample, for stripes and texture.
  std::vector<float> along(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    along[i + 1] = along[i] + length(g.center[(i + 1) % n] - g.center[i]);
  // Each kind below is made chunk by chunk of the samples.
  auto chunked = [&](Surface surface, bool shadow, auto&& segment) {
    for (std::size_t first = 0; first < n; first += kChunkSamples) {
      const std::uint32_t chunk = m.mark();
      for (std::size_t i = first; i < std::min(n, first + kChunkSamples); ++i) segment(i);
      piece(chunk, surface, shadow);
    }
  };

  // Walls along both edges, standing where the physics puts them: first, as they hide the
  // far side of the road and the ground behind them. Wall from sample i to sample j.
  auto wall = [&](std::size_t i, std::size_t j, bool far) {
    for (int side = 0; side < 2; ++side) {
      const std::vector<Vec3>& edge = side == 0 ? g.left : g.right;
      const float sign = side == 0 ? -1.0f : 1.0f;  // outward: away from the road
      const Vec3 out0 = g.rightward[i] * (sign * thick), out1 = g.rightward[j] * (sign * thick);
      const Vec3 up{0, height, 0};
      const Vec3 e0 = edge[i], e1 = edge[j], o0 = e0 + out0, o1 = e1 + out1;
      const Vec3 inward = g.rightward[i] * -sign;
      wallFace(m, e0, e1, -kBarrierFoot, height, inward, along[i], barrier, far);
      m.flatQuad(e0 + up, e1 + up, o1 + up, o0 + up, {0, 1, 0}, {0.80f, 0.80f, 0.78f, 1}, 0.5f);
      // The outer face reaches down to the ground, so a road up on a hill stands on a wall.
      const Vec3 foot0{o0.x, low - kGroundDrop, o0.z}, foot1{o1.x, low - kGroundDrop, o1.z};
      m.flatQuad(o0 + up, o1 + up, foot1, foot0, inward * -1.0f, {0.58f, 0.58f, 0.58f, 1}, 0.5f);
    }
  };
  const std::size_t firstWall = out.pieces.size();
  chunked(Surface::Grain, true, [&](std::size_t i) { wall(i, (i + 1) % n, false); });
  for (std::size_t k = firstWall; k < out.pieces.size(); ++k) out.pieces[k].shadowAsVeil = true;
  wallShadows(o, g, height, thick, low - kGroundDrop, veilAlpha(out.sky), out);
  // The same walls a sample in two, for views where they stand far off: past a few pixels a
  // metre, the corners they cut are under a pixel. One after another in the mesh, like the
  // chunks they stand in for, so that neighbours still go in one draw.
  for (std::size_t first = 0, k = firstWall; first < n; first += kChunkSamples, ++k) {
    const std::size_t end = std::min(n, first + kChunkSamples);
    const std::uint32_t mark = m.mark();
    for (std::size_t i = first; i < end; i += 2) wall(i, std::min(i + 2, end) % n, true);
    if (k < out.pieces.size()) out.pieces[k].far = m.since(mark);
  }

  // Road surface.
  const float across = track.roadWidth / 4;
  chunked(Surface::Grain, false, [&](std::size_t i) {
    const std::size_t j = (i + 1) % n;
    const float v0 = along[i] / 4, v1 = along[i + 1] / 4;
    const Vec3 up{0, 1, 0};
    const Vec3 nrm = normalized(cross(g.right[i] - g.left[i], g.center[j] - g.center[i]) * -1.0f);
    const Vec3 nn = nrm.y < 0 ? nrm * -1.0f : nrm;
    m.quad(vertex(g.left[i], nn, 0, v0, palette::kAsphalt),
           vertex(g.right[i], nn, across, v0, palette::kAsphalt),
           vertex(g.right[j], nn, across, v1, palette::kAsphalt),
           vertex(g.left[j], nn, 0, v1, palette::kAsphalt), up);
  });

  // Kerb stripes along both edges, a little above the asphalt.
  const Vec3 lift{0, kPaintLift, 0};
  chunked(Surface::Plain, false, [&](std::size_t i) {
    const std::size_t j = (i + 1) % n;
    const bool red = static_cast<int>(along[i] / kKerbBlock) % 2 == 0;
    const Color kerb = red ? palette::kKerbRed : palette::kKerbWhite;
    m.flatQuad(g.left[i] + lift, g.left[i] + g.rightward[i] * kKerbWidth + lift,
               g.left[j] + g.rightward[j] * kKerbWidth + lift, g.left[j] + lift, {0, 1, 0}, kerb);
    m.flatQuad(g.right[i] - g.rightward[i] * kKerbWidth + lift, g.right[i] + lift,
               g.right[j] + lift, g.right[j] - g.rightward[j] * kKerbWidth + lift, {0, 1, 0}, kerb);
  });
  // The dashed centre line: a line this thin goes unseen a little way off.
  const std::size_t firstDash = out.pieces.size();
  chunked(Surface::Plain, false, [&](std::size_t i) {
    const std::size_t j = (i + 1) % n;
    if (static_cast<int>(along[i] / kDash) % 2 != 0) return;
    m.flatQuad(g.center[i] - g.rightward[i] * kDashHalfWidth + lift,
               g.center[i] + g.rightward[i] * kDashHalfWidth + lift,
               g.center[j] + g.rightward[j] * kDashHalfWidth + lift,
               g.center[j] - g.rightward[j] * kDashHalfWidth + lift, {0, 1, 0},
               palette::kKerbWhite);
  });
  for (std::size_t k = firstDash; k < out.pieces.size(); ++k)
    out.pieces[k].width = 2 * kDashHalfWidth;
}

// A checkpoint gate: two striped posts and a chequered banner over a faint volume, so a shown
// marker reads from afar.
void buildGate(SceneObject o, const ColliderShape& c, SceneContent& out) {
  MeshBuilder& m = out.mesh;
  const float half = c.size.x * 0.5f, bottom = c.center.y - c.size.y * 0.5f;
  const float top = c.center.y + c.size.y * 0.5f, z = c.center.z;
  const float post = 0.45f, bannerHeight = 0.9f, cell = bannerHeight * 0.5f;
  std::uint32_t mark = m.mark();
  float postTop = bottom;
  for (int side = -1; side <= 1; side += 2) {
    const float x = c.center.x + static_cast<float>(side) * half;
    int k = 0;
    for (float y = bottom; y < top + 0.3f; y += 0.5f, ++k) {
      m.box({x, y + 0.25f, z}, {post, 0.5f, post}, k % 2 ? palette::kKerbWhite : palette::kKerbRed);
      postTop = y + 0.5f;
    }
  }
  // The banner: a slab whose two faces are chequered cell by cell (a box a cell would draw the
  // hidden faces between the cells too).
  const int cells = static_cast<int>(std::ceil(c.size.x / cell));
  const float width = c.size.x / static_cast<float>(cells);
  const Color dark{0.08f, 0.08f, 0.08f, 1}, light{0.96f, 0.96f, 0.96f, 1};
  const float x0 = c.center.x - half, x1 = c.center.x + half, y0 = top - bannerHeight;
  const float z0 = z - 0.075f, z1 = z + 0.075f;
  m.flatQuad({x0, top, z0}, {x1, top, z0}, {x1, top, z1}, {x0, top, z1}, {0, 1, 0}, light);
  m.flatQuad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, dark);
  m.flatQuad({x0, y0, z0}, {x0, top, z0}, {x0, top, z1}, {x0, y0, z1}, {-1, 0, 0}, dark);
  m.flatQuad({x1, y0, z0}, {x1, top, z0}, {x1, top, z1}, {x1, y0, z1}, {1, 0, 0}, dark);
  for (int i = 0; i < cells; ++i)
    for (int row = 0; row < 2; ++row) {
      const Color face = (i + row) % 2 == 0 ? dark : light;
      const float a = x0 + width * static_cast<float>(i), b = a + width;
      const float high = top - cell * static_cast<float>(row), low = high - cell;
      m.flatQuad({a, low, z0}, {b, low, z0}, {b, high, z0}, {a, high, z0}, {0, 0, -1}, face);
      m.flatQuad({a, low, z1}, {b, low, z1}, {b, high, z1}, {a, high, z1}, {0, 0, 1}, face);
    }
  Piece solid;
  solid.object = o;
  solid.range = m.since(mark);
  solid.emissive = 0.15f;
  solid.shadowAsVeil = true;
  out.pieces.push_back(solid);
  // Its shadow, where it stands now: a gate does not move.
  const Mat4 model = trs(o.position(), o.rotation(), hierarchyScale(o));
  GroundShade shade(transformPoint(model, {0, bottom, 0}).y, kSunDir);
  auto addBox = [&](Vec3 low, Vec3 high) {
    std::array<Vec3, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
      corners[i] = transformPoint(model, boxCorner(low, high, static_cast<int>(i)));
    shade.addBox(corners);
  };
  for (int side = -1; side <= 1; side += 2) {
    const float x = c.center.x + static_cast<float>(side) * half;
    addBox({x - post * 0.5f, bottom, z - post * 0.5f}, {x + post * 0.5f, postTop, z + post * 0.5f});
  }
  addBox({x0, y0, z0}, {x1, top, z1});
  layShade(o, std::move(shade), out);

  mark = m.mark();
  m.flatQuad({x0, bottom, z}, {x1, bottom, z}, {x1, y0, z}, {x0, y0, z}, {0, 0, 1},
             palette::kGateVolume);
  Piece glass;
  glass.object = o;
  glass.range = m.since(mark);
  glass.translucent = true;
  glass.twoSided = true;
  glass.castsShadow = false;
  glass.emissive = 0.6f;
  out.pieces.push_back(glass);
}

void buildShape(Runtime& rt, SceneObject o, const ColliderShape& c, SceneContent& out) {
  if (c.isTrigger && o.tag() == "points" && c.shape == ColliderShape::Shape::Box) {
    buildGate(o, c, out);
    return;
  }
  MeshBuilder& m = out.mesh;
  Piece p;
  p.object = o;
  // A solid shape takes the library material of its object's name when there is one.
  p.material = rt.materials().findMaterial(o.name());
  Color color = o.tag() == "Player" ? palette::kPlayerShape : palette::kSolid;
  if (c.isTrigger) {
    color = o.tag() == "star" ? palette::kStar : palette::kTrigger;
    p.translucent = true;
    p.castsShadow = false;
    p.emissive = o.tag() == "star" ? 0.45f : 0.6f;
    p.material = nullptr;
  }
  if (p.material) color = withAlpha(Color{}, color.a);
  const std::uint32_t mark = m.mark();
  switch (c.shape) {
    case ColliderShape::Shape::Box:
      // Solid boxes are floors and walls as often as not: grain in metres, like the ground.
      m.box(c.center, c.size, color, 0.25f);
      if (!c.isTrigger && !p.material) p.surface = Surface::Grain;
      break;
    case ColliderShape::Shape::Sphere:
      // A star pickup looks like one; its collider stays the ball it is.
      if (c.isTrigger && o.tag() == "star")
        m.star(c.center, c.radius, c.radius * 0.45f, c.radius * 0.3f, color);
      else
        m.sphere(c.center, c.radius, color);
      break;
    case ColliderShape::Shape::Capsule:
      m.capsule(c.center, c.radius, c.height, color);
      break;
    case ColliderShape::Shape::Mesh:
      m.triangles(c.vertices, c.triangles, color);
      p.twoSided = true;  // its winding is the scene's to choose
      break;
  }
  p.range = m.since(mark);
  if (!p.range.empty()) out.pieces.push_back(p);
}

}  // namespace

void layShade(SceneObject o, GroundShade shade, SceneContent& out) {
  Piece veil;
  veil.object = o;
  veil.worldSpace = true;
  veil.translucent = true;
  veil.veil = true;
  veil.castsShadow = false;
  veil.emissive = 1;  // black, and fogged, as the walls' shadows
  veil.shine = 0;
  const std::uint32_t mark = out.mesh.mark();
  shade.lay(out.mesh, veilAlpha(out.sky), kVeilSoft, kVeilLift);
  veil.range = out.mesh.since(mark);
  if (!veil.range.empty()) out.pieces.push_back(veil);
  out.shades.push_back({o, std::move(shade)});
}

void listCars(Runtime& rt, const VehicleSystem* vehicles, std::vector<const CarSnapshot*>& out) {
  out.clear();
  for (const CarSnapshot* c : (vehicles ? *vehicles : rt.vehicles()).carSnapshots())
    if (c->object.present()) out.push_back(c);
}

void buildSceneContent(Runtime& rt, const std::vector<const CarSnapshot*>& cars,
                       const std::vector<CarModel>* models, SceneContent& out) {
  out.clear();
  const SceneGraph& graph = rt.graph();
  // The first Scenery of the scene is its place's look.
  const Scenery* look = nullptr;
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    if (const Scenery* s = o.get<Scenery>()) {
      if (!look) look = s;
      buildScenery(o, *s, out);
    }
  }
  if (look) out.sky = kSkies[static_cast<std::size_t>(look->sky)];
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    if (const Track* t = o.get<Track>()) buildTrack(o, *t, look, out);
  }
  {
    const std::uint32_t mark = out.mesh.mark();
    const Vec3 up{0, 1, 0}, tip{0, 0, 0.5f}, left{-0.4f, 0, -0.5f}, notch{0, 0, -0.25f},
        right{0.4f, 0, -0.5f};
    const Color white{1, 1, 1, 1};
    out.mesh.triangle(vertex(tip, up, 0, 0, white), vertex(left, up, 0, 0, white),
                      vertex(notch, up, 0, 0, white), up);
    out.mesh.triangle(vertex(tip, up, 0, 0, white), vertex(notch, up, 0, 0, white),
                      vertex(right, up, 0, 0, white), up);
    out.marker = out.mesh.since(mark);
  }
  {
    // A unit square on the ground with its texture's rows along +z, which a map lays its
    // picture of what never moves on.
    const std::uint32_t mark = out.mesh.mark();
    const Vec3 up{0, 1, 0};
    const Color white{1, 1, 1, 1};
    out.mesh.quad(
        vertex({-0.5f, 0, -0.5f}, up, 0, 0, white), vertex({0.5f, 0, -0.5f}, up, 1, 0, white),
        vertex({0.5f, 0, 0.5f}, up, 1, 1, white), vertex({-0.5f, 0, 0.5f}, up, 0, 1, white), up);
    out.mapQuad = out.mesh.since(mark);
  }
  int slot = 0;
  for (const CarSnapshot* car : cars) {
    const bool modelled = models && car->resolvedIndex >= 0 &&
                          static_cast<std::size_t>(car->resolvedIndex) < models->size();
    const CarModel* model =
        modelled ? &(*models)[static_cast<std::size_t>(car->resolvedIndex)] : nullptr;
    buildCar(rt, *car, model, slot < TireEffects::kMaxCars ? slot : -1, out);
    ++slot;
  }
  for (std::uint32_t index : graph.order()) {
    const SceneObject o = graph.handle(index);
    const ColliderShape* shape = o.get<ColliderShape>();
    if (!shape) continue;
    bool isCar = false;
    for (const CarSnapshot* car : cars) isCar = isCar || car->object == o;
    if (!isCar) buildShape(rt, o, *shape, out);
  }
  if (!out.hasTrack) {
    // Somewhere to stand: a plaza just under y = 0 when the scene has no track, so that a
    // floor the scene brings (a box whose top is at 0) shows over it.
    groundGrid(out.mesh, groundLines(0, 0, -kGroundNear, kGroundNear, -kGroundNear, kGroundNear),
               nullptr, -kGroundDrop, look ? groundColor(look->ground) : palette::kPlaza, 1.0f / 4,
               [&](std::uint32_t mark) {
                 Piece floor;
                 floor.range = out.mesh.since(mark);
                 floor.worldSpace = true;
                 floor.surface = Surface::Grain;
                 floor.castsShadow = false;
                 floor.floor = true;
                 floor.shine = 0;  // as the track's ground
                 out.pieces.push_back(floor);
               });
  }
  for (Piece& p : out.pieces) {
    out.mesh.bounds(p.range, p.low, p.high);
    p.longestEdge = out.mesh.longestEdge(p.range);
  }
  std::stable_partition(out.pieces.begin(), out.pieces.end(),
                        [](const Piece& p) { return !p.floor; });
}

}  // namespace drift::gfx
