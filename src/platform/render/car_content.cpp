#include "platform/render/car_content.h"

#include "platform/render/math3d.h"

#include <cmath>
#include <string>

#include "core/vehicle_snapshot.h"
#include "platform/model/car_model.h"
#include "platform/render/shadow_hull.h"

namespace drift::gfx {

namespace {

// A low-poly car in its body frame (origin at the centre of mass, +z forward, +x right), sized
// from its look and chassis data: painted panels, trim (glass, lights, bumpers), and one wheel
// (tire and rim) that every wheel is drawn with.
void buildBoxCar(const CarSnapshot& car, CarPiece& piece, MeshBuilder& m) {
  const float L = car.length, W = car.width, H = car.height;
  const float ground = -car.comHeight, r = car.wheelRadius;
  const float bottom = ground + std::fmax(0.12f, r * 0.45f);
  const float belt = ground + H * 0.60f, roof = ground + H;
  const Color white{1, 1, 1, 1};

  // Paint: the upper body with a sloping nose over open wheel arches, skirts between and
  // beyond the arches, the roof panel and a small rear wing.
  std::uint32_t mark = m.mark();
  const float x = W * 0.5f, z = L * 0.5f;
  const float arch = ground + r * 1.08f;  // top of the wheel openings
  const Vec3 upper[8] = {{-x, arch, -z},
                         {x, arch, -z},
                         {x, arch, z},
                         {-x, arch, z},
                         {-x, belt, -z + 0.06f},
                         {x, belt, -z + 0.06f},
                         {x, belt - 0.12f, z - 0.22f},
                         {-x, belt - 0.12f, z - 0.22f}};
  m.hexahedron(upper, &white, 1, 0.5f);
  const float front = car.wheels[CarSnapshot::kFrontLeft].hardpoint.z;
  const float rear = car.wheels[CarSnapshot::kRearLeft].hardpoint.z;
  const float open = r * 1.15f;  // half the length of a wheel opening
  auto skirt = [&](float z0, float z1, float inset) {
    if (z1 - z0 < 0.02f) return;
    m.box({0, (bottom + arch) * 0.5f, (z0 + z1) * 0.5f}, {W - inset, arch - bottom, z1 - z0}, white,
          0.5f);
  };
  skirt(front + open, z, 0.04f);
  skirt(rear + open, front - open, 0.06f);
  skirt(-z, rear - open, 0.04f);
  const float cb0 = -L * 0.33f, cb1 = L * 0.13f, ct0 = -L * 0.24f, ct1 = L * 0.01f;
  const float bx = W * 0.44f, tx = W * 0.36f, cy = belt - 0.03f;
  m.flatQuad({-tx, roof, ct0}, {tx, roof, ct0}, {tx, roof, ct1}, {-tx, roof, ct1}, {0, 1, 0},
             white);
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side) * W * 0.32f;
    m.box({sx, belt + 0.09f, -z + 0.2f}, {0.05f, 0.18f, 0.08f}, white);
  }
  m.box({0, belt + 0.2f, -z + 0.18f}, {W * 0.92f, 0.04f, 0.32f}, white);
  piece.full.paint = m.since(mark);

