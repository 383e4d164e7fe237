#include "platform/render/scenery_content.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/ground_shade.h"
#include "platform/render/lighting.h"

namespace drift::gfx {

namespace {

constexpr float kPatch = 120;  // m: props are drawn in square patches of the ground this wide

// Where a point of a prop, built about its own origin (+z its front, y up), stands once the
// prop is turned, scaled and moved onto its place.
class Placing {
 public:
  explicit Placing(const Scenery::Placed& p) : at_(p.at), scale_(p.scale) {
    const float h = radians(p.heading);
    c_ = std::cos(h);
    s_ = std::sin(h);
  }
  Vec3 point(Vec3 v) const {
    const float x = v.x * scale_, z = v.z * scale_;
    return {at_.x + x * c_ + z * s_, at_.y + v.y * scale_, at_.z - x * s_ + z * c_};
  }
  Vec3 direction(Vec3 n) const { return {n.x * c_ + n.z * s_, n.y, -n.x * s_ + n.z * c_}; }

 private:
  Vec3 at_;
  float scale_, c_ = 1, s_ = 0;
};

// Builds a prop about its own origin, then moves what it made onto its place.
class Placer {
 public:
  Placer(MeshBuilder& m, const Scenery::Placed& p) : m_(m), place_(p), first_(m.vertices.size()) {}
  ~Placer() {
    for (std::size_t i = first_; i < m_.vertices.size(); ++i) {
      Vertex& v = m_.vertices[i];
      const Vec3 at = place_.point({v.px, v.py, v.pz});
      const Vec3 n = place_.direction({v.nx, v.ny, v.nz});
      v.px = at.x;
      v.py = at.y;
      v.pz = at.z;
      v.nx = n.x;
      v.nz = n.z;
    }
  }
  Placer(const Placer&) = delete;
  Placer& operator=(const Placer&) = delete;

