// What a car throws as a shadow: the corners of the hull round its vertices, and the outline
// they throw on the ground along the sun's rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/car_shadows.h"
#include "platform/render/shadow_hull.h"

namespace drift::gfx {
namespace {

TEST(ShadowHull, KeepsOnlyTheCornersOfTheHull) {
  MeshBuilder m;
  // A box with a bump on top, and a box wholly inside: the hull's corners are the big box's
  // eight and the bump's top four (to the hull's own rounding, a few hundredths of a mm).
  m.box({0, 0.5f, 0}, {2, 1, 4}, {1, 1, 1, 1});
  m.box({0, 1.2f, 0.5f}, {1, 0.4f, 1}, {1, 1, 1, 1});
  m.box({0, 0.5f, -1.5f}, {0.3f, 0.2f, 0.3f}, {1, 1, 1, 1});
  std::vector<Vec3> corners = hullCorners(m, {Range{0, m.mark()}});
  std::vector<Vec3> want;
  for (float x : {-1.0f, 1.0f})
    for (float y : {0.0f, 1.0f})
      for (float z : {-2.0f, 2.0f}) want.push_back({x, y, z});
  for (float x : {-0.5f, 0.5f})
    for (float z : {0.0f, 1.0f}) want.push_back({x, 1.4f, z});
  ASSERT_EQ(corners.size(), want.size());
  for (const Vec3 w : want)
    EXPECT_TRUE(
        std::any_of(corners.begin(), corners.end(), [&](Vec3 c) { return length(c - w) < 1e-4f; }))
        << w.x << " " << w.y << " " << w.z;
}

TEST(ShadowHull, NothingForPointsThatSpanNoVolume) {
  MeshBuilder m;
  m.flatQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 1, 1});
  EXPECT_TRUE(hullCorners(m, {Range{0, m.mark()}}).empty());
  EXPECT_TRUE(hullCorners(m, {Range{}}).empty());
}

// The area inside an outline, by the shoelace rule over x and z.
float area(const std::array<Vec3, CarShadows::kMaxOutline>& c, int n) {
  float twice = 0;
  for (int i = 0; i < n; ++i) {
    const Vec3 a = c[static_cast<std::size_t>(i)], b = c[static_cast<std::size_t>((i + 1) % n)];
    twice += a.x * b.z - b.x * a.z;
  }
  return std::fabs(twice) * 0.5f;
}

TEST(CarShadows, OutlineIsWhatTheSunThrowsOnTheGround) {
  std::vector<Vec3> cube;
  for (float x : {0.0f, 1.0f})
    for (float y : {0.0f, 1.0f})
      for (float z : {0.0f, 1.0f}) cube.push_back({x, y, z});
  std::vector<Vec3> sunk = cube;  // half under the ground: what is under it lies on it
  for (Vec3& p : sunk) p.y -= 0.5f;
  std::vector<Vec3> ring;  // a disc of many points, a metre over the ground
  for (int i = 0; i < 300; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 300;
    ring.push_back({std::cos(a), 1, std::sin(a)});
  }
  const struct {
    const char* what;
    const std::vector<Vec3>& points;
    Vec3 sun;
    int fewest, most;
    float area;
  } cases[] = {
      {"a cube under a sun overhead: its foot", cube, {0, 1, 0}, 4, 4, 1.0f},
      {"a cube under a sun along its side: foot and top's shadow make one oblong",
       cube,
       {1, 1, 0},
       4,
       4,
       2.0f},
      {"a cube under a sun across its corner: the foot swept a metre each way",
       cube,
       {1, 1, 1},
       6,
       6,
       3.0f},
      {"a half-sunk cube, overhead", sunk, {0, 1, 0}, 4, 4, 1.0f},
      {"a disc of many points: an outline of at most the corners it holds",
       ring,
       {0, 1, 0},
       32,
       CarShadows::kMaxOutline,
       3.13f},
      {"a sun almost along the ground: no shadow", cube, {1, 0.05f, 0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::array<Vec3, CarShadows::kMaxOutline> out{};
    const int n = CarShadows::outline(c.points, {0, 0, 0}, {0, 1, 0}, c.sun, out);
    EXPECT_GE(n, c.fewest) << c.what;
    EXPECT_LE(n, c.most) << c.what;
    EXPECT_NEAR(area(out, n), c.area, 0.02f) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)].y, 0, 1e-5f) << c.what;
  }
}

TEST(CarShadows, OutlineLiesOnATiltedGround) {
  std::vector<Vec3> cube;
  for (float x : {0.0f, 1.0f})
    for (float y : {0.0f, 1.0f})
      for (float z : {0.0f, 1.0f}) cube.push_back({x, y + 2, z});
  const Vec3 up = normalized(Vec3{0.3f, 1, 0}), on{0, 1, 0};
  std::array<Vec3, CarShadows::kMaxOutline> out{};
  const int n = CarShadows::outline(cube, on, up, {0, 1, 0}, out);
  ASSERT_GE(n, 4);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(dot(out[static_cast<std::size_t>(i)] - on, up), 0, 1e-4f);
}

}  // namespace
}  // namespace drift::gfx