  // Trim: the glasshouse, lights, bumpers and the dark underside.
  mark = m.mark();
  const Color glass{0.10f, 0.13f, 0.18f, 1};
  m.flatQuad({-bx, cy, cb1}, {bx, cy, cb1}, {tx, roof, ct1}, {-tx, roof, ct1}, {0, 0.6f, 1}, glass);
  m.flatQuad({-bx, cy, cb0}, {bx, cy, cb0}, {tx, roof, ct0}, {-tx, roof, ct0}, {0, 0.6f, -1},
             glass);
  m.flatQuad({bx, cy, cb0}, {bx, cy, cb1}, {tx, roof, ct1}, {tx, roof, ct0}, {1, 0.3f, 0}, glass);
  m.flatQuad({-bx, cy, cb0}, {-bx, cy, cb1}, {-tx, roof, ct1}, {-tx, roof, ct0}, {-1, 0.3f, 0},
             glass);
  const float lampY = belt - 0.2f;
  for (int side = -1; side <= 1; side += 2) {
    const float lx = static_cast<float>(side) * W * 0.33f;
    m.box({lx, lampY, z - 0.02f}, {W * 0.22f, 0.1f, 0.06f}, {1.0f, 0.97f, 0.85f, 1});
    m.box({lx, belt - 0.1f, -z - 0.01f}, {W * 0.24f, 0.1f, 0.06f}, {0.85f, 0.05f, 0.05f, 1});
  }
  const Color bumper{0.12f, 0.12f, 0.13f, 1};
  m.box({0, bottom + 0.08f, z + 0.02f}, {W * 0.98f, 0.16f, 0.08f}, bumper);
  m.box({0, bottom + 0.08f, -z - 0.02f}, {W * 0.98f, 0.16f, 0.08f}, bumper);
  piece.full.trim = m.since(mark);

  // One wheel about its own centre, axle along x.
  const float width = clamp(r * 0.72f, 0.18f, 0.32f), hw = width * 0.5f, rimR = r * 0.64f;
  const Color rubber{0.07f, 0.07f, 0.08f, 1};
  mark = m.mark();
  m.cylinderX(-hw, hw, r, rubber);
  m.ringX(hw, rimR, r, 1, rubber, rubber);
  m.ringX(-hw, rimR, r, -1, rubber, rubber);
  piece.full.tire = m.since(mark);
  mark = m.mark();
  const Color spoke{0.55f, 0.55f, 0.55f, 1};
  m.ringX(hw + 0.004f, 0, rimR, 1, white, spoke, 10);
  m.ringX(-hw - 0.004f, 0, rimR, -1, white, spoke, 10);
  piece.full.rim = m.since(mark);
  // The wheel is the same seen from either side.
  piece.full.tireRight = piece.full.tire;
  piece.full.rimRight = piece.full.rim;
  piece.far = piece.full;
}

Color colorOf(const ModelPrimitive& p) {
  return {p.baseColor[0], p.baseColor[1], p.baseColor[2], 1};
}

// Copies the vertices of `mesh` into `m`, moved by `offset` and, with `mirror`, mirrored in x;
// each takes the base colour of the primitive that uses it, white under `painted` (whose
// material's tint and texture colour it when drawn). The first vertex's index.
std::uint32_t copyVertices(const ModelMesh& mesh, Vec3 offset, bool mirror,
                           const std::string& painted, MeshBuilder& m) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  const float sx = mirror ? -1.0f : 1.0f;
  const Color white{1, 1, 1, 1};
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vec3 p = mesh.positions[i], n = mesh.normals[i];
    m.vertices.push_back(vertex({sx * p.x + offset.x, p.y + offset.y, p.z + offset.z},
                                {sx * n.x, n.y, n.z}, mesh.uvs[i].x, mesh.uvs[i].y, white));
  }
  for (const ModelPrimitive& prim : mesh.primitives) {
    if (prim.material == painted) continue;
    const Vertex shade = vertex({}, {}, 0, 0, colorOf(prim));
    for (std::uint32_t k = prim.firstIndex; k < prim.firstIndex + prim.indexCount; ++k) {
      Vertex& v = m.vertices[base + mesh.indices[k]];
      v.r = shade.r, v.g = shade.g, v.b = shade.b, v.a = shade.a;
    }
  }
  return base;
}

// The triangles of the primitives of `mesh` drawn with `material` (or, with `others`, of all
// the rest), from vertices copied at `base`. The model winds its fronts counter-clockwise in a
// right-handed sense, the mesh in the game's left-handed one, so each triangle turns round,
// unless a mirror has turned it already.
Range copyTriangles(const ModelMesh& mesh, std::uint32_t base, bool mirror,
                    const std::string& material, bool others, MeshBuilder& m) {
  const std::uint32_t mark = m.mark();
  for (const ModelPrimitive& prim : mesh.primitives) {
    if ((prim.material == material) == others) continue;
    for (std::uint32_t k = prim.firstIndex; k + 2 < prim.firstIndex + prim.indexCount; k += 3) {
      m.indices.push_back(base + mesh.indices[k]);
      m.indices.push_back(base + mesh.indices[k + (mirror ? 1 : 2)]);
      m.indices.push_back(base + mesh.indices[k + (mirror ? 2 : 1)]);
    }
  }
  return m.since(mark);
}