 private:
  MeshBuilder& m_;
  Placing place_;
  std::size_t first_;
};

// A prism standing on y = y0 up to y1, `sides` faces round, radius r0 at the foot and r1 at the
// top (0 for a cone), with its top closed when it has one.
void prism(MeshBuilder& m, float y0, float y1, float r0, float r1, int sides, Color side,
           Color top) {
  for (int i = 0; i < sides; ++i) {
    const float a0 = kPi * 2 * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = kPi * 2 * static_cast<float>(i + 1) / static_cast<float>(sides);
    const float am = (a0 + a1) * 0.5f;
    const Vec3 out{std::sin(am), (r0 - r1) / std::fmax(y1 - y0, 1e-3f), std::cos(am)};
    const Vec3 b0{r0 * std::sin(a0), y0, r0 * std::cos(a0)},
        b1{r0 * std::sin(a1), y0, r0 * std::cos(a1)};
    const Vec3 t0{r1 * std::sin(a0), y1, r1 * std::cos(a0)},
        t1{r1 * std::sin(a1), y1, r1 * std::cos(a1)};
    if (r1 > 0) {
      m.flatQuad(b0, b1, t1, t0, out, side);
      m.triangle(vertex({0, y1, 0}, {0, 1, 0}, 0, 0, top), vertex(t0, {0, 1, 0}, 0, 0, top),
                 vertex(t1, {0, 1, 0}, 0, 0, top), {0, 1, 0});
    } else {
      const Vec3 n = normalized(out);
      m.triangle(vertex(b0, n, 0, 0, side), vertex(b1, n, 0, 0, side), vertex(t0, n, 0, 0, side),
                 out);
    }
  }
}

const Color kBark{0.36f, 0.24f, 0.14f, 1}, kLeaf{0.20f, 0.42f, 0.16f, 1},
    kLeafLight{0.30f, 0.52f, 0.20f, 1}, kNeedle{0.12f, 0.30f, 0.18f, 1},
    kSnowCap{0.92f, 0.94f, 0.97f, 1}, kCactus{0.30f, 0.50f, 0.24f, 1},
    kRubber{0.09f, 0.09f, 0.10f, 1}, kOrange{0.98f, 0.42f, 0.06f, 1},
    kWhite{0.95f, 0.95f, 0.95f, 1}, kSteel{0.55f, 0.57f, 0.60f, 1}, kDark{0.10f, 0.10f, 0.11f, 1},
    kSeat{0.16f, 0.32f, 0.70f, 1}, kSeatRed{0.72f, 0.14f, 0.12f, 1},
    kConcrete{0.62f, 0.62f, 0.60f, 1}, kLamp{1.0f, 0.97f, 0.88f, 1}, kRed{0.85f, 0.08f, 0.06f, 1};

void tree(MeshBuilder& m, bool far) {
  if (far) {
    prism(m, 0.0f, 6.0f, 2.0f, 0, 4, kLeaf, kLeaf);
    return;
  }
  prism(m, 0.0f, 1.8f, 0.22f, 0.18f, 5, kBark, kBark);
  prism(m, 1.4f, 4.2f, 2.0f, 0.9f, 6, kLeaf, kLeafLight);
  prism(m, 4.2f, 6.2f, 0.9f, 0, 6, kLeafLight, kLeafLight);
}

void pine(MeshBuilder& m, bool far, bool snowy) {
  const Color cap = snowy ? kSnowCap : kNeedle;
  if (far) {
    prism(m, 0.0f, 8.0f, 1.8f, 0, 4, kNeedle, kNeedle);
    return;
  }
  prism(m, 0.0f, 1.2f, 0.2f, 0.2f, 5, kBark, kBark);
  prism(m, 1.0f, 4.5f, 2.0f, 0, 6, kNeedle, kNeedle);
  prism(m, 3.5f, 6.5f, 1.5f, 0, 6, kNeedle, kNeedle);
  prism(m, 5.6f, 8.5f, 1.0f, 0, 6, cap, cap);
}

void cactus(MeshBuilder& m, bool far) {
  m.box({0, 1.6f, 0}, {0.5f, 3.2f, 0.5f}, kCactus);
  if (far) return;
  m.box({-0.6f, 1.5f, 0}, {0.7f, 0.35f, 0.35f}, kCactus);
  m.box({-0.8f, 2.1f, 0}, {0.35f, 1.0f, 0.35f}, kCactus);
  m.box({0.55f, 1.9f, 0}, {0.6f, 0.3f, 0.3f}, kCactus);
  m.box({0.75f, 2.4f, 0}, {0.3f, 0.8f, 0.3f}, kCactus);
}

// Cones stand by the dozen: few faces each, and a plain point far off.
void cone(MeshBuilder& m, bool far) {
  if (far) {
    prism(m, 0, 0.75f, 0.22f, 0, 4, kOrange, kOrange);
    return;
  }
  m.box({0, 0.02f, 0}, {0.5f, 0.04f, 0.5f}, kOrange);
  prism(m, 0.04f, 0.35f, 0.2f, 0.12f, 5, kOrange, kOrange);
  prism(m, 0.35f, 0.75f, 0.12f, 0, 5, kWhite, kWhite);
}

// Three tyres high, a painted one on top.
void tyreStack(MeshBuilder& m, bool far) {
  if (far) {
    prism(m, 0, 0.9f, 0.45f, 0.45f, 6, kRubber, kRubber);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    const float y = 0.3f * static_cast<float>(k);
    prism(m, y, y + 0.28f, 0.45f, 0.45f, 6, k == 2 ? kWhite : kRubber, kDark);
  }
}

// A grandstand 24 m wide facing +z (toward the road): rows of seats rising away from it, a
// back wall and a roof on posts.
void stand(MeshBuilder& m, bool far) {
  const float w = 24, rows = 6, step = 0.9f, rise = 0.6f;
  if (far) {
    const Vec3 c[8] = {{-w / 2, 0, 0.0f},
                       {w / 2, 0, 0.0f},
                       {w / 2, 0, -rows * step},
                       {-w / 2, 0, -rows * step},
                       {-w / 2, 0.6f, 0.0f},
                       {w / 2, 0.6f, 0.0f},
                       {w / 2, rows * rise + 0.6f, -rows * step},
                       {-w / 2, rows * rise + 0.6f, -rows * step}};
    m.hexahedron(c, &kSeat, 1);
    m.box({0, rows * rise + 3.0f, -rows * step * 0.5f}, {w + 1, 0.3f, rows * step + 1.5f}, kWhite);
    return;
  }
  for (int r = 0; r < static_cast<int>(rows); ++r) {
    const float z = -step * (static_cast<float>(r) + 0.5f);
    const float h = rise * static_cast<float>(r + 1);
    m.box({0, h * 0.5f, z}, {w, h, step}, kConcrete);
    m.box({0, h + 0.2f, z + 0.15f}, {w - 0.4f, 0.4f, 0.4f}, r % 2 ? kSeatRed : kSeat);
  }
  const float back = -rows * step, top = rows * rise + 3.0f;
  m.box({0, top * 0.5f, back - 0.15f}, {w, top, 0.3f}, kSteel);
  for (int k = -1; k <= 1; k += 2)
    m.box({static_cast<float>(k) * (w * 0.5f - 0.2f), top * 0.5f, 0.4f}, {0.3f, top, 0.3f}, kSteel);
  m.box({0, top, back * 0.5f + 0.2f}, {w + 1, 0.3f, -back + 1.5f}, kWhite);
}

constexpr float kGantryHalf = 12, kGantryTop = 6.5f;

// The boxes a gantry's shadow comes from, about its origin: the posts, the beam with its
// banner, the lights under it.
std::vector<std::pair<Vec3, Vec3>> gantryBoxes() {
  std::vector<std::pair<Vec3, Vec3>> boxes;  // centre, size
  for (int side = -1; side <= 1; side += 2)
    boxes.push_back(
        {{static_cast<float>(side) * kGantryHalf, kGantryTop * 0.5f, 0}, {0.6f, kGantryTop, 0.6f}});
  boxes.push_back({{0, kGantryTop + 0.6f, 0}, {kGantryHalf * 2 + 0.6f, 1.2f, 0.54f}});
  for (int k = 0; k < 5; ++k)
    boxes.push_back(
        {{-2.4f + 1.2f * static_cast<float>(k), kGantryTop - 0.35f, 0}, {0.7f, 0.5f, 0.7f}});
  return boxes;
}

// Over the start line, 24 m wide: striped legs, a beam with a chequered face and red lights.
void gantry(MeshBuilder& m) {
  const float half = kGantryHalf, top = kGantryTop;
  for (int side = -1; side <= 1; side += 2) {
    const float x = static_cast<float>(side) * half;
    for (int k = 0; k < 13; ++k)
      m.box({x, 0.25f + 0.5f * static_cast<float>(k), 0}, {0.6f, 0.5f, 0.6f},
            k % 2 ? kWhite : kRed);
  }
  m.box({0, top + 0.6f, 0}, {half * 2 + 0.6f, 1.2f, 0.5f}, kDark);
  const int cells = 24;
  for (int i = 0; i < cells; ++i)
    for (int row = 0; row < 2; ++row) {
      const Color c = (i + row) % 2 ? kWhite : kDark;
      const float x0 = -half + 2 * half * static_cast<float>(i) / cells;
      const float x1 = x0 + 2 * half / cells;
      const float y0 = top + 0.6f * static_cast<float>(row), y1 = y0 + 0.6f;
      m.flatQuad({x0, y0, -0.26f}, {x1, y0, -0.26f}, {x1, y1, -0.26f}, {x0, y1, -0.26f}, {0, 0, -1},
                 c);
      m.flatQuad({x0, y0, 0.26f}, {x1, y0, 0.26f}, {x1, y1, 0.26f}, {x0, y1, 0.26f}, {0, 0, 1}, c);
    }
  for (int k = 0; k < 5; ++k)
    m.box({-2.4f + 1.2f * static_cast<float>(k), top - 0.35f, 0}, {0.7f, 0.5f, 0.7f}, kRed);
}

// A turntable for the car on show: a steel rim and a dark top, a hand's height.
void plinth(MeshBuilder& m) {
  prism(m, -0.5f, 0.02f, 3.2f, 3.2f, 32, kSteel, Color{0.16f, 0.16f, 0.18f, 1});
  prism(m, 0.02f, 0.05f, 3.0f, 3.0f, 32, Color{0.22f, 0.22f, 0.25f, 1},
        Color{0.22f, 0.22f, 0.25f, 1});
}

// The showroom, 30 m square and 9 m high round the origin: panelled walls facing in, a base
// strip, a tiled floor, and the ceiling with rows of lamps.
void hall(MeshBuilder& m, std::vector<Range>& lamps) {
  const float h = 15, top = 9;
  const Color wall{0.72f, 0.72f, 0.74f, 1}, panel{0.62f, 0.63f, 0.66f, 1},
      strip{0.12f, 0.12f, 0.13f, 1}, ceiling{0.30f, 0.30f, 0.32f, 1};
  for (int side = 0; side < 4; ++side) {
    // Corners of the wall seen from the middle, left to right.
    const float c = side == 0 ? 1.0f : side == 1 ? -1.0f : 0;
    const float s = side == 2 ? 1.0f : side == 3 ? -1.0f : 0;
    auto at = [&](float across, float y, float depth) {
      // `across` along the wall, `depth` toward the middle from the wall's face.
      const Vec3 base{c * h, y, s * h}, along{-s, 0, c}, in{-c, 0, -s};
      return base + along * across + in * depth;
    };
    const Vec3 in{-c, 0, -s};
    for (int k = 0; k < 6; ++k) {
      const float a0 = -h + 5 * static_cast<float>(k), a1 = a0 + 5;
      m.flatQuad(at(a0, 0.6f, 0), at(a1, 0.6f, 0), at(a1, top, 0), at(a0, top, 0), in,
                 k % 2 ? wall : panel);
    }
    m.flatQuad(at(-h, 0, 0.02f), at(h, 0, 0.02f), at(h, 0.6f, 0.02f), at(-h, 0.6f, 0.02f), in,
               strip);
  }
  m.flatQuad({-h, top, -h}, {h, top, -h}, {h, top, h}, {-h, top, h}, {0, -1, 0}, ceiling);
  // Polished tiles, a little above the floor the scene stands the car on.
  const Color tile{0.24f, 0.24f, 0.27f, 1}, tileDark{0.17f, 0.17f, 0.19f, 1};
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const float x0 = -h + 3 * static_cast<float>(i), z0 = -h + 3 * static_cast<float>(j);
      m.flatQuad({x0, 0.01f, z0}, {x0 + 3, 0.01f, z0}, {x0 + 3, 0.01f, z0 + 3}, {x0, 0.01f, z0 + 3},
                 {0, 1, 0}, (i + j) % 2 ? tile : tileDark);
    }
  const std::uint32_t mark = m.mark();
  for (int row = -1; row <= 1; ++row)
    for (int k = -2; k <= 2; ++k) {
      const float x = 5.0f * static_cast<float>(k), z = 6.0f * static_cast<float>(row);
      m.flatQuad({x - 1.6f, top - 0.05f, z - 0.4f}, {x + 1.6f, top - 0.05f, z - 0.4f},
                 {x + 1.6f, top - 0.05f, z + 0.4f}, {x - 1.6f, top - 0.05f, z + 0.4f}, {0, -1, 0},
                 kLamp);
    }
  lamps.push_back(m.since(mark));
}

// How a kind of prop is drawn: whether it throws a shadow, glows, or is thin enough to go
// unseen a little way off.
struct Look {
  bool shadow = false;
  float emissive = 0, width = 0, shine = 0.05f;
  bool plainFar = false;  // has a far version with fewer faces
};

Look lookOf(Scenery::Prop p) {
  switch (p) {
    case Scenery::Prop::Cone:
      return {false, 0.1f, 0.4f, 0.05f, true};
    case Scenery::Prop::Gantry:
      return {true, 0.1f, 0};
    case Scenery::Prop::Plinth:
      return {false, 0, 0, 0.5f};
    case Scenery::Prop::Hall:
      return {false, 0, 0, 0.3f};
    default:
      return {false, 0, 0, 0.05f, true};
  }
}

}  // namespace

