/*
 * Throws each car's hull points along the sun's rays onto the plane its wheels stand on, and draws
 * the outline as dark triangles with a fading rim. Once init() has made the buffer, update() takes
 * the cars one at a time: it gathers their points in points_, outline() flattens them, and
 * makeShadow() fills mesh_, which is uploaded behind the shadows already there. draw() then shows
 * the vertices_ that update() counted. The last ground of each car is kept by its index in the
 * content, so clear() belongs with a change of scene.
 */
#include "platform/render/car_shadows.h"

#include <algorithm>
#include <cmath>

#include "core/vehicle_snapshot.h"
#include "platform/render/frame_blend.h"
#include "platform/render/lighting.h"
#include "platform/render/math3d.h"
#include "platform/render/scene_content.h"

namespace drift::gfx {

namespace {
constexpr float kLift = 0.03f;  // m above the ground: over the skid marks, under the paint's
                                // offset toward the eye

// Twice the signed area of the turn o, a, b.
float turn(const std::array<float, 2>& o, const std::array<float, 2>& a,
           const std::array<float, 2>& b) {
  // Positive for a left turn in the (u, v) axes: (0,0), (1,0), (0,1) gives 1. Points in line and
  // repeated points give 0.
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}
}  // namespace

bool CarShadows::init(std::string& error) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  // Room for kMaxCars full meshes, so update() can append one car after another without outgrowing
  // the buffer.
  setEffectLayout(vao_, vbo_, 0, static_cast<GLsizeiptr>(sizeof(mesh_) * kMaxCars), GL_STREAM_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    error = "cannot make the cars' shadow buffer";
    return false;
  }
  return true;
}

void CarShadows::release() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  // With the count at zero too, a draw() after this does nothing.
  vao_ = vbo_ = 0;
  known_ = {};
  vertices_ = 0;
}

int CarShadows::outline(std::span<const Vec3> points, Vec3 on, Vec3 up, Vec3 towardSun,
                        std::array<Vec3, kMaxOutline>& out) {
  const Vec3 n = normalized(up), l = normalized(towardSun);
  const float rise = dot(l, n);
  // Below 0.1 the sun stands less than about 6 degrees over the plane, and h / rise would stretch
  // the shadow without useful limit.
  if (rise < 0.1f || points.size() < 3) return 0;
  // Axes in the plane.
  const Vec3 u =
      normalized(std::fabs(n.x) < 0.9f ? cross(n, Vec3{1, 0, 0}) : cross(n, Vec3{0, 1, 0}));
  // u and v are unit vectors at right angles in the plane, so lengths and areas keep their size in
  // 2D.
  const Vec3 v = cross(n, u);
  std::array<std::array<float, 2>, kMaxPoints> flat;
  std::size_t count = 0;
  for (const Vec3 p : points) {
    if (count == flat.size()) break;
    const float h = dot(p - on, n);
    // A point 1 m above the plane with rise 0.5 travels 2 m along the ray to reach it. One below
    // is moved straight up the normal instead, as following the ray would carry it toward the sun.
    const Vec3 q = h > 0 ? p - l * (h / rise) : p - n * h;
    flat[count++] = {dot(q - on, u), dot(q - on, v)};
  }
  // Sorted by u, then v: the chains below need their points in this order.
  std::sort(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(count));
  // The hull round them, lower chain then upper, each corner once.
  std::array<std::uint16_t, 2 * kMaxPoints> hull;
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i) {
    while (k >= 2 && turn(flat[hull[k - 2]], flat[hull[k - 1]], flat[i]) <= 0) --k;
    hull[k++] = static_cast<std::uint16_t>(i);
  }
  // Walks back from the last point but one for the upper chain. The bound in lower keeps the pops
  // from eating into the finished lower chain. count is at least 3 here, so count - 1 cannot wrap.
  for (std::size_t i = count - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(flat[hull[k - 2]], flat[hull[k - 1]], flat[i]) <= 0) --k;
    hull[k++] = static_cast<std::uint16_t>(i);
  }
  const std::size_t corners = k > 0 ? k - 1 : 0;  // the last is the first again
  if (corners < 3) return 0;
  // More corners than the outline holds: an even pick of them, a polygon just inside.
  const std::size_t kept = std::min<std::size_t>(corners, kMaxOutline);
  for (std::size_t i = 0; i < kept; ++i) {
    // With 100 corners and 64 kept, i = 1, 2, 3 picks corners 1, 3, 4: spread evenly and none
    // picked twice.
    const std::array<float, 2>& f = flat[hull[i * corners / kept]];
    out[i] = on + u * f[0] + v * f[1];
  }
  return static_cast<int>(kept);
}