// One version of the model, `body` and `wheel`, in the body frame: the model's origin is on
// the ground midway between the axles, the body frame's at the centre of mass.
CarRanges copyModel(const CarSnapshot& car, const ModelMesh& bodyMesh, const ModelMesh& wheel,
                    const std::string& body, const std::string& rim, MeshBuilder& m) {
  const float front = car.wheels[CarSnapshot::kFrontLeft].hardpoint.z;
  const float rear = car.wheels[CarSnapshot::kRearLeft].hardpoint.z;
  const Vec3 origin{0, -car.comHeight, (front + rear) * 0.5f};
  CarRanges r;
  std::uint32_t base = copyVertices(bodyMesh, origin, false, body, m);
  r.paint = copyTriangles(bodyMesh, base, false, body, false, m);
  r.trim = copyTriangles(bodyMesh, base, false, body, true, m);
  base = copyVertices(wheel, {}, false, rim, m);
  r.rim = copyTriangles(wheel, base, false, rim, false, m);
  r.tire = copyTriangles(wheel, base, false, rim, true, m);
  base = copyVertices(wheel, {}, true, rim, m);
  r.rimRight = copyTriangles(wheel, base, true, rim, false, m);
  r.tireRight = copyTriangles(wheel, base, true, rim, true, m);
  return r;
}

// The model, and its far version where it has one: a body or a wheel without one is drawn in
// full there too.
void buildModelCar(const CarSnapshot& car, const CarModel& model, const std::string& body,
                   const std::string& rim, CarPiece& piece, MeshBuilder& m) {
  piece.full = copyModel(car, model.body, model.wheel, body, rim, m);
  const bool farBody = !model.bodyFar.indices.empty(), farWheel = !model.wheelFar.indices.empty();
  if (!farBody && !farWheel) {
    piece.far = piece.full;
    return;
  }
  piece.far = copyModel(car, farBody ? model.bodyFar : model.body,
                        farWheel ? model.wheelFar : model.wheel, body, rim, m);
}

}  // namespace

void buildCar(Runtime& rt, const CarSnapshot& car, const CarModel* model, int slot,
              SceneContent& out) {
  CarPiece piece;
  piece.object = car.object;
  piece.car = &car;
  piece.slot = slot;
  const std::string index = std::to_string(car.resolvedIndex);
  const std::string body = "Body" + index, rim = "Rim" + index;
  piece.body = rt.materials().findMaterial(body);
  piece.rims = rt.materials().findMaterial(rim);
  if (model)
    buildModelCar(car, *model, body, rim, piece, out.mesh);
  else
    buildBoxCar(car, piece, out.mesh);
  // Its body, and its wheels from the top of their travel to its end.
  Box round;
  for (const Range r : {piece.full.paint, piece.full.trim})
    if (!r.empty()) {
      Vec3 low, high;
      out.mesh.bounds(r, low, high);
      round.add(low);
      round.add(high);
    }
  for (const WheelSnapshot& w : car.wheels) {
    const Vec3 reach{car.wheelRadius, car.wheelRadius, car.wheelRadius};
    round.add(w.hardpoint + reach);
    round.add(w.hardpoint - Vec3{0, car.restLength, 0} - reach);
  }
  piece.low = round.low;
  piece.high = round.high;
  piece.hullBody = hullCorners(out.mesh, {piece.full.paint, piece.full.trim});
  piece.hullWheel = hullCorners(out.mesh, {piece.full.tire, piece.full.rim});
  out.cars.push_back(piece);
}

}  // namespace drift::gfx