Color groundColor(Scenery::Ground g) {
  switch (g) {
    case Scenery::Ground::Tarmac:
      return {0.38f, 0.38f, 0.39f, 1};
    case Scenery::Ground::Sand:
      return {0.80f, 0.68f, 0.46f, 1};
    case Scenery::Ground::Snow:
      return {0.86f, 0.89f, 0.93f, 1};
    case Scenery::Ground::Showroom:
      return {0.20f, 0.20f, 0.22f, 1};
    case Scenery::Ground::Grass:
      break;
  }
  return palette::kGrass;
}

void buildScenery(SceneObject o, const Scenery& s, SceneContent& out) {
  out.sky = kSkies[static_cast<std::size_t>(s.sky)];
  MeshBuilder& m = out.mesh;
  const bool snowy = s.ground == Scenery::Ground::Snow;
  // Props of one kind in one patch go in one piece: sorted so, each patch is a run.
  std::vector<const Scenery::Placed*> order;
  order.reserve(s.props.size());
  for (const Scenery::Placed& p : s.props) order.push_back(&p);
  auto patch = [](const Scenery::Placed* p) {
    return std::make_pair(static_cast<int>(std::floor(p->at.x / kPatch)),
                          static_cast<int>(std::floor(p->at.z / kPatch)));
  };
  std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
    if (a->prop != b->prop) return a->prop < b->prop;
    return patch(a) < patch(b);
  });
  auto emit = [&](const Scenery::Placed& p, bool far, std::vector<Range>& lamps) {
    Placer place(m, p);
    switch (p.prop) {
      case Scenery::Prop::Tree:
        tree(m, far);
        break;
      case Scenery::Prop::Pine:
        pine(m, far, snowy);
        break;
      case Scenery::Prop::Cactus:
        cactus(m, far);
        break;
      case Scenery::Prop::Cone:
        cone(m, far);
        break;
      case Scenery::Prop::Tyres:
        tyreStack(m, far);
        break;
      case Scenery::Prop::Stand:
        stand(m, far);
        break;
      case Scenery::Prop::Gantry:
        gantry(m);
        break;
      case Scenery::Prop::Plinth:
        plinth(m);
        break;
      case Scenery::Prop::Hall:
        hall(m, lamps);
        break;
    }
  };
  std::vector<Range> lamps;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j < order.size() && order[j]->prop == order[i]->prop &&
           patch(order[j]) == patch(order[i]))
      ++j;
    const Look look = lookOf(order[i]->prop);
    Piece piece;
    piece.object = o;
    piece.worldSpace = true;
    piece.castsShadow = look.shadow;
    piece.shadowAsVeil = look.shadow;  // laid on the ground below
    piece.emissive = look.emissive;
    piece.width = look.width;
    piece.shine = look.shine;
    std::uint32_t mark = m.mark();
    for (std::size_t k = i; k < j; ++k) emit(*order[k], false, lamps);
    piece.range = m.since(mark);
    if (look.plainFar) {
      mark = m.mark();
      for (std::size_t k = i; k < j; ++k) emit(*order[k], true, lamps);
      piece.far = m.since(mark);
    } else if (look.shadow) {
      piece.far = piece.range;  // nothing plainer to stand in for it
    }
    if (!piece.range.empty()) out.pieces.push_back(piece);
    i = j;
  }
  // A gantry's shadow never moves: a veil on the ground it stands on, made now.
  for (const Scenery::Placed& p : s.props) {
    if (p.prop != Scenery::Prop::Gantry) continue;
    const Placing place(p);
    GroundShade shade(p.at.y, kSunDir);
    for (const auto& [centre, size] : gantryBoxes()) {
      std::array<Vec3, 8> corners;
      for (std::size_t c = 0; c < corners.size(); ++c)
        corners[c] =
            place.point(boxCorner(centre - size * 0.5f, centre + size * 0.5f, static_cast<int>(c)));
      shade.addBox(corners);
    }
    layShade(o, std::move(shade), out);
  }
  // The hall's lamps glow: drawn again over it, lit by nothing but themselves.
  for (std::size_t k = 0; k < lamps.size(); ++k) {
    Piece lamp;
    lamp.object = o;
    lamp.worldSpace = true;
    lamp.castsShadow = false;
    lamp.emissive = 1;
    lamp.range = lamps[k];
    if (!lamp.range.empty()) out.pieces.push_back(lamp);
  }
}

}  // namespace drift::gfx