// The dark inner polygon is a fan, and a strip of quads round it fades to nothing at the outer
// one. Both lie half of kSoftEdge from the outline, one on each side. n corners make 3n - 2
// triangles, so 64 corners need 570 vertices, within kPerCar's 576.
int CarShadows::makeShadow(const std::array<Vec3, kMaxOutline>& c, int n, Vec3 up, float alpha) {
  Vec3 centre;
  for (int i = 0; i < n; ++i) centre = centre + c[static_cast<std::size_t>(i)] * (1.0f / n);
  // Each edge's outward normal in the plane, then each corner's, long enough that both edges
  // move by the same distance.
  std::array<Vec3, kMaxOutline> edge, inner, outer;
  for (int i = 0; i < n; ++i) {
    const Vec3 a = c[static_cast<std::size_t>(i)], b = c[static_cast<std::size_t>((i + 1) % n)];
    Vec3 e = normalized(cross(b - a, up));
    // Turned away from the centre, so the result does not depend on which way round the corners
    // come.
    if (dot(e, (a + b) * 0.5f - centre) < 0) e = e * -1.0f;
    edge[static_cast<std::size_t>(i)] = e;
  }
  const Vec3 lift = normalized(up) * kLift;
  for (int i = 0; i < n; ++i) {
    const Vec3 e0 = edge[static_cast<std::size_t>((i + n - 1) % n)];
    const Vec3 e1 = edge[static_cast<std::size_t>(i)];
    const Vec3 m = normalized(e0 + e1);
    // At a right-angled corner the dot is 0.71, so the 0.045 m offset grows to about 0.064 m. The
    // floor of 0.5 keeps a sharp corner from shooting out further than kSoftEdge.
    const Vec3 half = m * (kSoftEdge * 0.5f / std::fmax(dot(m, e1), 0.5f));
    inner[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)] - half + lift;
    outer[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)] + half + lift;
  }
  const std::uint8_t dark = unitByte(alpha);
  int made = 0;
  auto put = [&](Vec3 p, std::uint8_t a) {
    mesh_[static_cast<std::size_t>(made++)] = {p.x, p.y, p.z, 0, 0, 0, 0, 0, 0, a};
  };
  for (int i = 1; i + 1 < n; ++i) {
    put(inner[0], dark);
    put(inner[static_cast<std::size_t>(i)], dark);
    put(inner[static_cast<std::size_t>(i + 1)], dark);
  }
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>((i + 1) % n);
    put(inner[a], dark);
    put(outer[a], 0);
    put(outer[b], 0);
    put(inner[a], dark);
    put(outer[b], 0);
    put(inner[b], dark);
  }
  return made;
}

void CarShadows::update(const SceneContent& content, const FrameBlend& blend, float alpha) {
  vertices_ = 0;
  const std::size_t cars = std::min<std::size_t>(content.cars.size(), kMaxCars);
  for (std::size_t index = 0; index < cars; ++index) {
    const CarPiece& cp = content.cars[index];
    const CarSnapshot* car = cp.car;
    // blend is asked for a pose only after it says it knows this car.
    if (!car || !cp.object.activeInHierarchy() || !blend.knows(static_cast<int>(index))) continue;
    const FrameBlend::Car pose = blend.car(static_cast<int>(index));
    const Mat4 body = trs(pose.body.position, pose.body.rotation, {1, 1, 1});
    std::size_t n = 0;
    // Points beyond kMaxPoints are dropped; the body goes in first, so wheels would lose theirs
    // before it does.
    auto add = [&](const Mat4& m, const std::vector<Vec3>& hull, float mirror) {
      for (const Vec3& q : hull)
        if (n < points_.size()) points_[n++] = transformPoint(m, {q.x * mirror, q.y, q.z});
    };
    add(body, cp.hullBody, 1);
    // The ground the wheels stand on; in the air, where they last stood.
    Vec3 on, up;
    int touching = 0;
    for (int i = 0; i < CarSnapshot::kWheels; ++i) {
      const WheelSnapshot& w = car->wheels[static_cast<std::size_t>(i)];
      const FrameBlend::Wheel& shown = pose.wheels[static_cast<std::size_t>(i)];
      // hullWheel describes one wheel only, so the right-hand ones mirror it in x.
      const bool right = i == CarSnapshot::kFrontRight || i == CarSnapshot::kRearRight;
      add(wheelModel(body, w.hardpoint, shown), cp.hullWheel, right ? -1.0f : 1.0f);
      // Contacts come from the snapshot, while the hulls are placed at the blended pose.
      if (w.contact) {
        on = on + w.point;
        up = up + w.normal;
        ++touching;
      }
    }
    if (touching > 0) {
      // The mean contact point and the mean normal give one plane for the car, even where its
      // wheels stand on different slopes.
      on = on * (1.0f / static_cast<float>(touching));
      up = normalized(up);
      lastOn_[index] = on;
      lastUp_[index] = up;
      known_[index] = true;
    } else if (known_[index]) {
      on = lastOn_[index];
      up = lastUp_[index];
    } else {
      // Never yet in touch: a level plane at the scene's ground height, below the body.
      on = {pose.body.position.x, content.groundY, pose.body.position.z};
      up = {0, 1, 0};
    }
    std::array<Vec3, kMaxOutline> corners;
    const int count = outline(std::span<const Vec3>(points_.data(), n), on, up, kSunDir, corners);
    if (count == 0) continue;
    const int made = makeShadow(corners, count, up, alpha);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Written after the earlier cars' vertices, because mesh_ holds one car and is overwritten by
    // the next.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vertices_) * sizeof(EffectVertex),
                    static_cast<GLsizeiptr>(made) * sizeof(EffectVertex), mesh_.data());
    vertices_ += made;
  }
}

void CarShadows::draw(GLint softLocation) const {
  if (vertices_ == 0) return;
  glUniform1f(softLocation, 0);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, vertices_);
  glBindVertexArray(0);
}

}  // namespace drift::gfx
